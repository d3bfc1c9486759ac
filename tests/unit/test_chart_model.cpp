/*
 * Tests the way of a measurement from its texts to the chart: parsing the value, one series per
 * unit, thinning to screen columns, and catching up from the measurement cache once the chart is
 * watched. The catch-up tests fill one model through ChartFeed and a second one directly with
 * add_reading, then require both to be equal. For the feed, texts go to the cache and arrival
 * times to the feed, so the two are filled in step and cleared together. Notices and watched
 * catch-up run on the event loop, so the tests that need them wait by spinning it.
 */
#include "core/chart/chart_feed.h"
#include "core/chart/chart_model.h"
#include "core/chart/column_decimator.h"
#include "core/chart/series_statistics.h"
#include "core/lines/measurement_cache.h"
#include "core/util/local_time.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

// One measurement as the pump sees it: its arrival time (none when recovered without one) and
// its texts as the cache keeps them.
struct Reading
{
    qint64 epoch_ms;
    QString timestamp;
    QString value;
    QString unit;
};

// "epoch value unit", the unit optional; an epoch of "-" stands for no arrival time.
std::vector<Reading> readings_of(const QStringList &rows)
{
    std::vector<Reading> out;
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char(' '));
        const qint64 at = f[0] == u"-" ? ChartFeed::NO_TIME : f[0].toLongLong();
        // A missing unit becomes an empty string, as value() gives one for an absent part. The
        // stamp carries the row's index ("stamp 0" for the first), so a text taken from the wrong
        // row shows up in a comparison.
        out.push_back({at, QStringLiteral("stamp %1").arg(out.size()), f.value(1), f.value(2)});
    }
    return out;
}

// Fills the model that serves as the reference. A reading without an arrival time is left out
// entirely, not even counted as skipped: of "1000 1 g", "- 2 g" and "- x g" only the first leaves
// a trace.
void feed_eagerly(ChartModel &model, const std::vector<Reading> &readings)
{
    for (const Reading &r : readings) {
        if (r.epoch_ms != ChartFeed::NO_TIME)
            model.add_reading(r.epoch_ms, r.timestamp, r.value, r.unit);
    }
}

// What the pump does: the texts go to the cache, the arrival time to the feed.
void note(MeasurementCache &cache, ChartFeed &feed, const std::vector<Reading> &readings)
{
    for (const Reading &r : readings) {
        // Each reading goes to both sides, also one without a time, so the nth time stays beside
        // the nth set of texts.
        cache.append(r.timestamp, r.value, r.unit);
        feed.note(r.epoch_ms);
    }
}

// Everything the window reads from a model: series, points, statistics, skipped, last reading.
void compare_models(const ChartModel &got, const ChartModel &want)
{
    // A failing QCOMPARE leaves only this helper, so a caller that must stop then has to ask
    // currentTestFailed(). The counts are compared before the contents, which keeps the indices
    // below valid for both models.
    QCOMPARE(got.series_count(), want.series_count());
    for (qsizetype s = 0; s < want.series_count(); ++s) {
        const ChartSeries &a = got.series(s);
        const ChartSeries &b = want.series(s);
        QCOMPARE(a.unit(), b.unit());
        QCOMPARE(a.size(), b.size());
        for (qsizetype i = 0; i < b.size(); ++i) {
            QCOMPARE(a.time(i), b.time(i));
            QCOMPARE(a.text(i), b.text(i));
            QCOMPARE(a.value(i), b.value(i));
        }
        // Taken over the whole series and compared as the formatted texts, so a difference in any
        // one figure fails.
        const StatisticsTexts x = compute_statistics(a, 0, a.size());
        const StatisticsTexts y = compute_statistics(b, 0, b.size());
        QCOMPARE(QStringList({x.count, x.min, x.max, x.mean, x.std_dev, x.last, x.rate}),
                 QStringList({y.count, y.min, y.max, y.mean, y.std_dev, y.last, y.rate}));
    }
    QCOMPARE(got.readings(), want.readings());
    QCOMPARE(got.skipped(), want.skipped());
    QCOMPARE(got.has_last(), want.has_last());
    QCOMPARE(got.last().epoch_ms, want.last().epoch_ms);
    QCOMPARE(got.last().timestamp_text, want.last().timestamp_text);
    QCOMPARE(got.last().value, want.last().value);
    QCOMPARE(got.last().unit, want.last().unit);
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data has added.
class TestChartModel : public QObject
{
    Q_OBJECT

private slots:
    void value_texts_come_back_data();
    void value_texts_come_back();
    void not_numbers_data();
    void not_numbers();
    void series_per_unit_and_skipped();
    void changes_are_coalesced_and_clear_is_at_once();
    void clock_stepped_back_keeps_order();
    void decimation_keeps_min_and_max_per_column();
    void incremental_decimation_matches_rebuild();
    void epoch_of_local_time();
    void caught_up_equals_fed_eagerly_data();
    void caught_up_equals_fed_eagerly();
    void catch_up_across_clear_data();
    void catch_up_across_clear();
    void watching_drives_catch_up_and_resumes_after_a_pause();
};

void TestChartModel::value_texts_come_back_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("leading zeros, sign") << "-012.50" << -12.5;
    QTest::newRow("trailing point") << "12." << 12.0;
    QTest::newRow("zero") << "0" << 0.0;
    // Zero and minus zero compare equal as numbers, so the sign is checked only through the text.
    QTest::newRow("minus zero") << "-0.000" << 0.0;
    QTest::newRow("Arabic-Indic digits") << "١٢.٥٠" << 12.5;
    QTest::newRow("Devanagari digits") << "००७.५" << 7.5;
    QTest::newRow("mixed scripts") << "1٢.5" << 12.5;
    // A double holds about 17 significant digits, so the value is a rounded one, while the text
    // must still come back with all its 25 digits.
    QTest::newRow("more digits than an integer holds")
        << "123456789012345678901234.5" << 123456789012345678901234.5;
    QTest::newRow("many decimals") << "0.000000000000000000000000001" << 1e-27;
}

// Each reading keeps 20 bytes, yet gives back the text as received.
void TestChartModel::value_texts_come_back()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // The row's text sits between two ordinary readings, so the test also shows that an unusual
    // text leaves its neighbours' texts intact.
    ChartSeries s(QStringLiteral("g"));
    s.append(1000, *parse_reading_value(QStringLiteral("5")), QStringLiteral("5"));
    s.append(2000, *parse_reading_value(text), text);
    s.append(3000, *parse_reading_value(QStringLiteral("7.25")), QStringLiteral("7.25"));
    QCOMPARE(s.text(1), text);
    QCOMPARE(s.value(1), value);
    QCOMPARE(s.text(0), QStringLiteral("5"));
    QCOMPARE(s.text(2), QStringLiteral("7.25"));
}

void TestChartModel::not_numbers_data()
{
    QTest::addColumn<QString>("text");
    // These mark the limits of the format: a digit must come before the point, there is at most
    // one point, and a plus sign, an exponent or surrounding spaces are refused. The superscript
    // two is a number character in Unicode but not a decimal digit.
    for (const char *t : {"", "-", ".5", "12.5.", "1e5", "+5", " 12", "12 ", "²", "0x10", "--1"})
        QTest::newRow(t[0] ? t : "empty") << QString::fromUtf8(t);
}

void TestChartModel::not_numbers()
{
    QFETCH(QString, text);
    QVERIFY(!parse_reading_value(text));
}

// Series are numbered in the order their units first appear: g, kg, then no unit. Of the six
// readings "abc" and "1.2.3" do not parse, which leaves 4 readings and 2 skipped; the last of the
// six is a skipped one and does not replace the last reading.
void TestChartModel::series_per_unit_and_skipped()
{
    ChartModel model;
    model.add_reading(1000, "10:00:01.000", "12.50", "g");
    model.add_reading(2000, "10:00:02.000", "1.2345", "kg");
    model.add_reading(3000, "10:00:03.000", "7", "");
    model.add_reading(4000, "10:00:04.000", "abc", "g");
    model.add_reading(5000, "10:00:05.000", "12.75", "g");
    model.add_reading(6000, "10:00:06.000", "1.2.3", "kg");
    QCOMPARE(model.series_count(), 3);
    QCOMPARE(model.series(0).unit(), QStringLiteral("g"));
    QCOMPARE(model.series(1).unit(), QStringLiteral("kg"));
    QCOMPARE(model.series(2).unit(), QString());
    QCOMPARE(model.series(model.series_index("g")).size(), 2);
    QCOMPARE(model.series(model.series_index("g")).text(1), QStringLiteral("12.75"));
    QCOMPARE(model.series(model.series_index("kg")).size(), 1);
    QCOMPARE(model.series(model.series_index("")).size(), 1);
    QCOMPARE(model.series_index("lb"), -1);
    QCOMPARE(model.readings(), 4);
    QCOMPARE(model.skipped(), 2);
    // The last reading is the last good one.
    QCOMPARE(model.last().value, QStringLiteral("12.75"));
    QCOMPARE(model.last().timestamp_text, QStringLiteral("10:00:05.000"));
    QCOMPARE(model.last().epoch_ms, 5000);
}

void TestChartModel::changes_are_coalesced_and_clear_is_at_once()
{
    ChartModel model;
    QSignalSpy spy(&model, &ChartModel::changed);
    for (int i = 0; i < 1000; ++i)
        model.add_reading(i, "t", QString::number(i), "g");
    // The event loop has not run since the loop above, so no notice can have gone out yet.
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE(spy.count(), 1);
    // Waiting two intervals shows that the 1000 changes gave one notice and no late second one.
    QTest::qWait(2 * ChartModel::NOTIFY_INTERVAL_MS);
    QCOMPARE(spy.count(), 1);

    // Leaves a notice pending when clear() comes; if clear() did not cancel it, the count after
    // the last wait would be 3.
    model.add_reading(5000, "t", "x", "g");
    const quint64 generation = model.generation();
    model.clear();
    QCOMPARE(spy.count(), 2); // at once, and the pending notice is dropped
    QCOMPARE(model.generation(), generation + 1);
    QCOMPARE(model.series_count(), 0);
    QCOMPARE(model.skipped(), 0);
    QVERIFY(!model.has_last());
    QTest::qWait(2 * ChartModel::NOTIFY_INTERVAL_MS);
    QCOMPARE(spy.count(), 2);
}

// The reading at 9000 arrives after the one at 10000 and is stored with time 10000, so the times
// are 10000, 10000, 11000 and never fall, which searching by time relies on. For 10400 the nearest
// time is 10000 (400 away against 600), and the later of the two equal entries is chosen.
void TestChartModel::clock_stepped_back_keeps_order()
{
    ChartModel model;
    model.add_reading(10000, "a", "1", "g");
    model.add_reading(9000, "b", "2", "g");
    model.add_reading(11000, "c", "3", "g");
    const ChartSeries &s = model.series(0);
    QCOMPARE(s.time(1), 10000);
    QCOMPARE(s.lower_bound(10500), 2);
    QCOMPARE(s.nearest(10400), 1);
    QCOMPARE(s.nearest(10600), 2);
}

// Each column must show exactly the lowest and highest reading that falls in it.
void TestChartModel::decimation_keeps_min_and_max_per_column()
{
    ChartSeries s(QStringLiteral("g"));
    // The fixed seed gives the same data in every run, so a failure can be repeated.
    QRandomGenerator rng(17);
    qint64 t = 1'700'000'000'000;
    for (int i = 0; i < 100000; ++i) {
        // The step is 0 to 19 ms, so neighbouring readings may share a time.
        t += rng.bounded(20);
        // Rare single-reading spikes that a plain sub-sample would drop.
        const int v = rng.bounded(1000) == 0 ? 100000 + i : rng.bounded(2000) - 1000;
        const QString text = QString::number(v);
        s.append(t, *parse_reading_value(text), text);
    }
    // The view starts and ends a second inside the data, so there are readings beyond both edges
    // that must not be drawn unless their column reaches into the view.
    const qint64 begin = s.time(0) + 1000;
    const qint64 end = s.time(s.size() - 1) - 1000;
    ColumnDecimator d;
    d.update(s, 1, begin, end, 800);
    const qint64 w = d.column_width();
    // Columns lie on multiples of their width, so a view can touch one more than its length
    // suggests: with a width of 1000, the view 500 to 2500 is two widths long but touches three
    // columns.
    QVERIFY(d.columns() <= 801 && d.columns() >= 400);

    std::map<qint64, std::pair<double, double>> expected;
    // Columns are whole: the first one starts at its boundary, left of the view.
    for (qsizetype i = s.lower_bound(begin / w * w); i < s.upper_bound(end); ++i) {
        const qint64 key = s.time(i) / w;
        // try_emplace leaves an existing entry alone, so a column's first reading sets both its
        // lowest and highest value and the later ones only widen them.
        auto [it, fresh] = expected.try_emplace(key, s.value(i), s.value(i));
        it->second.first = std::min(it->second.first, s.value(i));
        it->second.second = std::max(it->second.second, s.value(i));
    }
    std::map<qint64, std::pair<double, double>> drawn;
    // Points are sorted into columns by their x, so a point placed outside its own column would
    // make the two maps differ.
    for (const QPointF &p : d.points()) {
        auto [it, fresh] = drawn.try_emplace(qint64(p.x()) / w, p.y(), p.y());
        it->second.first = std::min(it->second.first, p.y());
        it->second.second = std::max(it->second.second, p.y());
    }
    QCOMPARE(drawn, expected);
    QVERIFY(d.points().size() <= 2 * d.columns());
}

// A view that follows new data, updated tick by tick, draws what a fresh rebuild draws.
void TestChartModel::incremental_decimation_matches_rebuild()
{
    ChartSeries s(QStringLiteral("g"));
    QRandomGenerator rng(5);
    ColumnDecimator following;
    qint64 t = 0;
    for (int tick = 0; tick < 200; ++tick) {
        for (int k = 0; k < 50; ++k) {
            // At least 1 ms apart, so here no two readings share a time.
            t += 1 + rng.bounded(30);
            const QString text = QString::number(rng.bounded(10000) / 100.0, 'f', 2);
            s.append(t, *parse_reading_value(text), text);
        }
        // The view is the latest 60 s in 600 columns. A tick adds about 775 ms (50 steps of 15.5
        // ms on average), so the data outgrows the view after some 77 of the 200 ticks, and old
        // columns have to leave on the left from then on.
        following.update(s, 1, t - 60000, t, 600);
    }
    ColumnDecimator fresh;
    fresh.update(s, 1, t - 60000, t, 600);
    QCOMPARE(following.points(), fresh.points());
    // 10000 readings are added in all and 1000 more visits are allowed. A full view holds nearly
    // 4000 readings, so rescanning it at each tick would go far beyond that.
    QVERIFY(following.readings_visited() < 200 * 50 + 1000); // new readings only, no rescans
}

// Microseconds are cut, not rounded: 123999 gives 123 ms, and 10:59:59.999999 stays in its hour.
// The dates in January and August cover both clock offsets where summer time is kept, and the last
// two times lie on either side of a full hour.
void TestChartModel::epoch_of_local_time()
{
    for (const LocalDateTime &t :
         {LocalDateTime{2025, 8, 15, 10, 30, 0, 123999}, LocalDateTime{2025, 1, 1, 0, 0, 0, 0},
          LocalDateTime{2025, 8, 15, 10, 59, 59, 999999},
          LocalDateTime{2025, 8, 15, 11, 0, 0, 1000}}) {
        const QDateTime expected(QDate(t.year, t.month, t.day),
                                 QTime(t.hour, t.minute, t.second, t.microsecond / 1000));
        QCOMPARE(epoch_ms_of(t), expected.toMSecsSinceEpoch());
    }
}

void TestChartModel::caught_up_equals_fed_eagerly_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("one unit") << QStringList{"1000 12.50 g", "2000 13.25 g", "3000 -012.50 g"};
    QTest::newRow("several units and none")
        << QStringList{"1000 12.50 g", "2000 1.2345 kg", "3000 7",     "4000 12.75 g",
                       "5000 3 lb",    "6000 8",         "7000 1.5 kg"};
    // Only "5" and "6.25" parse, so the model must report 2 readings and 4 skipped and keep 6.25
    // as the last reading, although a skipped one follows it.
    QTest::newRow("unparsable among good, last one unparsable") << QStringList{
        "1000 abc g", "2000 5 g", "3000 1.2.3 kg", "4000 .5", "5000 6.25 g", "6000 x g"};
    // No series may come into being from readings that are all skipped.
    QTest::newRow("only unparsable") << QStringList{"1000 abc g", "2000 -- kg", "3000 +5"};
    QTest::newRow("long and foreign digits") << QStringList{
        "1000 123456789012345678901234.5 g", "2000 ١٢.٥٠ g", "3000 ००७.५ g", "4000 1٢.5 g"};
    QTest::newRow("clock stepped back") << QStringList{"10000 1 g", "9000 2 g", "11000 3 g"};
    QTest::newRow("recovered without time")
        << QStringList{"1000 1 g", "- 2 g", "- x g", "4000 4 kg", "- 5 kg"};
}

// Fed while nobody watches, then caught up in pieces of any size, the model holds exactly what
// it would have held if every reading had gone straight in.
void TestChartModel::caught_up_equals_fed_eagerly()
{
    QFETCH(QStringList, rows);
    const std::vector<Reading> readings = readings_of(rows);
    ChartModel eager;
    feed_eagerly(eager, readings);
    // From one reading at a time to a piece larger than any row set, which is then done in a
    // single call.
    for (const qsizetype piece : {1, 2, 3, 8192}) {
        MeasurementCache cache;
        ChartModel model;
        ChartFeed feed(cache, model);
        feed.set_piece_readings(piece);
        note(cache, feed, readings);
        // Nothing is read while nobody watches.
        QCOMPARE(model.readings() + model.skipped(), 0);
        QCOMPARE(feed.behind(), readings.size());
        std::size_t pieces = 0;
        while (feed.catch_up_piece())
            ++pieces;
        QCOMPARE(feed.behind(), std::size_t(0));
        // catch_up_piece() returns true while more remains, so the call that finishes is not
        // counted in the loop. Seven readings in pieces of 3 take three calls, of which two return
        // true: 2 + 1 = (7 + 2) / 3. With no readings the single call returns false, hence the
        // minimum of 1.
        QCOMPARE(pieces + 1, std::max<std::size_t>(1, (readings.size() + piece - 1) / piece));
        compare_models(model, eager);
        // compare_models cannot end this loop itself; stopping here also names the piece size that
        // failed.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("in pieces of %1").arg(piece)));
    }
}

void TestChartModel::catch_up_across_clear_data()
{
    QTest::addColumn<int>("pieces_before");
    QTest::newRow("before any piece") << 0;
    QTest::newRow("after one piece") << 1;
    QTest::newRow("midway") << 2;
    QTest::newRow("after the last piece") << 3;
}

// Clear Data in the middle of a catch-up empties the model; what comes after is read from the
// start of the emptied cache, as if the run had begun there.
void TestChartModel::catch_up_across_clear()
{
    QFETCH(int, pieces_before);
    const std::vector<Reading> before =
        readings_of({"1000 1 g", "2000 2 kg", "3000 x g", "4000 4 g", "5000 5"});
    const std::vector<Reading> after = readings_of({"9000 7.5 lb", "9500 y lb", "9900 8.25 g"});
    MeasurementCache cache;
    ChartModel model;
    ChartFeed feed(cache, model);
    feed.set_piece_readings(2);
    note(cache, feed, before);
    for (int i = 0; i < pieces_before; ++i)
        feed.catch_up_piece();
    // With five readings in pieces of two, the rows give 0, 2, 4 and 5. All five have a time, so
    // each one taken in counts as either a reading or a skipped one.
    QCOMPARE(model.readings() + model.skipped(), std::min<qint64>(2 * pieces_before, 5));
    const quint64 generation = model.generation();

    // The feed counts entries of this cache, so both are emptied together. The model is not
    // cleared here: feed.clear() does it, and the generation below shows that it does so exactly
    // once.
    cache.clear();
    feed.clear();
    QCOMPARE(model.generation(), generation + 1);
    QCOMPARE(model.series_count(), 0);
    QVERIFY(!model.has_last());
    QCOMPARE(feed.behind(), std::size_t(0));
    QVERIFY(!feed.catch_up_piece());

    note(cache, feed, after);
    while (feed.catch_up_piece()) {
    }
    // Fed only with what came after the clear, so anything left over from before would show. The
    // units now come in another order too, lb before g, so an old series numbering would be
    // noticed.
    ChartModel eager;
    feed_eagerly(eager, after);
    compare_models(model, eager);
}

// The event loop does the catching up while the chart is watched, and nothing while it is not;
// a pause in watching picks up where it stopped.
void TestChartModel::watching_drives_catch_up_and_resumes_after_a_pause()
{
    std::vector<Reading> first;
    std::vector<Reading> second;
    for (int i = 0; i < 40; ++i)
        first.push_back({1000 + i, QStringLiteral("a%1").arg(i), QString::number(i * 0.25), "g"});
    for (int i = 0; i < 30; ++i)
        second.push_back({5000 + i, QStringLiteral("b%1").arg(i), QString::number(i), "kg"});
    MeasurementCache cache;
    ChartModel model;
    ChartFeed feed(cache, model);
    // Small pieces spread the work over several rounds: the 40 readings need 14 pieces and the 30
    // later ones 10.
    feed.set_piece_readings(3);
    QSignalSpy changed(&model, &ChartModel::changed);
    note(cache, feed, first);
    // Gives the event loop a turn, so that a catch-up started without a watcher would show in the
    // check that follows.
    QCoreApplication::processEvents();
    QCOMPARE(feed.behind(), first.size());

    feed.set_watched(true);
    QTRY_COMPARE(feed.behind(), std::size_t(0));
    // The model's notice is delayed, so it may come after the last piece has been read and is
    // waited for separately.
    QTRY_VERIFY(changed.count() > 0);
    ChartModel eager;
    feed_eagerly(eager, first);
    compare_models(model, eager);
    // Once the first half differs, the comparisons after the pause would only repeat the failure.
    if (QTest::currentTestFailed())
        return;

    feed.set_watched(false);
    note(cache, feed, second);
    QCoreApplication::processEvents();
    QCOMPARE(feed.behind(), second.size());
    QCOMPARE(model.readings(), qint64(first.size()));

    feed.set_watched(true);
    QTRY_COMPARE(feed.behind(), std::size_t(0));
    // The reference goes on from the first 40 readings, so a feed that started over after the
    // pause, or left a gap, would not match it.
    feed_eagerly(eager, second);
    compare_models(model, eager);

    // Watched, each new reading is taken in on the next turns of the event loop.
    note(cache, feed, readings_of({"6000 -1 g"}));
    QTRY_COMPARE(feed.behind(), std::size_t(0));
    QCOMPARE(model.last().value, QStringLiteral("-1"));
    QCOMPARE(model.last().unit, QStringLiteral("g"));
}

// A core application without a GUI is enough for the event loop, so the test needs no display.
QTEST_GUILESS_MAIN(TestChartModel)
#include "test_chart_model.moc"

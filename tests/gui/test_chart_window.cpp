/*
 * Drives the live chart window against a real chart model and checks what a user would read off
 * it: statistics, last reading and age, unit picker, zoom and follow state, and the drawn points.
 * Readings go into the model, the window picks them up, and the tests look widgets up by
 * accessible name or caption. Label updates after a new reading are awaited with the QTRY macros,
 * while button clicks and a model clear are checked at once. The clock is passed to the window as
 * a function, so ages don't depend on real time. The last test fills a second model from a
 * measurement cache and compares two windows.
 */
#include "core/chart/chart_feed.h"
#include "core/lines/measurement_cache.h"
#include "gui/chart/chart_plot_view.h"
#include "gui/chart/chart_window.h"
#include "support/fake_prompts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 T0 = 1'755'253'800'000; // 2025-08-15 10:30:00 UTC

// A window over its model with a clock the test moves.
struct ChartRig
{
    // Members are destroyed in reverse order, so the window goes first, while the model, the
    // prompts and the clock value it was built on still exist. Keep the window last.
    ChartModel model;
    FakePrompts prompts;
    qint64 now = T0;
    ChartWindow window{model, prompts, [this] { return now; }};

    // The stamp text is built from the time, so a test can work out what the "Time stamp" label
    // must show. The value is passed on as text, which lets a test add one that is not a number.
    void add(qint64 at_ms, const QString &value, const QString &unit = QStringLiteral("g"))
    {
        model.add_reading(at_ms, QStringLiteral("stamp %1").arg(at_ms), value, unit);
    }
    // Searches by accessible name, since the visible text is what changes during a test. Gives
    // null if no label has that name.
    QLabel *label(const QString &name) const
    {
        for (QLabel *l : window.findChildren<QLabel *>()) {
            if (l->accessibleName() == name)
                return l;
        }
        return nullptr;
    }
    // Needs a label of this name to exist, because the result of label() is used without a null
    // check.
    QString text(const QString &name) const { return label(name)->text(); }
    QAbstractButton *button(const QString &caption) const
    {
        for (QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
            if (b->text() == caption)
                return b;
        }
        return nullptr;
    }
    // Takes the first combo box found in the window, so a second one added there could be picked
    // up instead.
    QComboBox *unit_picker() const { return window.findChild<QComboBox *>(); }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// The order matters twice: the expected lists in range_buttons_data() follow it, and
// clear_empties_chart_and_statistics() uses mid(1) to leave out Count, which must therefore stay
// first.
const QStringList STATISTICS = {"Count", "Min", "Max", "Mean", "Std Dev", "Last", "Rate"};

// Every text the window shows about the data, and the points it draws.
struct Shown
{
    // Entries have the form "name: text", so a mismatch printed by a test tells which label
    // differs.
    QStringList labels;
    QStringList units;
    QString unit;
    QList<QPointF> points;
    // Compares all four members, so two windows are equal only if labels, units in picker order,
    // chosen unit and points all agree.
    friend bool operator==(const Shown &, const Shown &) = default;
};

Shown shown(const ChartWindow &window)
{
    Shown s;
    // A name without a label adds nothing, so a label present in just one of two windows makes
    // their lists differ in length.
    for (const QString &name :
         STATISTICS + QStringList{"Skipped", "Last reading", "Time stamp", "Age"}) {
        for (QLabel *l : window.findChildren<QLabel *>()) {
            if (l->accessibleName() == name)
                s.labels << name + QStringLiteral(": ") + l->text();
        }
    }
    const auto *picker = window.findChild<QComboBox *>();
    for (int i = 0; i < picker->count(); ++i)
        s.units << picker->itemText(i);
    s.unit = window.shown_unit();
    // The line is the first series and the hover marker the second; the cast relies on that order.
    s.points = static_cast<QLineSeries *>(window.chart()->series().first())->points();
    return s;
}

} // namespace

class TestChartWindow : public QObject
{
    Q_OBJECT

private slots:
    void opens_closes_and_reopens_with_the_run();
    void readout_and_age();
    void range_buttons_data();
    void range_buttons();
    void unit_picker_follows_the_last_unit_until_chosen();
    void clear_empties_chart_and_statistics();
    void zoom_pan_and_follow();
    void hover_shows_the_nearest_reading();
    void save_image_writes_a_png();
    // Despite its name this is no test: Qt Test takes the "_data" suffix as the table for the slot
    // declared next, filled_in_from_the_cache_shows_the_same().
    void filled_in_from_the_cache_shows_the_same_data();
    void filled_in_from_the_cache_shows_the_same();
};

void TestChartWindow::opens_closes_and_reopens_with_the_run()
{
    ChartModel model;
    FakePrompts prompts;
    for (int i = 0; i < 500; ++i)
        model.add_reading(T0 + i * 100, QStringLiteral("t"), QString::number(i), "g");
    // A value that is no number is counted as skipped: the window shows 500 readings and 1
    // skipped, and model.readings() stays at 500.
    model.add_reading(T0 + 50000, QStringLiteral("t"), QStringLiteral("n/a"), "g");
    for (int round = 0; round < 2; ++round) {
        // Created with new because WA_DeleteOnClose makes Qt delete the window after close(); a
        // window on the stack would be deleted twice.
        auto *window = new ChartWindow(model, prompts, [] { return T0 + 60000; });
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ChartWindow> guard(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Live Chart"));
        QVERIFY(window->isWindow());
        QCOMPARE(window->chart()->series().size(), 2); // the line and the hover marker
        QVERIFY(!static_cast<QLineSeries *>(window->chart()->series().first())->points().isEmpty());
        QLabel *count = nullptr;
        QLabel *skipped = nullptr;
        for (QLabel *l : window->findChildren<QLabel *>()) {
            if (l->accessibleName() == QStringLiteral("Count"))
                count = l;
            if (l->accessibleName() == QStringLiteral("Skipped"))
                skipped = l;
        }
        QVERIFY(count && skipped);
        QCOMPARE(count->text(), QStringLiteral("500"));
        QCOMPARE(skipped->text(), QStringLiteral("1"));
        window->close();
        // The deletion is deferred to the event loop, so the guarded pointer turns null only after
        // events have run.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(model.readings(), 500); // closing the window loses nothing
    }
}

void TestChartWindow::readout_and_age()
{
    ChartRig rig;
    QVERIFY(rig.show());
    QCOMPARE(rig.text("Last reading"), QStringLiteral("—"));
    // Two readings with the same time: the one added last is shown, with its leading zero kept as
    // it was sent.
    rig.add(T0 - 12000, "12.50");
    rig.add(T0 - 12000, "-012.75");
    QTRY_COMPARE(rig.text("Last reading"), QStringLiteral("-012.75 g"));
    QCOMPARE(rig.text("Time stamp"), QStringLiteral("stamp %1").arg(T0 - 12000));
    QCOMPARE(rig.text("Age"), QStringLiteral("12 s ago"));
    QVERIFY(!rig.label("Age")->property("stale").toBool());
    // The reading is from T0 - 12000, so its age is now 61,500 ms. The half second is dropped,
    // giving "1 min 01 s", and the label counts as stale, which it did not at 12 s.
    rig.now = T0 + 49500;
    QTRY_COMPARE(rig.text("Age"), QStringLiteral("1 min 01 s ago"));
    QVERIFY(rig.label("Age")->property("stale").toBool());
    rig.add(rig.now, "3", "");
    QTRY_COMPARE(rig.text("Last reading"), QStringLiteral("3"));
    QTRY_COMPARE(rig.text("Age"), QStringLiteral("0 s ago"));
    QVERIFY(!rig.label("Age")->property("stale").toBool());
    // 7,322 s are 2 h, 2 min and 2 s; from an hour on the seconds are left out.
    QCOMPARE(age_text(7322000), QStringLiteral("2 h 02 min ago"));
}

void TestChartWindow::range_buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected"); // Count, Min, Max, Mean, Std Dev, Last, Rate
    // Worked for 1 min: the values 10, 12 and 14 have mean 12 and squared deviations 4 + 0 + 4,
    // divided by n - 1 = 2, so the deviation is 2. The rate counts intervals, not readings: 2
    // intervals in 50 s make 2.4 per minute. Mean and deviation show two decimals more than the
    // values.
    QTest::newRow("1 min") << "1 min" << QStringList{"3",     "10.0", "14.0",    "12.000",
                                                     "2.000", "14.0", "2.4 /min"};
    QTest::newRow("10 min") << "10 min" << QStringList{"4",     "10.0", "20.0",     "14.000",
                                                       "4.320", "14.0", "0.60 /min"};
    QTest::newRow("1 h") << "1 h" << QStringList{"5",      "10.0", "50.0",     "21.200",
                                                 "16.529", "14.0", "0.13 /min"};
    QTest::newRow("All") << "All" << QStringList{"6",      "10.0", "100.0",    "34.333",
                                                 "35.404", "14.0", "0.04 /min"};
}

void TestChartWindow::range_buttons()
{
    QFETCH(QString, button);
    QFETCH(QStringList, expected);
    ChartRig rig;
    // Seconds before the last reading: 2 h, 30 min, 5 min, 50 s, 30 s, 0 s.
    const std::pair<int, const char *> readings[] = {{7200, "100.0"}, {1800, "50.0"}, {300, "20.0"},
                                                     {50, "10.0"},    {30, "12.0"},   {0, "14.0"}};
    for (const auto &[before, value] : readings)
        rig.add(T0 - before * 1000LL, value);
    QVERIFY(rig.show());
    // Another range is chosen first, so the click under test is a real change even if its button
    // was already checked.
    rig.button(button == "All" ? "1 min" : "All")->click();
    rig.button(button)->click();
    QVERIFY(rig.button(button)->isChecked());
    QStringList shown;
    for (const QString &name : STATISTICS)
        shown << rig.text(name);
    QCOMPARE(shown, expected);
    const auto [begin, end] = rig.window.shown_span();
    QCOMPARE(end, T0);
    // The fixed ranges keep their full length even when the readings inside cover less, as for 1
    // min, where they span only 50 s. "All" has no fixed length to check.
    if (button != "All")
        QCOMPARE(end - begin, qint64(button == "1 min"    ? 60000
                                     : button == "10 min" ? 600000
                                                          : 3600000));
}

void TestChartWindow::unit_picker_follows_the_last_unit_until_chosen()
{
    ChartRig rig;
    QVERIFY(rig.show());
    rig.add(T0, "12.50");
    rig.add(T0 + 1000, "13.25");
    QTRY_COMPARE(rig.text("Count"), QStringLiteral("2"));
    QVERIFY(!rig.unit_picker()->isVisible()); // one unit: nothing to pick
    rig.add(T0 + 2000, "1.5", "kg");
    QTRY_VERIFY(rig.unit_picker()->isVisible());
    QCOMPARE(rig.unit_picker()->currentText(), QStringLiteral("kg"));
    QCOMPARE(rig.text("Count"), QStringLiteral("1"));
    QCOMPARE(rig.text("Mean"), QStringLiteral("1.500"));
    // An empty unit counts as a unit of its own and gets the third entry in the picker.
    rig.add(T0 + 3000, "7", "");
    QTRY_COMPARE(rig.unit_picker()->currentText(), QStringLiteral("(no unit)"));
    QCOMPARE(rig.unit_picker()->count(), 3);

    // The user's choice stays, whatever unit comes next.
    rig.unit_picker()->setCurrentIndex(0);
    // setCurrentIndex() called from code does not emit activated(), which Qt keeps for choices by
    // the user, so the signal is sent by hand.
    emit rig.unit_picker()->activated(0);
    QCOMPARE(rig.window.shown_unit(), QStringLiteral("g"));
    // Only the two readings in g count: (12.50 + 13.25) / 2 = 12.8750, with deviation 0.75 / √2 =
    // 0.5303.
    QCOMPARE(rig.text("Mean"), QStringLiteral("12.8750"));
    QCOMPARE(rig.text("Std Dev"), QStringLiteral("0.5303"));
    QCOMPARE(rig.text("Min"), QStringLiteral("12.50"));
    rig.add(T0 + 4000, "1.6", "kg");
    // The readout follows the newest reading of whatever unit, while chart and statistics stay
    // with the chosen one.
    QTRY_COMPARE(rig.text("Last reading"), QStringLiteral("1.6 kg"));
    QCOMPARE(rig.window.shown_unit(), QStringLiteral("g"));
}

void TestChartWindow::clear_empties_chart_and_statistics()
{
    ChartRig rig;
    for (int i = 0; i < 100; ++i)
        rig.add(T0 + i * 1000, QString::number(i), i % 2 ? "g" : "kg");
    rig.add(T0 + 200000, "bad");
    QVERIFY(rig.show());
    auto *line = static_cast<QLineSeries *>(rig.window.chart()->series().first());
    QVERIFY(!line->points().isEmpty());
    QCOMPARE(rig.text("Skipped"), QStringLiteral("1"));
    rig.model.clear();
    // Checked without waiting: clearing must reach the window directly, not with the next periodic
    // notification.
    QVERIFY(line->points().isEmpty());
    QCOMPARE(rig.text("Count"), QStringLiteral("0"));
    for (const QString &name : STATISTICS.mid(1))
        QVERIFY2(rig.text(name).isEmpty(), qPrintable(name));
    QCOMPARE(rig.text("Skipped"), QStringLiteral("0"));
    QCOMPARE(rig.text("Last reading"), QStringLiteral("—"));
    QCOMPARE(rig.unit_picker()->count(), 0);
    // And it starts again from nothing.
    rig.add(T0 + 300000, "5.5", "lb");
    QTRY_COMPARE(rig.text("Count"), QStringLiteral("1"));
    QCOMPARE(rig.window.shown_unit(), QStringLiteral("lb"));
}

void TestChartWindow::zoom_pan_and_follow()
{
    ChartRig rig;
    for (int i = 0; i <= 600; ++i)
        rig.add(T0 + i * 1000, QString::number(i % 7));
    QVERIFY(rig.show());
    ChartPlotView *plot = rig.window.plot_view();
    const auto [begin, end] = rig.window.shown_span();
    QCOMPARE(end - begin, 600000);

    // The wheel zooms in around the pointer and stops following.
    const QPoint centre = plot->viewport()->rect().center();
    // An angle delta of 120 is one notch of a common wheel. It shrinks the span to four fifths:
    // 600,000 ms become 480,000.
    QWheelEvent wheel(centre, plot->viewport()->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot->viewport(), &wheel);
    QVERIFY(!rig.window.following());
    QVERIFY(rig.button("Follow")->isEnabled());
    const auto zoomed = rig.window.shown_span();
    QCOMPARE(zoomed.second - zoomed.first, 480000);
    const int count_zoomed = rig.text("Count").toInt();
    // With one reading per second about 480 remain; the bounds are loose because the exact edges
    // depend on the pixel under the pointer.
    QVERIFY(count_zoomed < 601 && count_zoomed > 400);

    // New readings do not move a zoomed view.
    rig.add(T0 + 601000, "3");
    // Two notification intervals give the model time to announce the new reading, so an unchanged
    // span means that the view held still.
    QTest::qWait(2 * ChartModel::NOTIFY_INTERVAL_MS);
    QCOMPARE(rig.window.shown_span(), zoomed);

    // A drag to the right shows earlier readings.
    QTest::mousePress(plot->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(plot->viewport(), centre + QPoint(100, 0));
    QTest::mouseRelease(plot->viewport(), Qt::LeftButton, {}, centre + QPoint(100, 0));
    QVERIFY(rig.window.shown_span().first < zoomed.first);
    QCOMPARE(rig.window.shown_span().second - rig.window.shown_span().first, 480000);

    rig.button("Follow")->click();
    QVERIFY(rig.window.following());
    QCOMPARE(rig.window.shown_span().second, T0 + 601000);
    // The 601 readings from the start and the one added while zoomed.
    QCOMPARE(rig.text("Count"), QStringLiteral("602")); // "All" again

    QApplication::sendEvent(plot->viewport(), &wheel);
    QVERIFY(!rig.window.following());
    QTest::mouseDClick(plot->viewport(), Qt::LeftButton, {}, centre);
    QVERIFY(rig.window.following());
}

void TestChartWindow::hover_shows_the_nearest_reading()
{
    ChartRig rig;
    rig.add(T0, "10.00");
    rig.add(T0 + 30000, "-012.50");
    rig.add(T0 + 60000, "30.00");
    QVERIFY(rig.show());
    ChartPlotView *plot = rig.window.plot_view();
    // The chart lays itself out after the first paint; the pointer goes where the point is then.
    auto hover_near_second_reading = [&] {
        // Aims 1 s before the second reading and 29 s after the first. The point goes from chart
        // values to chart, scene and then view coordinates, and is worked out again on every retry
        // because the layout may still change.
        const QPointF at = rig.window.chart()->mapToPosition(QPointF(double(T0 + 29000), 0));
        const QPointF pos = plot->mapFromScene(rig.window.chart()->mapToScene(at));
        // Straight to the viewport: no enter and leave events synthesised around it.
        QMouseEvent move(QEvent::MouseMove, pos, plot->viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot->viewport(), &move);
        return rig.text("Reading under the pointer").contains("-012.50 g");
    };
    QTRY_VERIFY(hover_near_second_reading());
    QVERIFY(rig.text("Reading under the pointer").contains(":00.000") ||
            rig.text("Reading under the pointer").contains(":30.000"));
}

void TestChartWindow::save_image_writes_a_png()
{
    ChartRig rig;
    for (int i = 0; i < 50; ++i)
        rig.add(T0 + i * 1000, QString::number(i * i));
    QVERIFY(rig.show());
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.png");
    // No answer is queued, so the fake prompt acts as a cancelled dialog. The request is still
    // recorded, hence two requests after the next click.
    rig.button("Save Image...")->click(); // cancelled: nothing written
    QVERIFY(!QFile::exists(path));
    rig.prompts.save_file_answers.push_back(path);
    rig.button("Save Image...")->click();
    QCOMPARE(rig.prompts.save_requests.size(), 2);
    QCOMPARE(rig.prompts.save_requests.last().default_suffix, QStringLiteral("png"));
    QVERIFY(rig.prompts.save_requests.last().initial_name.startsWith("Live_Chart_"));
    QImage image;
    QVERIFY(image.load(path, "PNG"));
    // The image is in device pixels, so the view's logical size is scaled by the pixel ratio.
    QCOMPARE(image.size(), rig.window.plot_view()->size() * rig.window.devicePixelRatio());
    QVERIFY(rig.prompts.shown.isEmpty());

    // The folder does not exist, so writing fails and a box appears; the successful save before it
    // showed none.
    rig.prompts.save_file_answers.push_back(dir.filePath("missing/folder/chart.png"));
    rig.button("Save Image...")->click();
    QCOMPARE(rig.prompts.titles(), QStringList{"Save Image"});
}

// Q_OBJECT in a .cpp file needs its moc output included here. The two functions below may still
// follow, since the class already declares them.
QTEST_MAIN(TestChartWindow)
#include "test_chart_window.moc"

void TestChartWindow::filled_in_from_the_cache_shows_the_same_data()
{
    // The test cycles through both lists separately over 300 readings. With 7 values and 3 units
    // each value meets each unit, and the last reading, index 299, gets units[2], which is kg.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("units");
    QTest::newRow("one unit, some unparsable")
        << QStringList{"12.50", "x", "13.25", "-012.75", "1.2.3", "12.", "13"} << QStringList{"g"};
    QTest::newRow("several units and none, the last in kg")
        << QStringList{"1", "2.5", "3", "4.25", "5", "6", "7.125"} << QStringList{"g", "", "kg"};
    QTest::newRow("nothing parsable") << QStringList{"a", "b", "-"} << QStringList{"g", "lb"};
}

// A window opened over a run it has not seen fills in from the cache and ends up showing
// exactly what a window fed reading by reading shows.
void TestChartWindow::filled_in_from_the_cache_shows_the_same()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, units);
    ChartRig eager;
    MeasurementCache cache;
    ChartModel model;
    ChartFeed feed(cache, model);
    // A small piece size, so that the 300 readings do not fit into a single piece.
    feed.set_piece_readings(4);
    for (int i = 0; i < 300; ++i) {
        const qint64 at = T0 - 600000 + i * 1500;
        const QString stamp = QStringLiteral("stamp %1").arg(at);
        const QString value = values[i % values.size()];
        const QString unit = units[i % units.size()];
        eager.model.add_reading(at, stamp, value, unit);
        cache.append(stamp, value, unit);
        // The cache is given only the stamp text, so the time in milliseconds reaches the feed
        // here, once per appended entry and in the same order.
        feed.note(at);
    }
    QVERIFY(eager.show());

    // Shares the clock of the eager window, since the compared labels include the age.
    ChartWindow window(model, eager.prompts, [&eager] { return eager.now; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Set only after the window is open, so the readings arrive while it is showing; behind()
    // falls to 0 once the model has caught up.
    feed.set_watched(true);
    QTRY_COMPARE(feed.behind(), std::size_t(0));
    const Shown want = shown(eager.window);
    QTRY_VERIFY2(shown(window) == want,
                 qPrintable(shown(window).labels.join(QStringLiteral(", ")) +
                            QStringLiteral(" / ") + want.labels.join(QStringLiteral(", "))));
    // Already covered by the comparison above, but a failure there prints just the labels.
    QCOMPARE(shown(window).points, want.points);
}

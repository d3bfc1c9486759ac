/*
 * Checks that PublishFeed hands out the rows of a journal once each and in arrival order, and that
 * feed_payload() turns a row into the expected JSON. Most tests write batches through a
 * WriterUnderTest into a temporary directory, open the same directory as a JournalStore, and put a
 * feed on it. The feed needs a seek() to a position from position_after() before next() is called.
 * Commits happen apart from the calls that append, so the tests flush or wait before they count on
 * rows being there. Rows are compared as short strings, made by describe() on one side and
 * expected_rows() on the other.
 */
#include "core/publish/feed_payload.h"
#include "core/publish/publish_feed.h"
#include "support/journal_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Measurements and console lines interleaved unevenly: runs of each kind of different lengths.
JournalBatch mixed_rows(int first, int count)
{
    JournalBatch b;
    for (int n = first; n < first + count; ++n) {
        if (n % 3 != 1)
            b.add_measurement(QStringLiteral("10:30:00.%1").arg(n % 1000, 3, 10, QChar(u'0')),
                              QString::number(n), QStringLiteral("g"));
        if (n % 4 == 0)
            b.add_console(QStringLiteral("[10:30:00.123] RAW \u2192 line %1\n").arg(n));
    }
    return b;
}

// "m:<session>:<number>:<value>" or "c:<session>:<number>:<text>" per row.
QStringList describe(const std::vector<FeedRow> &rows)
{
    // Only the fields that identify a row and its content are included; the port is checked
    // separately.
    QStringList out;
    for (const FeedRow &r : rows)
        out << (r.kind == FeedRow::Kind::Measurement
                    ? QStringLiteral("m:%1:%2:%3").arg(r.session).arg(r.number).arg(r.value)
                    : QStringLiteral("c:%1:%2:%3").arg(r.session).arg(r.number).arg(r.text));
    return out;
}

QStringList expected_rows(qint64 session, const JournalBatch &batch, bool console)
{
    QStringList out;
    // Each kind is counted by itself, so a session's first measurement and its first console line
    // are both number 1.
    std::size_t c = 0;
    std::size_t m = 0;
    for (const JournalBatch::Kind kind : batch.order()) {
        if (kind == JournalBatch::Kind::Measurement) {
            out << QStringLiteral("m:%1:%2:%3")
                       .arg(session)
                       .arg(m + 1)
                       .arg(batch.measurements()[m].value);
            ++m;
        } else {
            QString text = batch.console()[c].text.toString();
            text = text.mid(text.indexOf(u'\u2192') + 2).chopped(1);
            if (console)
                out << QStringLiteral("c:%1:%2:%3").arg(session).arg(c + 1).arg(text);
            // Counted even when console lines are left out, because c is also the index into
            // batch.console().
            ++c;
        }
    }
    return out;
}

// Everything the feed hands out until it has nothing more, `chunk` rows at a time.
std::vector<FeedRow> drain(PublishFeed &feed, int chunk)
{
    std::vector<FeedRow> all;
    for (;;) {
        const std::optional<std::vector<FeedRow>> rows = feed.next(chunk);
        // A result without a value ends the loop just as an empty batch does, so it shows up as
        // missing rows in the caller's comparison.
        if (!rows || rows->empty())
            return all;
        all.insert(all.end(), rows->begin(), rows->end());
    }
}

// Drains the feed until it has handed out `count` rows in all, waiting for the writer's commits.
std::vector<FeedRow> wait_for_rows(PublishFeed &feed, std::size_t count)
{
    std::vector<FeedRow> all;
    // A short result shows in the comparison that follows.
    [[maybe_unused]] const bool complete = QTest::qWaitFor(
        [&] {
            // Draining moves the feed on, so the rows of each attempt are gathered outside the
            // lambda; a later attempt does not see them again. The loop gives up after 5 seconds
            // and can return more rows than asked for.
            const std::vector<FeedRow> more = drain(feed, 100);
            all.insert(all.end(), more.begin(), more.end());
            return all.size() >= count;
        },
        5000);
    return all;
}

} // namespace

// Each test has its own temporary directory, and so its own journal.
class TestPublishFeed : public QObject
{
    Q_OBJECT
private slots:
    void rows_come_in_arrival_order_across_sessions_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<bool>("console");
        QTest::newRow("one row at a time, with console") << 1 << true;
        QTest::newRow("chunks of three, with console") << 3 << true;
        QTest::newRow("chunks of three, measurements only") << 3 << false;
        // More than the 60 rows of both sessions, so a single call could cover everything.
        QTest::newRow("large chunks, with console") << 1000 << true;
    }
    void rows_come_in_arrival_order_across_sessions()
    {
        QFETCH(int, chunk);
        QFETCH(bool, console);
        QTemporaryDir dir;
        WriterUnderTest w(dir.path(), std::chrono::milliseconds(10));
        QVERIFY(!w.open_error);
        const JournalBatch first = mixed_rows(0, 40);
        const JournalBatch second = mixed_rows(40, 25);
        w.writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("/dev/ttyUSB0"), {}});
        // The writer gets a copy, since the batch is needed again to work out the expected rows.
        w.writer.append(JournalBatch(first));
        w.writer.end_session(true);
        w.writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("/dev/ttyS1"), {}});
        w.writer.append(JournalBatch(second));
        const qint64 s1 = w.session(0);
        const qint64 s2 = w.session(1);
        // Waits for the second session's 16 measurements: 25 numbers from 40 to 64, less the nine
        // that leave remainder 1 when divided by 3. The feed below must find everything committed,
        // or its rows would fall short.
        QTRY_VERIFY(!w.committed.isEmpty() &&
                    w.committed.last().at(0).value<JournalCommit>().measurement_count ==
                        qint64(second.measurements().size()));

        std::unique_ptr<JournalStore> store = open_store(dir.path());
        QVERIFY(store);
        PublishFeed feed(*store, console);
        // From before the first session.
        feed.seek(*feed.position_after({0, 0}));
        const std::vector<FeedRow> rows = drain(feed, chunk);
        QCOMPARE(describe(rows),
                 expected_rows(s1, first, console) + expected_rows(s2, second, console));
        QCOMPARE(rows.front().port, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(rows.back().port, QStringLiteral("/dev/ttyS1"));
        // The -1 makes a missing count fail, where a fallback of 0 would pass. With measurements
        // only, the console line of number 64 still follows the last published row, so the count
        // must leave it out.
        QCOMPARE(feed.rows_ahead().value_or(-1), qint64(0));

        // Sent back while it is part way through a block (a lost connection), the same feed
        // goes on from there.
        feed.seek(*feed.position_after({0, 0}));
        QVERIFY(feed.next(chunk));
        // The position lies behind row 1, so row 2 comes next. With chunks of one this skips a row
        // not yet handed out; with larger chunks it goes back and repeats some.
        feed.seek(rows[1].after);
        QCOMPARE(describe(drain(feed, chunk)),
                 describe(std::vector<FeedRow>(rows.begin() + 2, rows.end())));

        // A feed started from any row's position goes on with exactly the rows after it.
        for (std::size_t cut : {std::size_t(0), rows.size() / 3, rows.size() - 1}) {
            // With console lines there are 60 rows, so the cuts are 0, 20 and 59, leaving 59, 39
            // and 0 rows ahead.
            const FeedPosition &after = rows[cut].after;
            PublishFeed resumed(*store, console);
            // Just the session and seq are handed over, and position_after() works out the full
            // position from them, as after a restart with a stored position.
            resumed.seek(*resumed.position_after({after.session, after.seq}));
            QCOMPARE(resumed.rows_ahead().value_or(-1), qint64(rows.size() - cut - 1));
            QCOMPARE(describe(drain(resumed, chunk)),
                     describe(std::vector<FeedRow>(rows.begin() + cut + 1, rows.end())));
        }
    }

    // Receivers may parse the payload or compare it; either way it is what QJsonDocument makes
    // of the row, byte for byte.
    void payload_is_compact_json_data()
    {
        QTest::addColumn<bool>("measurement");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("measurement") << true << QStringLiteral("12.50") << qint64(41);
        QTest::newRow("console line") << false << QStringLiteral("+ 12.50 g") << qint64(7);
        QTest::newRow("empty text") << true << QString() << qint64(1);
        QTest::newRow("quote, backslash and slash")
            << false << QStringLiteral("a \"b\" c\\d/e") << qint64(2);
        QTest::newRow("control characters")
            << false << QStringLiteral("\b\f\n\r\t") + QChar(0x01) + QChar(0x1f) + QChar(0x7f)
            << qint64(3);
        QTest::newRow("non-ASCII")
            << true << QStringLiteral("12,5 \u00b5g \u00b0C \u91cd\u91cf") << qint64(4);
        QTest::newRow("outside the BMP") << false << QStringLiteral("\U0001F600 ok") << qint64(5);
        // A high half before another character, a low half without a high one, and a high half at
        // the very end: three ways for a pair to be broken.
        QTest::newRow("surrogates without partners")
            << false << QString(QChar(0xd83d)) + u'x' + QChar(0xde00) + QChar(0xdbff) << qint64(6);
        // This is 2^32 + 1, which would come out as 1 if it were cut to 32 bits anywhere.
        QTest::newRow("large numbers") << true << QStringLiteral("1") << qint64(4294967297);
    }
    void payload_is_compact_json()
    {
        QFETCH(bool, measurement);
        QFETCH(QString, text);
        QFETCH(qint64, number);
        FeedRow row;
        row.kind = measurement ? FeedRow::Kind::Measurement : FeedRow::Kind::Console;
        // Keeps the session different from the number, so that swapping them shows: 41 gives
        // 41000123.
        row.session = number * 1000003;
        row.number = number;
        row.time = QStringLiteral("2026-12-17 05:21:38.912");
        row.port = measurement ? QStringLiteral("/dev/ttyUSB0") : QStringLiteral("COM3 \u00e9");
        // QJsonObject sorts its keys, so the order of insertion does not matter. The payload has
        // to follow the sorted order: port, seq, session, time, unit, value for a measurement, and
        // port, seq, session, text, time for a console line.
        QJsonObject o{{QStringLiteral("seq"), row.number},
                      {QStringLiteral("session"), row.session},
                      {QStringLiteral("time"), row.time},
                      {QStringLiteral("port"), row.port}};
        if (measurement) {
            row.value = text;
            // Puts characters that need care into the unit as well, not just into the value.
            row.unit = text.left(3);
            o.insert(QStringLiteral("value"), row.value);
            o.insert(QStringLiteral("unit"), row.unit);
        } else {
            row.text = text;
            o.insert(QStringLiteral("text"), row.text);
        }
        QCOMPARE(feed_payload(row), QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

    // A session still being written is not left for a later one until it is over, so lines
    // committed to it later are not skipped.
    void a_live_session_is_not_left_early()
    {
        QTemporaryDir dir;
        WriterUnderTest w(dir.path(), std::chrono::milliseconds(10));
        w.writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("/dev/ttyUSB0"), {}});
        w.writer.append(mixed_rows(0, 6));
        const qint64 s1 = w.session(0);
        // Without the flush, the feed could be drained before the rows are committed, and the
        // count below would be short.
        QVERIFY(w.writer.flush(std::chrono::seconds(10)));
        std::unique_ptr<JournalStore> store = open_store(dir.path());
        PublishFeed feed(*store, false);
        feed.seek(*feed.position_after({0, 0}));
        QCOMPARE(drain(feed, 100).size(), std::size_t(4));

        // Another writer (another instance) begins a later session meanwhile.
        WriterUnderTest other(dir.path(), std::chrono::milliseconds(10));
        other.writer.begin_session(
            {QDateTime::currentDateTime(), QStringLiteral("/dev/ttyS9"), {}});
        QVERIFY(other.session(0) > s1);
        QVERIFY(drain(feed, 100).empty());
        // An empty batch alone would not prove the point, as the later session has no rows either.
        // The position shows that the feed is still in the first one.
        QCOMPARE(feed.position().session, s1);

        // Adds measurements 6 and 8. A feed that had already moved on to the later session would
        // miss them.
        w.writer.append(mixed_rows(6, 3));
        w.writer.end_session(true);
        QCOMPARE(wait_for_rows(feed, 2).size(), std::size_t(2));
        // Once the first session is over and read to its end, the feed moves on even though the
        // next session has no rows yet.
        QCOMPARE(feed.position().session, other.session(0));
    }

    // Rows of the kind not published take none of a batch's room: with measurements only, a
    // batch is full until the committed rows run out, however many console lines lie between.
    void a_batch_is_short_only_at_the_end_data()
    {
        QTest::addColumn<int>("console_before_each");
        QTest::addColumn<int>("chunk");
        QTest::newRow("a console line per measurement, as received") << 1 << 200;
        // Seven unpublished rows lie before each measurement, so a batch of three has to read past
        // 21 console lines to be full.
        QTest::newRow("more console lines between than a batch holds") << 7 << 3;
        QTest::newRow("one row at a time") << 2 << 1;
    }
    void a_batch_is_short_only_at_the_end()
    {
        QFETCH(int, console_before_each);
        QFETCH(int, chunk);
        QTemporaryDir dir;
        WriterUnderTest w(dir.path(), std::chrono::milliseconds(10));
        QVERIFY(!w.open_error);
        w.writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("/dev/ttyUSB0"), {}});
        // Has to equal the five parts of 100 written below.
        constexpr int MEASUREMENTS = 500;
        // In several commits, so that reads cross blocks.
        for (int part = 0; part < 5; ++part) {
            JournalBatch b;
            for (int n = part * 100; n < (part + 1) * 100; ++n) {
                for (int c = 0; c < console_before_each; ++c)
                    b.add_console(QStringLiteral("[10:30:00.123] RAW \u2192 +  %1 g\n").arg(n));
                b.add_measurement(QStringLiteral("10:30:00.123"), QString::number(n),
                                  QStringLiteral("g"));
            }
            w.writer.append(std::move(b));
            // Flushing inside the loop keeps the parts in separate commits.
            QVERIFY(w.writer.flush(std::chrono::seconds(10)));
        }
        const qint64 s = w.session(0);
        std::unique_ptr<JournalStore> store = open_store(dir.path());
        QVERIFY(store);
        PublishFeed feed(*store, false);
        feed.seek(*feed.position_after({0, 0}));

        QStringList got;
        for (;;) {
            const std::optional<std::vector<FeedRow>> rows = feed.next(chunk);
            QVERIFY(rows);
            got += describe(*rows);
            // Tested before the size because the last batch may be short. With chunks of 200, two
            // full batches can be followed by one of 100.
            if (feed.caught_up())
                break;
            QCOMPARE(int(rows->size()), chunk);
        }
        QStringList expected;
        for (int n = 0; n < MEASUREMENTS; ++n)
            expected << QStringLiteral("m:%1:%2:%3").arg(s).arg(n + 1).arg(n);
        QCOMPARE(got, expected);
        // The end is where the journal ends, console rows included.
        QCOMPARE(feed.position().seq, qint64(MEASUREMENTS * (console_before_each + 1) - 1));
        // The seq checked above counts both kinds from 0, so one console line per measurement
        // gives 500 * 2 - 1 = 999 for the last row. The rows ahead are counted from there.
        QCOMPARE(feed.rows_ahead().value_or(-1), qint64(0));
    }

    // With nothing stored, publishing starts at the end of what the journal holds.
    void a_first_start_begins_at_the_end()
    {
        QTemporaryDir dir;
        WriterUnderTest w(dir.path(), std::chrono::milliseconds(10));
        w.writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("/dev/ttyUSB0"), {}});
        w.writer.append(mixed_rows(0, 10));
        QVERIFY(w.writer.flush(std::chrono::seconds(10)));
        std::unique_ptr<JournalStore> store = open_store(dir.path());
        PublishFeed feed(*store, true);
        // A seq of -1 stands for nothing stored and yields the end of the journal, whereas {0, 0}
        // in the other tests yields the place before the first session.
        const std::optional<FeedPosition> end = feed.position_after({0, -1});
        QVERIFY(end);
        feed.seek(*end);
        // The ten numbers already written gave seven measurements and three console lines, and
        // none of them may be handed out.
        QVERIFY(drain(feed, 100).empty());
        w.writer.append(mixed_rows(11, 2));
        const qint64 s = w.session(0);
        // Numbering goes on from the rows that were skipped: the measurements are numbers 8 and 9,
        // and the console line is number 4.
        QCOMPARE(
            describe(wait_for_rows(feed, 3)),
            (QStringList{QStringLiteral("m:%1:8:11").arg(s), QStringLiteral("m:%1:9:12").arg(s),
                         QStringLiteral("c:%1:4:line 12").arg(s)}));
    }
};

// Creates a QCoreApplication without a GUI, whose event loop the waiting in QTRY_VERIFY and
// qWaitFor() can run.
QTEST_GUILESS_MAIN(TestPublishFeed)
#include "test_publish_feed.moc"

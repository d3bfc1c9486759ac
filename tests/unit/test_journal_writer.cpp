/*
 * Puts journal rows in through a writer and reads them back through a separately opened store,
 * checking content, order, session flags and the reports the writer sends. Rows given to append
 * become readable once they are committed, either on the writer's interval or when flush forces
 * it. Commit and failure reports arrive through the event loop, so a test has to spin it or call
 * processEvents before it looks at the recorded signals. Where whole sessions are compared, the
 * expected rows are built separately, because a batch moved into the writer can no longer be
 * inspected.
 */
#include "support/file_size_limit.h"
#include "support/journal_fixture.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The settings text is fixed because the lifecycle test compares it after reading the session
// back. With continues left at false, the session is expected to store 0 as its previous session.
JournalSessionStart start_on(const QString &port, bool continues = false)
{
    return {QDateTime::currentDateTime(), port, QStringLiteral("9600 8N1 utf-8"), continues};
}

// Rows that stress the storage: interleaving, non-ASCII, very long texts, empty and null
// texts, a lone surrogate, a NUL character and the raw bytes of an undecodable packet.
JournalBatch awkward_rows()
{
    // The kinds arrive as C M C C M M C C C M C, seven console rows and four measurements, so a
    // store that kept each kind in order but lost the interleaving would fail the order
    // comparison.
    JournalBatch b;
    b.add_console(QStringLiteral("[10:30:00.123] RAW \u2192 +  12.50 g\n"));
    b.add_measurement(QStringLiteral("2025-08-15 10:30:00.123"), QStringLiteral("12.50"),
                      QStringLiteral("g"));
    // The explicit length makes the byte array independent of any terminator. This row must stay
    // the second console row: the paging check reads console index 1 and expects exactly these
    // three bytes.
    b.add_console(QStringLiteral("[10:30:00.124] UnicodeDecodeError. Raw Hex: ff fe 80\n"),
                  QByteArray("\xff\xfe\x80", 3));
    b.add_console(QString::fromUtf8("[10:30:00.125] RAW \xE2\x86\x92 \xE6\xB5\x8B 5 \xC2\xB5g "
                                    "\xF0\x9F\x98\x80\n"));
    // The two rows share a time and differ in the unit, null here and empty in the next, so both
    // forms go through the storage.
    b.add_measurement(QStringLiteral("10:30:00.125"), QStringLiteral("-3"), QString());
    b.add_measurement(QStringLiteral("10:30:00.125"), QStringLiteral("5"), QStringLiteral(""));
    b.add_console(QString(200000, QLatin1Char('x')) + QLatin1Char('\n'));
    // The question mark only holds the place: a lone surrogate is not valid in a string literal,
    // so the code unit is overwritten afterwards.
    QString lone(QStringLiteral("a?b\n"));
    lone[1] = QChar(0xD800);
    b.add_console(lone);
    // The NUL is joined on as a QChar and counts towards the length, so any step that treats the
    // text as NUL-terminated would cut the row to its first three characters.
    b.add_console(QStringLiteral("nul") + QChar(0) + QStringLiteral("inside\n"));
    b.add_measurement(QString::fromUtf8("\xE6\x97\xA5 10:30"),
                      QString::fromUtf8("\xD9\xA1\xD9\xA2"), QString(QChar(0xDC00)));
    b.add_console(QStringLiteral("\n"));
    return b;
}

// Counts the events that wake the GUI thread for someone: timers, socket notifiers and queued
// calls, to any object.
class WakeUpCounter : public QObject
{
public:
    // A filter on the application object sees events for every object of the main thread before
    // the object itself does. The application must therefore exist before a counter is made, and
    // the counter must be removed again so that it doesn't count for later tests.
    WakeUpCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~WakeUpCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Timer || type == QEvent::SockAct || type == QEvent::MetaCall)
            ++count;
        // Returning false passes the event on to its receiver; true would swallow the very reports
        // the test waits for.
        return false;
    }
};

// Gives -1 when nothing has been reported, which keeps "no commit yet" apart from a commit that
// holds zero console rows.
qint64 last_console_count(const QSignalSpy &committed)
{
    return committed.isEmpty() ? -1 : committed.last().at(0).value<JournalCommit>().console_count;
}

} // namespace

class TestJournalWriter : public QObject
{
    Q_OBJECT
private slots:
    // While the writer still holds every written batch (it lags under a flood), the next batch
    // starts with room for as much as the one just filled, so filling it never grows it.
    void a_new_batch_has_room_for_the_last_one_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("room");
        QTest::newRow("a tick of a flood") << 20000 << true;
        QTest::newRow("too large to keep room for") << 200000 << false;
    }
    void a_new_batch_has_room_for_the_last_one()
    {
        QFETCH(int, lines);
        QFETCH(bool, room);
        // No journal is opened and no session begun: the size of the filled batch passed to
        // spare_batch is what decides the room.
        JournalWriter writer;
        const JournalBatch filled = numbered_batch(0, lines);
        JournalBatch next = writer.spare_batch(filled);
        QVERIFY(next.empty());
        const std::size_t reserved = next.capacity_bytes();
        // 20000 lines must give a non-zero reservation, 200000 lines none at all. Either way the
        // batch must still accept all the rows and equal the original.
        QCOMPARE(reserved > 0, room);
        append_rows(next, filled);
        QVERIFY(next == filled);
        if (room)
            QCOMPARE(next.capacity_bytes(), reserved);
    }

    void rows_come_back_byte_exact_in_arrival_order_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one row at a time") << 1;
        QTest::newRow("chunks of seven") << 7;
        QTest::newRow("large chunks") << 4096;
    }
    void rows_come_back_byte_exact_in_arrival_order()
    {
        QFETCH(int, chunk);
        QTemporaryDir dir;
        JournalBatch expected;
        // Declared outside the block because the writer is destroyed at its end, while the id is
        // still needed to read the session from the store.
        qint64 id = 0;
        {
            WriterUnderTest w(dir.path());
            QVERIFY(!w.open_error);
            w.writer.begin_session(start_on(QStringLiteral("/dev/ttyUSB0")));
            // Enough lines for several stored blocks, with the long lines among them.
            const JournalBatch batches[] = {awkward_rows(), numbered_batch(0, 9000), awkward_rows(),
                                            numbered_batch(9000, 1)};
            // Filled as the app fills it: a batch the writer has written comes back empty with
            // its buffers, and must then carry only the new rows.
            JournalBatch batch;
            for (const JournalBatch &b : batches) {
                append_rows(expected, b);
                QVERIFY(batch.empty());
                append_rows(batch, b);
                // The batch is moved from here and must not be filled again until spare_batch has
                // replaced it. The flush in between makes sure the writer is done with the rows,
                // so a used buffer can come back.
                w.writer.append(std::move(batch));
                QVERIFY(w.writer.flush(std::chrono::seconds(10)));
                batch = w.writer.spare_batch();
                QVERIFY(batch.capacity_bytes() > 0);
            }
            id = w.session(0);
            w.writer.shut_down();
            // Reports are queued for this thread, so a failure during shut_down would not show up
            // in the recorded signals without this call.
            QCoreApplication::processEvents();
            QVERIFY2(w.failed.isEmpty(), qPrintable(w.failed.value(0).value(0).toString()));
        }
        const auto store = open_store(dir.path());
        QVERIFY(store);
        // The chunk size only changes how many rows are fetched at a time; the result must be the
        // same for 1, 7 and 4096.
        const std::optional<JournalBatch> back = read_session(*store, id, std::size_t(chunk));
        QVERIFY2(back, qPrintable(store->error()));
        // Equal order lists also mean equal numbers of each kind, which keeps the indexes in the
        // two loops below within range on both sides.
        QCOMPARE(back->order().size(), expected.order().size());
        QVERIFY(back->order() == expected.order());
        for (std::size_t i = 0; i < expected.console().size(); ++i)
            QVERIFY2(back->console()[i] == expected.console()[i], qPrintable(QString::number(i)));
        for (std::size_t i = 0; i < expected.measurements().size(); ++i)
            QVERIFY2(back->measurements()[i] == expected.measurements()[i],
                     qPrintable(QString::number(i)));

        // Paging by index within one kind.
        const auto page = store->read_console(id, 1, 2);
        QVERIFY(page);
        QCOMPARE(page->size(), std::size_t(2));
        QCOMPARE(page->at(0).raw, QByteArray("\xff\xfe\x80", 3));
        QCOMPARE(page->at(1), expected.console()[2]);
        // Asks for five records from the last index on. Running past the end is expected to give a
        // short page of one record, not an error.
        const auto records =
            store->read_measurements(id, qint64(expected.measurements().size()) - 1, 5);
        QVERIFY(records);
        QCOMPARE(records->size(), std::size_t(1));
        QCOMPARE(records->front(), expected.measurements().back());
        // Reading on from a place in the arrival order, and how many of each kind come before it.
        for (const qint64 from :
             {qint64(0), qint64(1), qint64(6100), qint64(6200), qint64(13520)}) {
            JournalCursor cursor(*store, id, from);
            const std::optional<JournalBatch> rest = cursor.next(100000);
            QVERIFY2(rest, qPrintable(cursor.error()));
            // Both this clamp and the std::min calls below allow a start beyond the last row,
            // where nothing remains and all rows count as coming before it.
            QCOMPARE(qint64(rest->size()), std::max<qint64>(qint64(expected.size()) - from, 0));
            QVERIFY(std::equal(rest->order().begin(), rest->order().end(),
                               expected.order().begin() + std::min<qint64>(from, expected.size())));
            const auto counts = store->counts_before(id, from);
            QVERIFY(counts);
            const auto console_before =
                std::count(expected.order().begin(),
                           expected.order().begin() + std::min<qint64>(from, expected.size()),
                           JournalBatch::Kind::Console);
            QCOMPARE(counts->console, qint64(console_before));
            QCOMPARE(counts->measurements,
                     std::min<qint64>(from, expected.size()) - console_before);
            // Ties the two ways of counting together: if 40 console rows come before the place,
            // the first console row read from there must be number 40, counted from zero.
            if (!rest->empty() && rest->order().front() == JournalBatch::Kind::Console)
                QCOMPARE(rest->console().front(), expected.console()[std::size_t(console_before)]);
        }
        // Pages that start inside one stored block and end in another, or past the end.
        for (const qint64 first : {qint64(4000), qint64(4095), qint64(8190), qint64(9000)}) {
            const auto lines = store->read_console(id, first, 300);
            QVERIFY2(lines, qPrintable(store->error()));
            // The session has 7 + 9000 + 7 + 1 = 9015 console rows, so the page from 9000 is cut
            // to 15 while the other three are full at 300.
            const auto want = std::min<qint64>(300, qint64(expected.console().size()) - first);
            QCOMPARE(qint64(lines->size()), want);
            for (qint64 i = 0; i < want; ++i)
                QCOMPARE(lines->at(std::size_t(i)), expected.console()[std::size_t(first + i)]);
            // Measurements are fewer than console rows, so half the index keeps the start within
            // their range.
            const auto values = store->read_measurements(id, first / 2, 300);
            QVERIFY(values);
            QCOMPARE(values->front(), expected.measurements()[std::size_t(first / 2)]);
        }
    }

    void session_lifecycle_sets_its_flags()
    {
        QTemporaryDir dir;
        qint64 clean = 0, cleared = 0, unclean = 0;
        {
            WriterUnderTest w(dir.path());
            QVERIFY(!w.open_error);
            // Connect, lines, Disconnect, then a save of the log while disconnected.
            w.writer.begin_session(start_on(QStringLiteral("/dev/ttyS0")));
            w.writer.append(numbered_batch(0, 10));
            w.writer.end_session(true);
            // Saving after the session has ended must still be credited to it, with all 10 lines;
            // the kind that was not saved stays at -1.
            w.writer.mark_saved(JournalSaved::Log);
            // A reconnect; a save of each kind part-way; Clear Data while connected.
            w.writer.begin_session(start_on(QStringLiteral("/dev/ttyS1"), true));
            // Four lines bring two measurements, and the save that follows records 2. The two
            // lines after that raise the console count to 6 for the log save, and the last two
            // lines are covered by neither.
            w.writer.append(numbered_batch(0, 4));
            w.writer.mark_saved(JournalSaved::Measurements);
            w.writer.append(numbered_batch(4, 2));
            w.writer.mark_saved(JournalSaved::Log);
            w.writer.append(numbered_batch(6, 2));
            // Ends the running session as cleared and starts another in one call, which is why
            // three session ids follow from only two begin_session calls.
            w.writer.mark_cleared(start_on(QStringLiteral("/dev/ttyS1")));
            // Lines and then no orderly end: the process is gone.
            w.writer.append(numbered_batch(0, 3));
            clean = w.session(0);
            cleared = w.session(1);
            unclean = w.session(2);
            // Shutting down without end_session commits the rows but must leave the session marked
            // as not ended, as the checks on the third session show.
            w.writer.shut_down();
            // The last reports are still queued for this thread.
            QCoreApplication::processEvents();
            QCOMPARE(w.failed.size(), 0);
            QVERIFY(!w.committed.isEmpty());
            // Counts in a report belong to the session it names and start again with each one: 3
            // lines and 2 measurements here, not the 21 lines of the whole run.
            const auto last = w.committed.last().at(0).value<JournalCommit>();
            QCOMPARE(last.session, unclean);
            QCOMPARE(last.console_count, 3);
            QCOMPARE(last.measurement_count, 2);
        }
        const auto store = open_store(dir.path());
        QVERIFY(store);
        const auto a = store->session(clean);
        const auto b = store->session(cleared);
        const auto c = store->session(unclean);
        QVERIFY(a && b && c);
        QVERIFY(a->clean_end && !a->cleared && a->ended_ms > 0);
        QCOMPARE(a->saved_console, 10);
        QCOMPARE(a->saved_measurements, -1);
        QCOMPARE(a->port, QStringLiteral("/dev/ttyS0"));
        QCOMPARE(a->settings, QStringLiteral("9600 8N1 utf-8"));
        QCOMPARE(a->console_count, 10);
        QCOMPARE(a->measurement_count, 5);
        QCOMPARE(a->previous_session, 0);

        QVERIFY(b->cleared && b->ended_ms > 0);
        QCOMPARE(b->previous_session, clean);
        QCOMPARE(b->saved_measurements, 2);
        QCOMPARE(b->saved_console, 6);
        // Four measurements in the session less the two that were saved.
        QCOMPARE(b->unsaved_measurements(), 2);

        QVERIFY(!c->clean_end && !c->cleared && !c->saved());
        QCOMPARE(c->ended_ms, 0);
        QVERIFY(c->last_commit_ms >= c->started_ms);
        // A session begun by Clear Data is not a reconnect.
        QCOMPARE(c->previous_session, 0);

        const auto listed = store->list_sessions();
        QVERIFY(listed);
        QCOMPARE(listed->size(), std::size_t(3));
        // Sessions are listed newest first.
        QCOMPARE(listed->front().id, unclean);
        QCOMPARE(listed->back().id, clean);

        // The next start restores the unclean session: its next session continues it, and a
        // save before that marks nothing (the counts of this run are not the restored ones').
        qint64 next = 0;
        {
            WriterUnderTest w(dir.path());
            // Has to come before begin_session, which takes its previous session from here when
            // the start says that it continues one.
            w.writer.continue_session(unclean);
            w.writer.mark_saved(JournalSaved::Measurements);
            w.writer.begin_session(start_on(QStringLiteral("/dev/ttyS1"), true));
            next = w.session(0);
            w.writer.shut_down();
        }
        // The store was opened before the second writer ran, so this also shows that an open
        // reader sees sessions added later.
        QCOMPARE(store->session(next)->previous_session, unclean);
        QVERIFY(!store->session(unclean)->saved());
    }

    // Lines waiting for their commit give the GUI thread nothing to do; a report, when it comes,
    // wakes it without any polling.
    void the_gui_thread_is_woken_only_for_reports()
    {
        QTemporaryDir dir;
        // A commit interval of 60 seconds is far longer than the test, so only flush can cause the
        // commit and its report.
        WriterUnderTest w(dir.path(), std::chrono::seconds(60));
        QVERIFY(!w.open_error);
        w.writer.begin_session(start_on(QStringLiteral("p")));
        // Obtaining the id before the counter exists keeps the report of the session start out of
        // the count.
        QVERIFY(w.session(0) != 0);
        WakeUpCounter wake_ups;
        w.writer.append(numbered_batch(0, 5));
        QTest::qWait(300);
        QCOMPARE(wake_ups.count, 0);
        QVERIFY(w.writer.flush(std::chrono::seconds(10)));
        QTRY_COMPARE(last_console_count(w.committed), qint64(5));
        QVERIFY(wake_ups.count > 0);
    }

    // A slot that spins the event loop (a message box, say) while later reports come in still
    // sees them after the ones that were already on their way.
    void reports_keep_their_order_through_a_nested_event_loop()
    {
        QTemporaryDir dir;
        // The long interval leaves the commits to the explicit flushes, so the three expected
        // reports stay predictable.
        WriterUnderTest w(dir.path(), std::chrono::seconds(60));
        QVERIFY(!w.open_error);
        w.writer.begin_session(start_on(QStringLiteral("p")));
        QVERIFY(w.session(0) != 0);
        QList<qint64> seen;
        bool nested = false;
        connect(&w.writer, &JournalWriter::committed, this, [&](const JournalCommit &commit) {
            seen.append(commit.console_count);
            // Only the report of 5 rows starts the nested work, and only once. By then the report
            // of 7 is already waiting, and the three rows added here make the total 10.
            if (commit.console_count != 5 || nested)
                return;
            nested = true;
            w.writer.append(numbered_batch(7, 3));
            // A failing check in the lambda marks the test as failed but returns from the lambda
            // only.
            QVERIFY(w.writer.flush(std::chrono::seconds(10)));
            QTest::qWait(50);
        });
        // Two commits reported before the GUI thread looks: both are delivered together.
        w.writer.append(numbered_batch(0, 5));
        QVERIFY(w.writer.flush(std::chrono::seconds(10)));
        w.writer.append(numbered_batch(5, 2));
        QVERIFY(w.writer.flush(std::chrono::seconds(10)));
        QTRY_COMPARE(seen.size(), 3);
        // Each value is a running total of the session: 5, then 5 + 2, then 7 + 3. If the nested
        // loop let the newest report overtake, 10 would come before 7.
        QCOMPARE(seen, (QList<qint64>{5, 7, 10}));
    }

    void a_line_handed_over_is_committed_within_the_interval()
    {
        QTemporaryDir dir;
        WriterUnderTest w(dir.path(), std::chrono::milliseconds(200));
        QVERIFY(!w.open_error);
        w.writer.begin_session(start_on(QStringLiteral("p")));
        const qint64 id = w.session(0);
        const auto store = open_store(dir.path());
        QVERIFY(store);
        w.writer.append(numbered_batch(0, 5));
        // The session and the second connection are set up before the append, so the measured time
        // covers the commit and not the opening.
        QElapsedTimer timer;
        timer.start();
        // Read through another connection, as a second process would see it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto rows = store->read_console(id, 0, 10);
                return rows && rows->size() == 5;
            },
            2000));
        // The wait allows 2 seconds so that a slow commit is reported with its time; the
        // requirement itself is under 1 second for an interval of 200 ms.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    void a_full_disk_stops_the_journal_once_and_keeps_what_was_committed()
    {
        QTemporaryDir dir;
        WriterUnderTest w(dir.path());
        QVERIFY(!w.open_error);
        w.writer.begin_session(start_on(QStringLiteral("p")));
        w.writer.append(numbered_batch(0, 100));
        // The first 100 rows must be committed before the limit is set, because the limit is
        // derived from the size the write-ahead log has by then.
        QVERIFY(QTest::qWaitFor([&] {
            return !w.committed.isEmpty() &&
                   w.committed.last().at(0).value<JournalCommit>().console_count == 100;
        }));
        const qint64 id = w.session(0);
        {
            const qint64 used =
                QFileInfo(dir.filePath(QStringLiteral("journal.sqlite3-wal"))).size();
            // Leaves 64 KiB beyond the current log, which the 40 batches of 500 lines are meant to
            // exceed. The limit object lives only in this block, so it is gone before the store is
            // read.
            FileSizeLimit limit(rlim_t(used + 64 * 1024));
            for (int i = 0; i < 40; ++i)
                w.writer.append(numbered_batch(100 + i * 500, 500));
            QVERIFY(QTest::qWaitFor([&] { return !w.failed.isEmpty(); }, 10000));
            QVERIFY(!w.writer.is_on());
            // Later calls are no-ops; the failure is told once.
            w.writer.append(numbered_batch(0, 10));
            w.writer.end_session(true);
            QTest::qWait(100);
            w.writer.shut_down();
        }
        QCOMPARE(w.failed.size(), 1);
        QVERIFY(!w.failed.at(0).at(0).toString().isEmpty());
        const auto store = open_store(dir.path());
        QVERIFY(store);
        const auto info = store->session(id);
        QVERIFY(info);
        QVERIFY(!info->clean_end);
        // Some of the later batches may still fit before the failure, so the count is a lower
        // bound.
        QVERIFY(info->console_count >= 100);
        const auto back = read_session(*store, id);
        QVERIFY(back);
        JournalBatch expected;
        append_rows(expected, numbered_batch(0, 100));
        // Adds whole batches until the committed count is reached: 1100 rows would mean the first
        // 100 and two batches. A count that fell inside a batch would overshoot and fail the
        // comparison, so the test also demands that batches are never stored in part.
        for (int i = 0; i < 40 && qint64(expected.console().size()) < info->console_count; ++i)
            append_rows(expected, numbered_batch(100 + i * 500, 500));
        QCOMPARE(qint64(back->console().size()), info->console_count);
        QVERIFY(back->console() == expected.console());
    }

    void two_writers_on_one_file_keep_their_own_sessions()
    {
        QTemporaryDir dir;
        JournalBatch expected[2];
        qint64 ids[2] = {};
        {
            // The short interval makes both writers commit many times while the rounds are
            // running, so their transactions compete for the same file.
            WriterUnderTest first(dir.path(), std::chrono::milliseconds(20));
            WriterUnderTest second(dir.path(), std::chrono::milliseconds(20));
            QVERIFY(!first.open_error && !second.open_error);
            WriterUnderTest *writers[2] = {&first, &second};
            for (WriterUnderTest *w : writers)
                w->writer.begin_session(start_on(QStringLiteral("p")));
            for (int round = 0; round < 40; ++round) {
                for (int k = 0; k < 2; ++k) {
                    // Start numbers differ by one between the writers, so rows that ended up in
                    // the wrong session would not match. The expected copy has to be taken before
                    // the move.
                    JournalBatch b = numbered_batch(round * 300 + k, 300);
                    append_rows(expected[k], b);
                    writers[k]->writer.append(std::move(b));
                }
                QTest::qWait(5);
            }
            for (int k = 0; k < 2; ++k) {
                ids[k] = writers[k]->session(0);
                writers[k]->writer.end_session(true);
                writers[k]->writer.shut_down();
                QCOMPARE(writers[k]->failed.size(), 0);
            }
        }
        QVERIFY(ids[0] != ids[1]);
        const auto store = open_store(dir.path());
        QVERIFY(store);
        for (int k = 0; k < 2; ++k) {
            const auto back = read_session(*store, ids[k]);
            QVERIFY(back);
            QVERIFY(*back == expected[k]);
        }
        QSqlQuery check(store->database());
        QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    }
};

// Provides a QCoreApplication without a GUI, which is enough for the queued reports and for the
// event filter of the counter.
QTEST_GUILESS_MAIN(TestJournalWriter)
#include "test_journal_writer.moc"

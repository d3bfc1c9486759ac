/*
 * Tests the journal store on real files in temporary folders: which session recovery offers, what
 * retention removes, how reconnects form a chain, and what happens with lock files, damaged data
 * and folders that cannot be written. Most tests follow one path: a WriterUnderTest fills
 * sessions, their ids are collected, the writer is shut down, and a store opened on the same
 * folder is questioned. Some reach through the store's database connection to change rows, which
 * fakes old age or damage. The program has a second role, chosen in main: it can hold a lock file
 * for the test that started it.
 */
#include "support/journal_fixture.h"

#include "core/journal/journal_live_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// The LL makes the product 64 bits wide. Forty days are 3,456,000,000 ms, more than a 32-bit int
// holds.
constexpr qint64 DAY_MS = 24LL * 3600 * 1000;
// Run with this and a path, the test program holds a session's lock there as a writer does,
// says "held", and waits to be killed: a live holder in another process.
constexpr char HOLD_LOCK_ARGUMENT[] = "--hold-session-lock";

JournalSessionStart start_now()
{
    return {QDateTime::currentDateTime(), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("9600"),
            false};
}

// Moves a stored session back in time, as if it had run `days` ago.
void age_session(JournalStore &store, qint64 id, int days)
{
    // The three times move by the same amount, so their order and the session's length stay as
    // they were. An ended_ms that is null stays null, as SQL arithmetic on null gives null.
    QSqlQuery q(store.database());
    q.prepare(QStringLiteral("UPDATE sessions SET started_ms = started_ms - ?, last_commit_ms = "
                             "last_commit_ms - ?, ended_ms = ended_ms - ? WHERE id = ?"));
    for (int i = 0; i < 3; ++i)
        q.bindValue(i, days * DAY_MS);
    q.bindValue(3, id);
    QVERIFY(q.exec());
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestJournalStore : public QObject
{
    Q_OBJECT
private slots:
    // Each letter is one session in order: c clean end, u unclean with lines, e unclean and
    // empty, x cleared, s saved then unclean, l unclean and still being written.
    void recovery_offers_the_newest_unclean_session_with_lines_data()
    {
        QTest::addColumn<QString>("sessions");
        QTest::addColumn<int>("offered"); // index into the sessions, -1 none
        QTest::newRow("only clean ends") << "cc" << -1;
        QTest::newRow("the unclean one") << "cuc" << 1;
        QTest::newRow("the newest of two unclean") << "ucu" << 2;
        QTest::newRow("an empty unclean session is passed over") << "ue" << 0;
        QTest::newRow("a cleared session is passed over") << "ux" << 0;
        QTest::newRow("saved lines still count") << "s" << 0;
        QTest::newRow("another instance's live session is not offered") << "ul" << 0;
    }
    void recovery_offers_the_newest_unclean_session_with_lines()
    {
        QFETCH(QString, sessions);
        QFETCH(int, offered);
        QTemporaryDir dir;
        std::vector<qint64> ids;
        std::unique_ptr<WriterUnderTest> live;
        {
            // The writer lives in its own scope, so it is shut down and destroyed before a store
            // is opened on the folder.
            WriterUnderTest w(dir.path());
            QVERIFY(!w.open_error);
            for (const QChar kind : sessions) {
                // The live session needs a writer that keeps running, so it is started further
                // down. It gets no entry in ids; the other positions still match the letters
                // because l comes last in its row.
                if (kind == u'l')
                    continue;
                w.writer.begin_session(start_now());
                if (kind != u'e')
                    w.writer.append(numbered_batch(0, 4));
                if (kind == u's')
                    w.writer.mark_saved(JournalSaved::Measurements);
                // A cleared session gets no end_session call of its own. The letters u, e and s
                // all reach the last branch and end unclean; s differs from u by the saved mark
                // alone.
                if (kind == u'c')
                    w.writer.end_session(true);
                else if (kind == u'x')
                    w.writer.mark_cleared(std::nullopt);
                else
                    w.writer.end_session(false);
                // ids holds one entry per earlier session, so its size is the index of the session
                // just begun.
                ids.push_back(w.session(int(ids.size())));
            }
            w.writer.shut_down();
        }
        if (sessions.endsWith(u'l')) {
            live = std::make_unique<WriterUnderTest>(dir.path());
            live->writer.begin_session(start_now());
            live->writer.append(numbered_batch(0, 4));
            // Waits until all four lines are reported as committed. Before that the session could
            // be passed over for being empty, and the test would not show that being live is what
            // excludes it.
            QVERIFY(QTest::qWaitFor([&] {
                return !live->committed.isEmpty() &&
                       live->committed.last().at(0).value<JournalCommit>().console_count == 4;
            }));
        }
        const auto store = open_store(dir.path());
        QVERIFY(store);
        const std::optional<JournalSessionInfo> found = store->last_unclean_session();
        if (offered < 0) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        // For "ue" this is the first session although the second is newer, because the newer one
        // holds no lines.
        QCOMPARE(found->id, ids[std::size_t(offered)]);
        // A numbered_batch of 4 has four console entries and two measurements, so a count from
        // another kind of session would show.
        QCOMPARE(found->console_count, 4);
        QCOMPARE(found->measurement_count, 2);
        QVERIFY(found->last_commit_ms >= found->started_ms);
        QCOMPARE(found->saved(), sessions[offered] == u's');
    }

    // Sessions oldest first as "<age in days><s saved | u never saved>", each of the same size;
    // the size limit is given in sessions' worth of bytes.
    void retention_removes_oldest_first_and_keeps_unsaved_lines_from_the_size_limit_data()
    {
        QTest::addColumn<QString>("sessions");
        QTest::addColumn<int>("max_days");
        QTest::addColumn<double>("max_sessions");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("by_age");
        QTest::addColumn<int>("by_size");
        QTest::newRow("within both limits") << "5s 3u 1s" << 30 << 10.0 << "012" << 0 << 0;
        // Both 40 and 31 days exceed the limit of 30, and the saved mark plays no part: the two
        // unsaved sessions go and index 2 stays.
        QTest::newRow("older than the age limit, saved or not")
            << "40u 31s 1s" << 30 << 10.0 << "2" << 2 << 0;
        // Three sessions exceed a limit of 2.5, so the oldest saved one goes; the two that are
        // left fit and the removal stops.
        QTest::newRow("beyond the size: the oldest saved go first")
            << "5s 3s 1s" << 30 << 2.5 << "12" << 0 << 1;
        // Four sessions against a limit of 1.5: removing the two saved ones leaves two, still over
        // the limit, but both were never saved and stay.
        QTest::newRow("never-saved sessions are kept by the size limit")
            << "5u 3s 2s 1u" << 30 << 1.5 << "03" << 0 << 2;
        // Age takes the 40-day session first. Three remain against a limit of 2.5, so size takes
        // the oldest of them, and each limit reports one removal.
        QTest::newRow("age and size together") << "40s 5s 3s 1s" << 30 << 2.5 << "23" << 1 << 1;
    }
    void retention_removes_oldest_first_and_keeps_unsaved_lines_from_the_size_limit()
    {
        QFETCH(QString, sessions);
        QFETCH(int, max_days);
        QFETCH(double, max_sessions);
        QFETCH(QString, kept);
        QFETCH(int, by_age);
        QFETCH(int, by_size);
        QTemporaryDir dir;
        const QStringList kinds = sessions.split(u' ');
        std::vector<qint64> ids;
        {
            WriterUnderTest w(dir.path());
            QVERIFY(!w.open_error);
            for (const QString &kind : kinds) {
                w.writer.begin_session(start_now());
                w.writer.append(numbered_batch(0, 50));
                if (kind.endsWith(u's'))
                    w.writer.mark_saved(JournalSaved::Log);
                w.writer.end_session(true);
                ids.push_back(w.session(int(ids.size())));
            }
            w.writer.shut_down();
        }
        const auto store = open_store(dir.path());
        QVERIFY(store);
        // The ages are set after the writer is gone. Each word is its number of days and one
        // letter, so "40u" without its last character gives 40.
        for (std::size_t i = 0; i < ids.size(); ++i)
            age_session(*store, ids[i], kinds[qsizetype(i)].chopped(1).toInt());
        // The sessions were filled with the same batch, so the first one's size serves as the unit
        // for the limit. It has to be read before retention may remove that session.
        const qint64 one = store->session(ids[0])->bytes;
        QVERIFY(one > 0);
        const JournalRetentionReport report = store->apply_retention(
            {max_days, qint64(max_sessions * double(one))}, QDateTime::currentMSecsSinceEpoch());
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(report.removed_by_age, by_age);
        QCOMPARE(report.removed_by_size, by_size);
        QString left;
        // Each surviving session adds its index as one digit, so "03" means the first and the
        // fourth. A data row can therefore have ten sessions at most.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (store->session(ids[i]))
                left += QString::number(i);
        }
        QCOMPARE(left, kept);
        // The rows went with their sessions.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Reading a removed session is not an error: the result is present but has no rows.
            const auto rows = store->read_console(ids[i], 0, 1);
            QVERIFY(rows);
            QCOMPARE(rows->empty(), !kept.contains(QString::number(i)));
        }
    }

    void a_reconnect_chain_holds_what_the_caches_held()
    {
        QTemporaryDir dir;
        std::vector<qint64> ids;
        {
            WriterUnderTest w(dir.path());
            // The reconnect flag alone does not join sessions. The first session using it follows
            // a clear and so starts a chain; the next two continue it, which gives a chain of
            // three that leaves out the cleared one.
            JournalSessionStart reconnect = start_now();
            reconnect.continues_previous = true;
            w.writer.begin_session(start_now());
            w.writer.end_session(true);
            // The clear comes after the session has ended and must still mark that session, as the
            // check of ids[0] below shows.
            w.writer.mark_cleared(std::nullopt);
            w.writer.begin_session(reconnect); // after Clear Data: a fresh start
            w.writer.append(numbered_batch(0, 2));
            w.writer.end_session(true);
            w.writer.begin_session(reconnect);
            w.writer.append(numbered_batch(2, 2));
            w.writer.end_session(true);
            w.writer.begin_session(reconnect);
            // This session gets no end_session call before the shutdown, which makes it the
            // unclean one that recovery finds.
            w.writer.append(numbered_batch(4, 2));
            for (int i = 0; i < 4; ++i)
                ids.push_back(w.session(i));
            w.writer.shut_down();
        }
        const auto store = open_store(dir.path());
        QVERIFY(store->session(ids[0])->cleared);
        QCOMPARE(store->last_unclean_session()->id, ids[3]);
        const auto chain = store->chain_ending_at(ids[3]);
        QVERIFY(chain);
        QCOMPARE(chain->size(), std::size_t(3));
        QCOMPARE(chain->front().id, ids[1]);
        QCOMPARE(chain->back().id, ids[3]);
    }

    void a_deleted_session_leaves_the_others()
    {
        QTemporaryDir dir;
        qint64 a = 0, b = 0;
        {
            WriterUnderTest w(dir.path());
            for (int i = 0; i < 2; ++i) {
                w.writer.begin_session(start_now());
                // The two sessions hold different lines, 0 to 9 and 10 to 19, so deleting the
                // wrong one's rows would show in the comparison at the end.
                w.writer.append(numbered_batch(i * 10, 10));
                w.writer.end_session(true);
            }
            a = w.session(0);
            b = w.session(1);
            w.writer.shut_down();
        }
        const auto store = open_store(dir.path());
        QVERIFY(store->delete_session(a));
        QVERIFY(!store->session(a));
        // Deleting the same id again must fail and leave an error text, rather than pass as a
        // deletion of nothing.
        QVERIFY(!store->delete_session(a));
        QVERIFY(!store->error().isEmpty());
        const auto back = read_session(*store, b);
        QVERIFY(back && *back == numbered_batch(10, 10));
    }

    void removing_a_large_session_gives_its_space_back_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted from the Sessions window") << "delete";
        QTest::newRow("removed by age") << "age";
        QTest::newRow("removed by size") << "size";
    }
    // The large session comes first, so that what stays lies at the end of the file and must be
    // moved down for the file to shrink.
    void removing_a_large_session_gives_its_space_back()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite3"));
        qint64 large = 0, small = 0;
        {
            WriterUnderTest w(dir.path());
            QVERIFY(!w.open_error);
            w.writer.begin_session(start_now());
            // Fifteen batches of 10,000 lines, 150,000 in all, spread the session over far more
            // space than the small one that follows.
            for (int n = 0; n < 150'000; n += 10'000)
                w.writer.append(numbered_batch(n, 10'000));
            // The size limit passes over sessions that were never saved, so the "size" row needs
            // this mark.
            w.writer.mark_saved(JournalSaved::Log);
            w.writer.end_session(true);
            w.writer.begin_session(start_now());
            w.writer.append(numbered_batch(0, 500));
            w.writer.end_session(true);
            large = w.session(0);
            small = w.session(1);
            w.writer.shut_down();
            QVERIFY(w.failed.isEmpty());
        }
        const qint64 filled = QFileInfo(path).size();
        // The file must be well above the 256 KiB allowed at the end, or a file that never shrank
        // could pass.
        QVERIFY2(filled > 4 * 1024 * 1024, qPrintable(QString::number(filled)));
        const auto store = open_store(dir.path());
        QVERIFY(store);
        if (how == u"delete") {
            QVERIFY2(store->delete_session(large), qPrintable(store->error()));
        } else {
            if (how == u"age")
                age_session(*store, large, 40);
            // Twice the small session's size leaves room for it but not for the large one. In the
            // "age" row the limit is 1 TiB, so size removes nothing and the 40 days alone decide.
            const qint64 limit =
                how == u"size" ? store->session(small)->bytes * 2 : qint64(1) << 40;
            const JournalRetentionReport report =
                store->apply_retention({30, limit}, QDateTime::currentMSecsSinceEpoch());
            QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
            QCOMPARE(report.removed_by_age + report.removed_by_size, 1);
        }
        QVERIFY(!store->session(large));

        QSqlQuery q(store->database());
        // No free pages may be left in the database. Otherwise the large session's space would
        // only have been set aside for reuse.
        QVERIFY(q.exec(QStringLiteral("PRAGMA freelist_count")) && q.next());
        QCOMPARE(q.value(0).toLongLong(), 0);
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
        const qint64 pages = q.value(0).toLongLong();
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
        const qint64 used = pages * q.value(0).toLongLong();
        // What stays is a small session and the schema: a few dozen pages, and the file on disk
        // is cut down to them, not only marked free inside.
        QVERIFY2(used < 256 * 1024, qPrintable(QString::number(used)));
        // The page count times the page size is the length the database believes it has; the file
        // on disk must match it exactly.
        QCOMPARE(QFileInfo(path).size(), used);
        const auto back = read_session(*store, small);
        QVERIFY(back && *back == numbered_batch(0, 500));
    }

    void a_lock_file_no_live_process_holds_leaves_the_session_over_data()
    {
        QTest::addColumn<QString>("left_by");
        QTest::newRow("an empty file, as a crash before its pid was written leaves it") << "empty";
        QTest::newRow("the file of a holder that was killed") << "killed";
    }
    // An unclean session 40 days old with a lock file beside it: while another process holds
    // the lock the session is running (not offered, kept by retention); once no live process
    // holds it, it is offered for recovery and retention removes it.
    void a_lock_file_no_live_process_holds_leaves_the_session_over()
    {
        QFETCH(QString, left_by);
        QTemporaryDir dir;
        qint64 id = 0;
        {
            WriterUnderTest w(dir.path());
            QVERIFY(!w.open_error);
            w.writer.begin_session(start_now());
            w.writer.append(numbered_batch(0, 10));
            w.writer.end_session(false);
            id = w.session(0);
            w.writer.shut_down();
        }
        const auto store = open_store(dir.path());
        QVERIFY(store);
        age_session(*store, id, 40);
        const QString lock_path = journal_session_lock_path(store->path(), id);
        // The writer has taken its lock file away by now, so the file found later is the one this
        // test leaves there.
        QVERIFY(!QFileInfo::exists(lock_path));
        // Opening for writing is enough to create the file with no bytes, and it is closed at the
        // end of this block.
        if (left_by == u"empty") {
            QFile f(lock_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QProcess holder;
            // Starts this same program with two arguments, which main recognises as a request to
            // hold the lock instead of running tests.
            holder.start(QCoreApplication::applicationFilePath(),
                         {QString::fromLatin1(HOLD_LOCK_ARGUMENT), lock_path});
            QByteArray said;
            // The output may come in pieces, so it is collected. The wait also ends when the
            // holder exits early; the state check below then fails at once instead of after 30
            // seconds.
            QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains("held") ||
                                         holder.state() == QProcess::NotRunning,
                                     30000);
            QCOMPARE(holder.state(), QProcess::Running);
            QVERIFY(journal_session_is_live(store->path(), id));
            QVERIFY(!store->last_unclean_session());
            // The session is past the 30 days, so the held lock is the one thing that keeps it
            // from being removed. The same call after the kill removes it.
            const JournalRetentionReport kept =
                store->apply_retention({30, qint64(1) << 40}, QDateTime::currentMSecsSinceEpoch());
            QCOMPARE(kept.removed_by_age, 0);
            // A killed process cannot remove its lock file, so the file stays behind. Waiting for
            // the exit makes sure the process is gone before the lock is judged.
            holder.kill();
            QVERIFY(holder.waitForFinished());
        }
        QVERIFY(QFileInfo::exists(lock_path));
        QVERIFY(!journal_session_is_live(store->path(), id));
        const std::optional<JournalSessionInfo> offered = store->last_unclean_session();
        QVERIFY(offered);
        QCOMPARE(offered->id, id);
        const JournalRetentionReport report =
            store->apply_retention({30, qint64(1) << 40}, QDateTime::currentMSecsSinceEpoch());
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(report.removed_by_age, 1);
        QVERIFY(!store->session(id));
    }

    void a_damaged_file_is_moved_aside_and_a_fresh_one_started_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("not a database") << "garbage"
                                        << ".corrupt-";
        QTest::newRow("header overwritten") << "header"
                                            << ".corrupt-";
        QTest::newRow("a page in the middle overwritten") << "page"
                                                          << ".corrupt-";
        QTest::newRow("the older format of a row per line") << "older"
                                                            << ".old-";
    }
    void a_damaged_file_is_moved_aside_and_a_fresh_one_started()
    {
        QFETCH(QString, damage);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite3"));
        if (damage == u"older") {
            // Builds a file whose tables and user_version differ from the current format. It is a
            // healthy database, so it must get the .old- suffix and not .corrupt-.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "older");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE console (session, idx, text)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO console VALUES (1, 0, 'kept')")));
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=1")));
            // The query and then the handle let go of the connection before removeDatabase; Qt
            // warns about a connection still in use otherwise.
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("older"));
        } else if (damage == u"garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("this is not a database\n").repeated(500));
        } else {
            {
                WriterUnderTest w(dir.path());
                w.writer.begin_session(start_now());
                w.writer.append(numbered_batch(0, 3000));
                w.writer.end_session(true);
                w.writer.shut_down();
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The file must reach past 16 blocks of 4096 bytes, so that the write at offset 32,768
            // replaces bytes in the middle and does not extend the file.
            QVERIFY(f.size() > 16 * 4096);
            f.seek(damage == u"header" ? 0 : 8 * 4096);
            f.write(QByteArray(4096, '\xA5'));
        }
        // The files opened above are closed by now, so this reads the damage as it lies on disk,
        // for comparison with the file moved aside.
        const QByteArray damaged = read_file(path);

        JournalOpenResult result;
        // Opened directly instead of through open_store, because the test needs the result with
        // the new name of the old file.
        const auto store = JournalStore::open(dir.path(), &result);
        QVERIFY2(store, qPrintable(result.error));
        QVERIFY(result.moved_aside);
        QVERIFY(result.moved_aside->startsWith(path + suffix));
        // Moving aside must keep each byte, since the old file may still hold lines someone wants
        // back.
        QCOMPARE(read_file(*result.moved_aside), damaged);
        const auto listed = store->list_sessions();
        QVERIFY(listed && listed->empty());

        // The fresh file must also serve a writer, here while the store still has it open.
        WriterUnderTest w(dir.path());
        QVERIFY(!w.open_error);
    }

    void a_damaged_block_is_reported_when_read_data()
    {
        QTest::addColumn<QString>("data"); // the block's bytes, in hex

        QTest::newRow("a measurement's length runs past the end") << "0109";
        QTest::newRow("a console line's length runs past the end") << "0009";
        QTest::newRow("a UTF-16 text of odd length") << "0403414243";
        QTest::newRow("a block ending before a measurement's time") << "01000000";
        QTest::newRow("a length longer than nine bytes") << "00ffffffffffffffffffff01";
    }

    // A block that does not decode is an error for the reader, never lines made up or skipped,
    // whichever kind of line is being read: rows of the other kind are checked as they are passed.
    void a_damaged_block_is_reported_when_read()
    {
        QFETCH(QString, data);
        QTemporaryDir dir;
        qint64 id = 0;
        {
            WriterUnderTest w(dir.path());
            w.writer.begin_session(start_now());
            w.writer.append(numbered_batch(0, 10));
            w.writer.end_session(true);
            id = w.session(0);
            w.writer.shut_down();
        }
        const auto store = open_store(dir.path());
        QSqlQuery q(store->database());
        // Replaces the data of the session's blocks and leaves their other columns alone, so the
        // session still looks intact until a block is decoded.
        QVERIFY(q.exec(
            QStringLiteral("UPDATE blocks SET data = x'%1' WHERE session = %2").arg(data).arg(id)));
        JournalCursor cursor(*store, id);
        QVERIFY(!cursor.next());
        QVERIFY(cursor.error().contains(QStringLiteral("damaged")));
        QVERIFY(!store->read_console(id, 0, 5));
        QVERIFY(!store->read_measurements(id, 0, 5));
        // The block is asked for once per kind, as damage in a row of one kind must also stop a
        // reader of the other.
        for (const JournalBatch::Kind kind :
             {JournalBatch::Kind::Console, JournalBatch::Kind::Measurement}) {
            qint64 rows = 0;
            QVERIFY(!store->for_each_block(id, kind, [&](const JournalBatch &b) {
                rows += qint64(b.size());
                return true;
            }));
            QVERIFY(store->error().contains(QStringLiteral("damaged")));
            // The callback must not have received a single row before the error was found.
            QCOMPARE(rows, 0);
        }
    }

    void a_folder_that_cannot_be_written_gives_a_reason_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("below a plain file") << "file";
        QTest::newRow("read-only folder") << "read-only";
    }
    void a_folder_that_cannot_be_written_gives_a_reason()
    {
        QFETCH(QString, where);
        if (where == u"read-only" && geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        QTemporaryDir dir;
        QString folder;
        if (where == u"file") {
            // Opening creates a plain file, and no folder can be made below a file, whoever runs
            // the test.
            QFile f(dir.filePath(QStringLiteral("plain")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            folder = dir.filePath(QStringLiteral("plain/journal"));
        } else {
            folder = dir.filePath(QStringLiteral("locked"));
            QVERIFY(QDir().mkpath(folder));
            // Read and execute without write: the folder can be entered and listed, but no file
            // can be created in it.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        JournalOpenResult result;
        QVERIFY(!JournalStore::open(folder, &result));
        QVERIFY(!result.error.isEmpty());
        // The message must name the folder in the platform's own notation, so the user can tell
        // which place failed.
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(folder)), qPrintable(result.error));

        JournalWriter writer;
        const std::optional<QString> error = writer.open(folder);
        QVERIFY(error && !error->isEmpty());
        QVERIFY(!writer.is_on());
        // Calls on a writer that is off do nothing and never block.
        writer.begin_session(start_now());
        writer.append(numbered_batch(0, 3));
        writer.end_session(true);
    }

    void publishing_progress_is_kept_per_consumer()
    {
        QTemporaryDir dir;
        const auto store = open_store(dir.path());
        QVERIFY(store);
        // A consumer that has stored nothing yet gets a result with seq -1 rather than an error.
        QCOMPARE(store->progress(QStringLiteral("mqtt"))->seq, -1);
        QVERIFY(store->set_progress(QStringLiteral("mqtt"), {7, 41}));
        // The second call replaces the first although its seq is lower, 3 after 41, because it
        // belongs to another session. A rule that kept the highest seq would break this.
        QVERIFY(store->set_progress(QStringLiteral("mqtt"), {8, 3}));
        // Read through a second store on the same folder, so the value comes from the file and not
        // from memory of the first store.
        const auto back = open_store(dir.path())->progress(QStringLiteral("mqtt"));
        QVERIFY(back);
        QCOMPARE(back->session, 8);
        QCOMPARE(back->seq, 3);
    }
};

// Written out instead of using a Qt Test main macro, because the lock-holding role has to be
// chosen before any test runs.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], HOLD_LOCK_ARGUMENT) == 0) {
        QCoreApplication app(argc, argv);
        QLockFile lock(QString::fromLocal8Bit(argv[2]));
        // A timeout of 0 means no waiting. If the lock is taken, the process exits and the waiting
        // test sees that it is no longer running.
        if (!lock.tryLock(0))
            return 1;
        std::fputs("held\n", stdout);
        // Standard output is buffered when it goes to a pipe, and this process never exits by
        // itself, so without the flush the test would not see the word.
        std::fflush(stdout);
        // pause returns after a handled signal, hence the loop. It also keeps the lock object in
        // scope, so the lock is held until the process is killed.
        for (;;)
            ::pause();
    }
    QCoreApplication app(argc, argv);
    TestJournalStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_journal_store.moc"

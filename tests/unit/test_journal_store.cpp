#include "support/journal_fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

constexpr qint64 DAY_MS = 24LL * 3600 * 1000;

JournalSessionStart start_now()
{
    return {QDateTime::currentDateTime(), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("9600"),
            false};
}

// Moves a stored session back in time, as if it had run `days` ago.
void age_session(JournalStore &store, qint64 id, int days)
{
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
            WriterUnderTest w(dir.path());
            QVERIFY(!w.open_error);
            for (const QChar kind : sessions) {
                if (kind == u'l')
                    continue;
                w.writer.begin_session(start_now());
                if (kind != u'e')
                    w.writer.append(numbered_batch(0, 4));
                if (kind == u's')
                    w.writer.mark_saved(JournalSaved::Measurements);
                if (kind == u'c')
                    w.writer.end_session(true);
                else if (kind == u'x')
                    w.writer.mark_cleared(std::nullopt);
                else
                    w.writer.end_session(false);
                ids.push_back(w.session(int(ids.size())));
            }
            w.writer.shut_down();
        }
        if (sessions.endsWith(u'l')) {
            live = std::make_unique<WriterUnderTest>(dir.path());
            live->writer.begin_session(start_now());
            live->writer.append(numbered_batch(0, 4));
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
        QCOMPARE(found->id, ids[std::size_t(offered)]);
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
        QTest::newRow("older than the age limit, saved or not")
            << "40u 31s 1s" << 30 << 10.0 << "2" << 2 << 0;
        QTest::newRow("beyond the size: the oldest saved go first")
            << "5s 3s 1s" << 30 << 2.5 << "12" << 0 << 1;
        QTest::newRow("never-saved sessions are kept by the size limit")
            << "5u 3s 2s 1u" << 30 << 1.5 << "03" << 0 << 2;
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
        for (std::size_t i = 0; i < ids.size(); ++i)
            age_session(*store, ids[i], kinds[qsizetype(i)].chopped(1).toInt());
        const qint64 one = store->session(ids[0])->bytes;
        QVERIFY(one > 0);
        const JournalRetentionReport report = store->apply_retention(
            {max_days, qint64(max_sessions * double(one))}, QDateTime::currentMSecsSinceEpoch());
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(report.removed_by_age, by_age);
        QCOMPARE(report.removed_by_size, by_size);
        QString left;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (store->session(ids[i]))
                left += QString::number(i);
        }
        QCOMPARE(left, kept);
        // The rows went with their sessions.
        for (std::size_t i = 0; i < ids.size(); ++i) {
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
            JournalSessionStart reconnect = start_now();
            reconnect.continues_previous = true;
            w.writer.begin_session(start_now());
            w.writer.end_session(true);
            w.writer.mark_cleared(std::nullopt);
            w.writer.begin_session(reconnect); // after Clear Data: a fresh start
            w.writer.append(numbered_batch(0, 2));
            w.writer.end_session(true);
            w.writer.begin_session(reconnect);
            w.writer.append(numbered_batch(2, 2));
            w.writer.end_session(true);
            w.writer.begin_session(reconnect);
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
        QVERIFY(!store->delete_session(a));
        QVERIFY(!store->error().isEmpty());
        const auto back = read_session(*store, b);
        QVERIFY(back && *back == numbered_batch(10, 10));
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
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "older");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE console (session, idx, text)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO console VALUES (1, 0, 'kept')")));
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=1")));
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
            QVERIFY(f.size() > 16 * 4096);
            f.seek(damage == u"header" ? 0 : 8 * 4096);
            f.write(QByteArray(4096, '\xA5'));
        }
        const QByteArray damaged = read_file(path);

        JournalOpenResult result;
        const auto store = JournalStore::open(dir.path(), &result);
        QVERIFY2(store, qPrintable(result.error));
        QVERIFY(result.moved_aside);
        QVERIFY(result.moved_aside->startsWith(path + suffix));
        QCOMPARE(read_file(*result.moved_aside), damaged);
        const auto listed = store->list_sessions();
        QVERIFY(listed && listed->empty());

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
        QVERIFY(q.exec(
            QStringLiteral("UPDATE blocks SET data = x'%1' WHERE session = %2").arg(data).arg(id)));
        JournalCursor cursor(*store, id);
        QVERIFY(!cursor.next());
        QVERIFY(cursor.error().contains(QStringLiteral("damaged")));
        QVERIFY(!store->read_console(id, 0, 5));
        QVERIFY(!store->read_measurements(id, 0, 5));
        for (const JournalBatch::Kind kind :
             {JournalBatch::Kind::Console, JournalBatch::Kind::Measurement}) {
            qint64 rows = 0;
            QVERIFY(!store->for_each_block(id, kind, [&](const JournalBatch &b) {
                rows += qint64(b.size());
                return true;
            }));
            QVERIFY(store->error().contains(QStringLiteral("damaged")));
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
            QFile f(dir.filePath(QStringLiteral("plain")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            folder = dir.filePath(QStringLiteral("plain/journal"));
        } else {
            folder = dir.filePath(QStringLiteral("locked"));
            QVERIFY(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        JournalOpenResult result;
        QVERIFY(!JournalStore::open(folder, &result));
        QVERIFY(!result.error.isEmpty());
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
        QCOMPARE(store->progress(QStringLiteral("mqtt"))->seq, -1);
        QVERIFY(store->set_progress(QStringLiteral("mqtt"), {7, 41}));
        QVERIFY(store->set_progress(QStringLiteral("mqtt"), {8, 3}));
        const auto back = open_store(dir.path())->progress(QStringLiteral("mqtt"));
        QVERIFY(back);
        QCOMPARE(back->session, 8);
        QCOMPARE(back->seq, 3);
    }
};

QTEST_GUILESS_MAIN(TestJournalStore)
#include "test_journal_store.moc"

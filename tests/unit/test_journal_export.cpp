/*
 * Checks that exporting a stored journal session writes the same bytes as saving the in-memory
 * caches. The setup puts one batch of rows into the caches and into a journal session, adds an
 * empty session, shuts the writer down and reopens the folder as a store. Each data row then
 * writes two files, one from each source with the same mode and format, and compares them. A last
 * test stops an export through its progress callback. The tests share the store and the session
 * ids that the setup leaves behind.
 */
#include "core/export/export_file.h"
#include "core/journal/journal_export.h"
#include "support/journal_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file.
// Without the marker, an export that created no file would equal an expected empty one.
QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// More rows than one export chunk, with texts that make every encoder work: quotes, commas,
// line feeds, non-ASCII, wide values.
JournalBatch export_rows()
{
    JournalBatch b;
    // The loop gives 20,021 console entries and 6,688 measurements: one entry per n, a measurement
    // for each of the 6,667 multiples of 3, and one more of both for the 21 multiples of 997 from
    // 0 to 19,940.
    for (int n = 0; n < 20000; ++n) {
        b.add_console(
            QStringLiteral("[10:30:%1] RAW \u2192 line %2\nsecond part\n").arg(n % 60).arg(n));
        if (n % 3 == 0)
            b.add_measurement(QStringLiteral("2025-08-15 10:30:00.%1").arg(n % 1000),
                              QString::number(n), QStringLiteral("g"));
        if (n % 997 == 0) {
            b.add_measurement(QString::fromUtf8("\xE6\x97\xA5 \"q\",c"),
                              QString::fromUtf8("\xD9\xA1\xD9\xA2") + QString(20, u'9'),
                              QStringLiteral("k\ng"));
            // This text ends in CR LF while the entries above end in a bare LF and hold another
            // inside, so the log formats meet both kinds of line end in one session.
            b.add_console(QString::fromUtf8("\xF0\x9F\x98\x80 \xC2\xB5g\r\n"));
        }
    }
    return b;
}

} // namespace

class TestJournalExport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, and a failed check here keeps the tests from
    // running, so they may use store_ without checking it.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        rows_ = export_rows();
        // The caches are filled from the batch's own rows in batch order, so any difference
        // between the two files comes from storing or exporting, not from the input.
        for (const JournalMeasurement &m : rows_.measurements())
            records_.append(m.timestamp, m.value, m.unit);
        for (const JournalConsoleEntry &e : rows_.console())
            console_.append(e.text);
        WriterUnderTest w(dir_.filePath(QStringLiteral("journal")));
        QVERIFY(!w.open_error);
        w.writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("p"), {}, false});
        w.writer.append(JournalBatch(rows_));
        w.writer.end_session(true);
        // An empty session too: its tables are a header only.
        w.writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("p"), {}, false});
        w.writer.end_session(true);
        // Sessions are numbered in the order they were begun, so 0 is the full one and 1 the empty
        // one.
        session_ = w.session(0);
        empty_session_ = w.session(1);
        w.writer.shut_down();
        store_ = open_store(dir_.filePath(QStringLiteral("journal")));
        QVERIFY(store_);
    }

    // The export of a stored session must equal saving the caches that session filled, for
    // every format and the file situations that change the header and byte-order mark.
    void a_stored_session_exports_the_bytes_the_caches_would_give_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("existing"); // "none", "empty" or some content
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("empty_session");
        // Four kinds times five situations give 20 rows. "none" leaves the file absent, while ""
        // creates it with no bytes; both situations are tried because either may decide whether a
        // header is written.
        for (const char *kind : {"CSV", "TXT", "log LF", "log CRLF"}) {
            QTest::addRow("%s new file", kind) << kind << "none" << false << false;
            QTest::addRow("%s appended", kind) << kind << "earlier\n" << false << false;
            QTest::addRow("%s appended to an empty file", kind) << kind << "" << false << false;
            QTest::addRow("%s overwritten", kind) << kind << "earlier\n" << true << false;
            QTest::addRow("%s of an empty session", kind) << kind << "none" << true << true;
        }
    }
    void a_stored_session_exports_the_bytes_the_caches_would_give()
    {
        QFETCH(QString, kind);
        QFETCH(QString, existing);
        QFETCH(bool, overwrite);
        QFETCH(bool, empty_session);
        const QString from_memory = dir_.filePath(QStringLiteral("memory.out"));
        const QString from_journal = dir_.filePath(QStringLiteral("journal.out"));
        // Both names are reused by each data row, so the files of the row before are removed first
        // and both then start from the same content.
        for (const QString &path : {from_memory, from_journal}) {
            QFile::remove(path);
            if (existing != u"none")
                write_file(path, existing.toUtf8());
        }
        const SaveMode mode = overwrite ? SaveMode::Overwrite : SaveMode::Append;
        const qint64 id = empty_session ? empty_session_ : session_;
        const MeasurementCache no_records;
        const PackedText no_console;
        const MeasurementCache &records = empty_session ? no_records : records_;
        const PackedText &console = empty_session ? no_console : console_;
        std::optional<QString> memory_error, journal_error;
        if (kind.startsWith(u"log")) {
            // The test is for CRLF because both log names end in LF.
            const LogLineEnds ends = kind.endsWith(u"CRLF") ? LogLineEnds::CrLf : LogLineEnds::Lf;
            memory_error = write_log_file(from_memory, mode, console, ends);
            journal_error = export_session_log(*store_, id, from_journal, mode, ends);
        } else {
            // The kind must be a name the format parser knows, as its result is dereferenced at
            // once.
            const MeasurementFormat format = *measurement_format_from_text(kind);
            memory_error = write_measurement_file(from_memory, mode, format, records);
            journal_error = export_session_measurements(*store_, id, from_journal, mode, format);
        }
        QVERIFY(!memory_error);
        QVERIFY2(!journal_error, qPrintable(journal_error.value_or(QString())));
        const QByteArray expected = read_file(from_memory);
        // Two empty files would also compare equal, so a session with rows must have produced some
        // bytes.
        QVERIFY(expected.size() > 0 || empty_session);
        QCOMPARE(read_file(from_journal), expected);
    }

    void an_export_can_be_stopped_and_says_so()
    {
        const QString path = dir_.filePath(QStringLiteral("stopped.csv"));
        qint64 seen = 0;
        // The callback returns false at its first call, which must end the export with an error
        // text. seen then shows that the call came after some progress.
        const std::optional<QString> error = export_session_measurements(
            *store_, session_, path, SaveMode::Overwrite, MeasurementFormat::Csv, [&](qint64 done) {
                seen = done;
                return false;
            });
        QVERIFY(error && !error->isEmpty());
        QVERIFY(seen > 0);
    }

private:
    // Declared before store_, so it is destroyed after it: the store closes its file before the
    // folder is removed.
    QTemporaryDir dir_;
    JournalBatch rows_;
    MeasurementCache records_;
    PackedText console_;
    std::unique_ptr<JournalStore> store_;
    qint64 session_ = 0;
    qint64 empty_session_ = 0;
};

QTEST_GUILESS_MAIN(TestJournalExport)
#include "test_journal_export.moc"

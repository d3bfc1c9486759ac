/*
 * Pins, byte for byte, what the CSV, TXT and log encoders return and what the file writers leave
 * on disk. The encoder tests compare returned bytes directly; the file tests prepare a file in a
 * temporary folder, save, and read the result back. Where a test has a _data partner, Qt Test
 * calls the partner first to fill a table and then runs the test once per row. The sample records
 * and their expected rows serve both groups, so a change of row layout shows up in both. A writer
 * returns an empty optional on success and the error text otherwise.
 */
#include "core/export/export_encoders.h"
#include "core/export/export_file.h"
#include "support/cache_contents.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Makes the enum known to Qt's metatype system, through which measurement_file_data stores it in a
// column and measurement_file fetches it.
Q_DECLARE_METATYPE(MeasurementFormat)

namespace {

const MeasurementRecord FIRST{"2025-08-15 10:30:00.123", "12.50", "g"};
const MeasurementRecord SECOND{"2025-08-15 10:30:01.456", "-3", "kg"};

// The UTF-8 byte order mark. The encoders' own results do not contain it; it appears in the
// expected bytes of measurement files and is absent from log files.
const QByteArray BOM("\xEF\xBB\xBF");
const QByteArray CSV_HEADER("Timestamp,Value,Unit\r\n");
// The cell's content is ="2025-08-15 10:30:00.123", a formula that makes a spreadsheet keep the
// timestamp as text. Because that content holds quotes, CSV encloses the field and doubles the
// inner ones, which gives one quote, the equals sign and two quotes before the time and three
// quotes after it.
const QByteArray CSV_FIRST("\"=\"\"2025-08-15 10:30:00.123\"\"\",12.50,g\r\n");
const QByteArray CSV_SECOND("\"=\"\"2025-08-15 10:30:01.456\"\"\",-3,kg\r\n");
// The dashes show the column widths: 28 for the timestamp and 15 for the value. The unit comes
// last and is not padded in the rows.
const QByteArray TXT_HEADER("Timestamp                   \tValue          \tUnit\n"
                            "----------------------------\t---------------\t----\n");
// The timestamp is padded on the right, 23 characters plus 5 spaces, and the value on the left, 10
// spaces plus 5 characters. TXT rows end in LF alone, CSV rows in CR LF.
const QByteArray TXT_FIRST("2025-08-15 10:30:00.123     \t          12.50\tg\n");
const QByteArray TXT_SECOND("2025-08-15 10:30:01.456     \t             -3\tkg\n");

} // namespace

class TestExportFormats : public QObject
{
    Q_OBJECT
private slots:
    void csv_rows_data()
    {
        QTest::addColumn<MeasurementRecord>("record");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("plain") << FIRST << CSV_FIRST;
        QTest::newRow("empty unit ends in a comma")
            << MeasurementRecord{"10:30:00.123", "5", ""}
            << QByteArray("\"=\"\"10:30:00.123\"\"\",5,\r\n");
        // A line feed inside a field stays as it is within the quotes; it is not turned into the
        // CR LF that ends the row.
        QTest::newRow("unit with LF is enclosed")
            << MeasurementRecord{"10:30:00.123", "5", "k\ng"}
            << QByteArray("\"=\"\"10:30:00.123\"\"\",5,\"k\ng\"\r\n");
        QTest::newRow("unit with CR is enclosed")
            << MeasurementRecord{"10:30:00.123", "5", "k\rg"}
            << QByteArray("\"=\"\"10:30:00.123\"\"\",5,\"k\rg\"\r\n");
        // The comma in the timestamp needs nothing extra, as that field is already enclosed. The
        // unit x"y is enclosed because of its quote, which is doubled to x""y.
        QTest::newRow("comma and quote are enclosed, quote doubled")
            << MeasurementRecord{"a,b", "5", "x\"y"}
            << QByteArray("\"=\"\"a,b\"\"\",5,\"x\"\"y\"\r\n");
        QTest::newRow("spaces do not enclose")
            << MeasurementRecord{"10:30", "5", " g "} << QByteArray("\"=\"\"10:30\"\"\",5, g \r\n");
        // The value is two Arabic-Indic digits, each two bytes in UTF-8. The unit is a null
        // QString and must give the same bytes as an empty one: nothing between the comma and the
        // CR LF.
        QTest::newRow("non-ASCII as UTF-8")
            << MeasurementRecord{"10:30", QString::fromUtf8("\xD9\xA1\xD9\xA2"), QString()}
            << QByteArray("\"=\"\"10:30\"\"\",\xD9\xA1\xD9\xA2,\r\n");
    }
    void csv_rows()
    {
        QFETCH(MeasurementRecord, record);
        QFETCH(QByteArray, row);
        // The flag asks for the header. Encoding the record both ways shows that the header is
        // merely put in front and leaves the row itself unchanged.
        QCOMPARE(encode_csv(records_of({record}), false), row);
        QCOMPARE(encode_csv(records_of({record}), true), CSV_HEADER + row);
    }

    void txt_lines_data()
    {
        QTest::addColumn<MeasurementRecord>("record");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << FIRST << TXT_FIRST;
        QTest::newRow("empty unit ends in the second tab")
            << MeasurementRecord{"2025-08-15 10:30:00.123", "5", ""}
            << QByteArray("2025-08-15 10:30:00.123     \t              5\t\n");
        // Widths are minimums: 17 characters in a 15-wide column get no padding and lose nothing,
        // so the unit moves two places to the right.
        QTest::newRow("17-character value written whole")
            << MeasurementRecord{"10:30:00.123", "12345678901234.56", "g"}
            << QByteArray("10:30:00.123                \t12345678901234.56\tg\n");
        // These 34 characters exceed the 28 of the column, so the tab follows at once and the
        // value keeps its own padding of 14 spaces.
        QTest::newRow("over-long timestamp written whole")
            << MeasurementRecord{"2025-08-15 10:30:00.123 extra text", "1", "g"}
            << QByteArray("2025-08-15 10:30:00.123 extra text\t              1\tg\n");
        // Two-byte UTF-8 digits: a width counted in bytes would pad too little.
        QTest::newRow("BMP digits count as one each")
            << MeasurementRecord{"10:30", QString::fromUtf8("\xD9\xA1\xD9\xA2.\xD9\xA5"), "g"}
            << QByteArray(
                   "10:30                       \t           \xD9\xA1\xD9\xA2.\xD9\xA5\tg\n");
        // Mathematical bold digits lie outside the BMP: two UTF-16 units, one character.
        QTest::newRow("astral digits count as one each")
            << MeasurementRecord{QString::fromUtf8("\xF0\x9F\x95\x90 10:30"),
                                 QString::fromUtf8("\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90"), "g"}
            << QByteArray("\xF0\x9F\x95\x90 10:30" + QByteArray(21, ' ') +
                          "\t             "
                          "\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90\tg\n");
    }
    void txt_lines()
    {
        QFETCH(MeasurementRecord, record);
        QFETCH(QByteArray, line);
        QCOMPARE(encode_txt(records_of({record}), false), line);
        QCOMPARE(encode_txt(records_of({record}), true), TXT_HEADER + line);
    }

    // Far more bytes than the encoders reserve up front: every row must still come out whole.
    void long_tables_are_the_rows_repeated()
    {
        // The line feed forces the unit to be enclosed. The record has 601 UTF-16 units but takes
        // 1301 bytes in UTF-8 (600 + 400 + 301), so a buffer sized by character count would have
        // to grow.
        const MeasurementRecord wide{QString(300, QChar(0x00B5)), QString(200, QChar(0x0661)),
                                     QString(100, QChar(0x20AC)) + QStringLiteral("\n")};
        MeasurementCache many;
        for (int i = 0; i < 2000; ++i)
            many.push_back(wide);
        // The single rows come from the encoders themselves, so the comparisons below show that
        // long tables repeat them exactly; the size check ties the CSV row to a figure worked out
        // by hand.
        const QByteArray csv_row = encode_csv(records_of({wide}), false);
        const QByteArray txt_row = encode_txt(records_of({wide}), false);
        // "="" timestamp """ , value , " unit LF " CR LF
        QCOMPARE(csv_row.size(), 4 + 600 + 3 + 1 + 400 + 1 + 1 + 300 + 1 + 1 + 2);
        // One row is 1314 bytes, so the 2000 rows make 2,628,000 bytes after the 22-byte header. A
        // row cut or lost when the buffer grows would break the equality.
        QCOMPARE(encode_csv(many, true),
                 QByteArray("Timestamp,Value,Unit\r\n") + csv_row.repeated(2000));
        QCOMPARE(encode_txt(many, false), txt_row.repeated(2000));
        // Each line is 100 two-byte characters plus LF. With LF turned into CR LF that is 202
        // bytes, or 606,000 for the 3000 lines.
        const QStringList lines(3000, QString(100, QChar(0x00B5)) + QStringLiteral("\n"));
        QCOMPARE(encode_log(entries_of(lines), LogLineEnds::CrLf),
                 (QByteArray(100, 'x').replace('x', "\xC2\xB5") + "\r\n").repeated(3000));
    }

    void log_line_ends_data()
    {
        // The enum travels through the table as an int, and log_line_ends casts it back.
        QTest::addColumn<int>("line_ends");
        QTest::addColumn<QByteArray>("bytes");
        // With LF the text is only converted to UTF-8: the arrow becomes three bytes, and both the
        // lone CR and the inner LF stay as they were.
        QTest::newRow("LF elsewhere") << int(LogLineEnds::Lf)
                                      << QByteArray("[10:30:00.123] RAW \xE2\x86\x92 a\n"
                                                    "[10:30:00.200] RAW \xE2\x86\x92 b\rc\n"
                                                    "[10:30:00.300] RAW \xE2\x86\x92 d\ne\n");
        // The conversion works on each LF, not on the end of each entry, so the LF between d and e
        // becomes CR LF too. The lone CR between b and c gains nothing.
        QTest::newRow("CR LF on Windows, inner CR unchanged")
            << int(LogLineEnds::CrLf)
            << QByteArray("[10:30:00.123] RAW \xE2\x86\x92 a\r\n"
                          "[10:30:00.200] RAW \xE2\x86\x92 b\rc\r\n"
                          "[10:30:00.300] RAW \xE2\x86\x92 d\r\ne\r\n");
    }
    void log_line_ends()
    {
        QFETCH(int, line_ends);
        QFETCH(QByteArray, bytes);
        const QStringList entries{QString::fromUtf8("[10:30:00.123] RAW \xE2\x86\x92 a\n"),
                                  QString::fromUtf8("[10:30:00.200] RAW \xE2\x86\x92 b\rc\n"),
                                  QString::fromUtf8("[10:30:00.300] RAW \xE2\x86\x92 d\ne\n")};
        QCOMPARE(encode_log(entries_of(entries), LogLineEnds(line_ends)), bytes);
    }

    void native_log_line_ends_match_the_platform()
    {
#ifdef Q_OS_WIN
        QCOMPARE(native_log_line_ends(), LogLineEnds::CrLf);
#else
        QCOMPARE(native_log_line_ends(), LogLineEnds::Lf);
#endif
    }

    // Matching is case-sensitive, and unknown text gives no format at all. This differs from the
    // save mode, where the odd texts tried below fall back to appending.
    void format_names_are_exact()
    {
        QCOMPARE(measurement_format_from_text(u"CSV"), MeasurementFormat::Csv);
        QCOMPARE(measurement_format_from_text(u"TXT"), MeasurementFormat::Txt);
        QVERIFY(!measurement_format_from_text(u"csv"));
        QVERIFY(!measurement_format_from_text(u"XLS"));
        QVERIFY(!measurement_format_from_text(u""));
    }

    // An absent `before` means the file does not exist when the save starts.
    void measurement_file_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<MeasurementFormat>("format");
        QTest::addColumn<QByteArray>("after");
        const auto csv = MeasurementFormat::Csv;
        const auto txt = MeasurementFormat::Txt;
        const std::optional<QByteArray> missing;
        // What an earlier save of FIRST alone would have left: mark, header and one row. The
        // append rows build on it.
        const QByteArray old_csv = BOM + CSV_HEADER + CSV_FIRST;
        QTest::newRow("overwrite new CSV")
            << missing << "Overwrite" << csv << BOM + CSV_HEADER + CSV_FIRST + CSV_SECOND;
        QTest::newRow("overwrite new TXT")
            << missing << "Overwrite" << txt << BOM + TXT_HEADER + TXT_FIRST + TXT_SECOND;
        QTest::newRow("overwrite existing bytes")
            << std::optional(QByteArray("old\n")) << "Overwrite" << csv
            << BOM + CSV_HEADER + CSV_FIRST + CSV_SECOND;
        // With no file there is nothing to append to, so the new file gets both mark and header.
        // Without this, a first save in append mode would leave a table with no column names.
        QTest::newRow("append new is an overwrite")
            << missing << "Append" << csv << BOM + CSV_HEADER + CSV_FIRST + CSV_SECOND;
        // Appending does not look for duplicates: FIRST is already in the file and is written
        // again, so it ends up there twice.
        QTest::newRow("append to bytes repeats every record")
            << std::optional(old_csv) << "Append" << csv << old_csv + CSV_FIRST + CSV_SECOND;
        // The two additions follow different rules: the header depends on whether the file
        // existed, the mark on whether it held any bytes. An existing file of zero length
        // therefore gets the mark alone.
        QTest::newRow("append to empty gets the mark, no header")
            << std::optional(QByteArray()) << "Append" << txt << BOM + TXT_FIRST + TXT_SECOND;
        QTest::newRow("append TXT to CSV converts nothing")
            << std::optional(old_csv) << "Append" << txt << old_csv + TXT_FIRST + TXT_SECOND;
        // An unrecognised mode must not destroy data, so the old byte survives. As the file is not
        // empty, neither mark nor header is added.
        QTest::newRow("odd mode appends") << std::optional(QByteArray("x")) << "Sometimes" << csv
                                          << QByteArray("x") + CSV_FIRST + CSV_SECOND;
        QTest::newRow("lower-case overwrite appends")
            << std::optional(QByteArray("x")) << "overwrite" << txt
            << QByteArray("x") + TXT_FIRST + TXT_SECOND;
        QTest::newRow("odd mode on a new file")
            << missing << "" << txt << BOM + TXT_HEADER + TXT_FIRST + TXT_SECOND;
    }
    void measurement_file()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QString, mode);
        QFETCH(MeasurementFormat, format);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.dat"));
        // An optional that holds an empty array still creates a file, of zero length, which is a
        // different case from no file at all.
        if (before) {
            // The inner scope closes the file, and so flushes it, before the writer looks at its
            // size and content.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(*before), before->size());
        }
        const std::optional<QString> error = write_measurement_file(
            path, save_mode_from_text(mode), format, records_of({FIRST, SECOND}));
        QCOMPARE(error, std::nullopt);
        QCOMPARE(read_all(path), after);
    }

    // Logs get neither mark nor header, so a missing, an empty and an overwritten file all end up
    // as just the two lines.
    void log_file_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("after");
        const std::optional<QByteArray> missing;
        QTest::newRow("overwrite new, no mark") << missing << "Overwrite" << QByteArray("a\nb\n");
        QTest::newRow("overwrite existing")
            << std::optional(QByteArray("old\n")) << "Overwrite" << QByteArray("a\nb\n");
        QTest::newRow("append new, no mark") << missing << "Append" << QByteArray("a\nb\n");
        QTest::newRow("append to empty, no mark")
            << std::optional(QByteArray()) << "Append" << QByteArray("a\nb\n");
        QTest::newRow("append repeats every line")
            << std::optional(QByteArray("a\nb\n")) << "Append" << QByteArray("a\nb\na\nb\n");
        QTest::newRow("odd mode appends")
            << std::optional(QByteArray("old\n")) << "Sometimes" << QByteArray("old\na\nb\n");
    }
    void log_file()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QString, mode);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.log"));
        if (before) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(*before), before->size());
        }
        // The line end is passed explicitly instead of taken from native_log_line_ends, so the
        // expected bytes are the same on each platform.
        QCOMPARE(write_log_file(path, save_mode_from_text(mode), entries_of({"a\n", "b\n"}),
                                LogLineEnds::Lf),
                 std::nullopt);
        QCOMPARE(read_all(path), after);
    }

    // Each failure must come back with the system's own description, for opening and writing
    // alike; these all fail for root as well.
    void failures_data()
    {
        // "{dir}" is a placeholder, because the temporary folder does not exist until failures()
        // creates it for the row. The error texts are the system's English wordings and are
        // compared literally.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        // Root ignores folder permissions; the other rows fail for everybody.
        QTest::newRow("read-only folder") << "{dir}/read-only/out.csv"
                                          << "Permission denied";
        QTest::newRow("missing folder") << "{dir}/no/such/folder/out.csv"
                                        << "No such file or directory";
        QTest::newRow("path is a folder") << "{dir}"
                                          << "Is a directory";
        // "file" is the plain file that failures() creates, here used as if it were a folder.
        QTest::newRow("parent is a file") << "{dir}/file/out.csv"
                                          << "Not a directory";
        // This device can be opened, but writing to it fails for lack of space, so the row covers
        // an error that appears after a successful open.
        QTest::newRow("disk full") << "/dev/full"
                                   << "No space left on device";
        // Others are already refused at the open. Root gets past the file's permissions and fails
        // at the write instead, hence the two texts for one path.
        if (geteuid() == 0)
            QTest::newRow("write refused by the kernel") << "/proc/version"
                                                         << "Input/output error";
        else
            QTest::newRow("write refused by the kernel") << "/proc/version"
                                                         << "Permission denied";
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        // The test looks at the path before the placeholder is replaced, so the name of the
        // temporary folder cannot trigger the skip. QSKIP ends this row alone.
        if (path.contains(QStringLiteral("read-only")) && geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("read-only")));
        // Without the write bit no file can be created inside, while the execute bit still allows
        // names to be looked up. The folder stays empty, so the temporary folder can still be
        // removed at the end.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("read-only")),
                                      QFile::ReadOwner | QFile::ExeOwner));
        path.replace(QStringLiteral("{dir}"), dir.path());
        // Both modes and both writers must report the same text, whichever step fails. None of the
        // attempts may change the setup, as the next one relies on it.
        for (const SaveMode mode : {SaveMode::Overwrite, SaveMode::Append}) {
            QCOMPARE(
                write_measurement_file(path, mode, MeasurementFormat::Csv, records_of({FIRST})),
                error);
            QCOMPARE(write_log_file(path, mode, entries_of({"a\n"}), LogLineEnds::Lf), error);
        }
    }
};

// Generates a main() around QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestExportFormats)
#include "test_export_formats.moc"

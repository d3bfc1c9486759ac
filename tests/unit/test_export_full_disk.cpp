/*
 * Checks that a save which fails part-way leaves the folder as it was, and that an overwrite
 * respects the permissions of the file it meets. A lowered file size limit plays the part of the
 * full disk, so no real disk has to be filled. The helpers build content far larger than the
 * limit, and save() passes it to the chosen writer. Each test works in its own temporary folder
 * and compares the returned error, the bytes on disk and, for the full-disk cases, the folder's
 * listing.
 */
#include "core/export/export_file.h"
#include "support/cache_contents.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// 45 bytes in all: 3 for the mark, 22 for the header and 20 for the row. The limit used below is
// counted from this size.
const QByteArray OLD_CONTENT("\xEF\xBB\xBFTimestamp,Value,Unit\r\n\"=\"\"earlier\"\"\",1,g\r\n");

// Enough records that the new content runs well past the limit.
MeasurementCache many_records()
{
    MeasurementCache cache;
    // The index is padded to three digits, so 7 gives .007. A CSV row takes 36 to 38 bytes, about
    // 7,490 for the 200 rows, against limits of 100 and 145.
    for (int i = 0; i < 200; ++i)
        cache.push_back({QStringLiteral("2025-08-15 10:30:00.%1").arg(i, 3, 10, QLatin1Char('0')),
                         QString::number(i), QStringLiteral("g")});
    return cache;
}

PackedText many_lines()
{
    PackedText log;
    // One arg() call fills both %1 marks with the same number. Each line is 32 bytes in UTF-8, as
    // the arrow takes three, so the log comes to 6,400 bytes.
    for (int i = 0; i < 200; ++i)
        log.append(
            QStringLiteral("[10:30:00.%1] RAW \u2192 +  %1 g\n").arg(i, 3, 10, QLatin1Char('0')));
    return log;
}

// Any name other than "csv" or "txt" selects the log writer. The writer's result is passed on
// unchanged, empty on success.
std::optional<QString> save(const QString &writer, const QString &path, SaveMode mode)
{
    if (writer == "csv")
        return write_measurement_file(path, mode, MeasurementFormat::Csv, many_records());
    if (writer == "txt")
        return write_measurement_file(path, mode, MeasurementFormat::Txt, many_records());
    return write_log_file(path, mode, many_lines(), LogLineEnds::Lf);
}

} // namespace

class TestExportFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void full_disk_leaves_the_earlier_file_whole_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("mode");
        // Three writers times two modes give six rows. The mode is stored as an int and cast back
        // in the test.
        for (const char *writer : {"csv", "txt", "log"}) {
            QTest::addRow("%s overwrite", writer) << writer << int(SaveMode::Overwrite);
            QTest::addRow("%s append", writer) << writer << int(SaveMode::Append);
        }
    }
    void full_disk_leaves_the_earlier_file_whole()
    {
        QFETCH(QString, writer);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run1.csv"));
        QVERIFY(write_all(path, OLD_CONTENT));
        // Declared outside the block so that the result outlives the limit, which is in place for
        // the save alone.
        std::optional<QString> error;
        {
            // The disk fills up part-way through the new content.
            const FileSizeLimit limit(OLD_CONTENT.size() + 100);
            // The limit is 45 + 100 = 145 bytes. An append has room for 100 more bytes and an
            // overwrite for 145, so in both modes some new content would fit before the failure.
            error = save(writer, path, SaveMode(mode));
        }
        // EFBIG is the POSIX error for a write beyond the process's file size limit. Its text is
        // taken from strerror, so the comparison follows the system's wording.
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
        // In append mode this also means that no partial new rows may remain behind the old ones.
        QCOMPARE(read_all(path), OLD_CONTENT);
        // No temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run1.csv"});
    }

    void full_disk_on_a_new_file_leaves_none_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("overwrite") << int(SaveMode::Overwrite);
        QTest::newRow("append") << int(SaveMode::Append);
    }
    void full_disk_on_a_new_file_leaves_none()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.csv"));
        std::optional<QString> error;
        {
            // The mark, the header and the first two rows take 25 + 72 = 97 bytes and would fit,
            // so the failure comes after useful-looking data and not at the first byte.
            const FileSizeLimit limit(100);
            error = save(QStringLiteral("csv"), path, SaveMode(mode));
        }
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
        // A later append then starts a new file with its header, as if this save never was.
        QVERIFY(!QFile::exists(path));
        // Hidden files are listed as well, since entryList would otherwise pass over a leftover
        // whose name starts with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void overwrite_keeps_the_permissions_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::newRow("owner only") << int(QFile::ReadOwner | QFile::WriteOwner);
        QTest::newRow("group reads")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QTest::newRow("everybody reads and the group writes")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                   QFile::ReadOther);
    }
    void overwrite_keeps_the_permissions()
    {
        QFETCH(int, permissions);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run1.log"));
        QVERIFY(write_all(path, OLD_CONTENT));
        const auto wanted = QFile::Permissions(permissions);
        // Set explicitly, so the starting point does not depend on the umask. A writer that puts a
        // new file in place of the old one has to carry these bits over.
        QVERIFY(QFile::setPermissions(path, wanted));
        QCOMPARE(write_log_file(path, SaveMode::Overwrite, entries_of({"a\n"}), LogLineEnds::Lf),
                 std::nullopt);
        QCOMPARE(read_all(path), QByteArray("a\n"));
        // On Unix, permissions() also reports the rights of the current user in separate bits,
        // which "wanted" does not contain. The mask leaves owner, group and others for the
        // comparison.
        const auto kinds = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(path) & kinds, wanted);
    }

    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file. The save must therefore honour the file's own read-only state and report EACCES.
    void read_only_file_is_refused_not_replaced()
    {
        if (geteuid() == 0)
            QSKIP("root may write into a read-only file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run1.csv"));
        QVERIFY(write_all(path, OLD_CONTENT));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        QCOMPARE(save(QStringLiteral("csv"), path, SaveMode::Overwrite),
                 QString::fromLocal8Bit(std::strerror(EACCES)));
        QCOMPARE(read_all(path), OLD_CONTENT);
    }
};

QTEST_GUILESS_MAIN(TestExportFullDisk)
#include "test_export_full_disk.moc"

/*
 * Checks how export paths are split and given a new extension, which paths count as the other kind
 * of export, and how a default file name is built from a time. The table-driven tests get their
 * rows from the slot of the same name ending in _data, which Qt Test runs first. Paths are handled
 * as text and the tests create no files. The path style is an argument, so the Windows rules are
 * checked on whatever system runs the tests.
 */
#include "core/export/save_path.h"

#include <QTest>

Q_DECLARE_METATYPE(PathStyle)

class TestSavePath : public QObject
{
    Q_OBJECT
private slots:
    void replace_extension_data()
    {
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const auto posix = PathStyle::Posix;
        const auto windows = PathStyle::Windows;
        QTest::newRow("other extension") << posix << "C:/data/run1.log"
                                         << "C:/data/run1.csv";
        QTest::newRow("no extension") << posix << "C:/data/run1"
                                      << "C:/data/run1.csv";
        // The lone dot counts as an empty extension and is replaced with it; otherwise the result
        // would be run1..csv.
        QTest::newRow("trailing dot") << posix << "C:/data/run1."
                                      << "C:/data/run1.csv";
        QTest::newRow("only the last extension") << posix << "C:/data/a.tar.gz"
                                                 << "C:/data/a.tar.csv";
        QTest::newRow("dot in a folder name") << posix << "C:/data/run.1/out"
                                              << "C:/data/run.1/out.csv";
        QTest::newRow("leading dot is no extension") << posix << "C:/data/.hidden"
                                                     << "C:/data/.hidden.csv";
        QTest::newRow("upper-case extension") << posix << "C:/data/RUN1.CSV"
                                              << "C:/data/RUN1.csv";
        // Leading dots belong to the name, so ".." has no extension and ".csv" is added after both
        // dots.
        QTest::newRow("dots only") << posix << "C:/data/.."
                                   << "C:/data/...csv";
        // Only the dots at the start are exempt: the one before "log" follows other characters and
        // still begins an extension.
        QTest::newRow("leading dots, then an extension") << posix << "/data/..run.log"
                                                         << "/data/..run.csv";
        QTest::newRow("bare name") << posix << "run1.txt"
                                   << "run1.csv";
        QTest::newRow("backslash separates on Windows") << windows << "C:\\data\\run.1\\out"
                                                        << "C:\\data\\run.1\\out.csv";
        // With no slash in it, the whole text is one file name. Its last dot is the one in
        // "run.1", so "1\out" is the extension that gets replaced.
        QTest::newRow("backslash is a plain character elsewhere") << posix << "C:\\data\\run.1\\out"
                                                                  << "C:\\data\\run.csv";
        QTest::newRow("hidden file behind a backslash on Windows") << windows << "C:\\data\\.hidden"
                                                                   << "C:\\data\\.hidden.csv";
        QTest::newRow("slash after a backslash on Windows") << windows << "C:\\data.d/run1.log"
                                                            << "C:\\data.d/run1.csv";
        // Whichever separator comes last starts the file name. Looking only for the slash would
        // take "d\run1" as the extension and give C:/data.csv.
        QTest::newRow("backslash after a slash on Windows") << windows << "C:/data.d\\run1"
                                                            << "C:/data.d\\run1.csv";
    }
    void replace_extension()
    {
        QFETCH(PathStyle, style);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The leading :: is needed, since inside the class the plain name finds this test slot,
        // which hides the global function. The new extension is passed without its dot.
        QCOMPARE(::replace_extension(path, u"csv", style), expected);
    }

    // The extension comes back with its dot, so stem and extension joined give the path again,
    // unlike the dotless extension that replace_extension takes.
    void split_keeps_the_extension()
    {
        const SplitPath split = split_extension(u"C:/data/a.tar.gz", PathStyle::Posix);
        QCOMPARE(split.stem, QStringLiteral("C:/data/a.tar"));
        QCOMPARE(split.extension, QStringLiteral(".gz"));
        QCOMPARE(split_extension(u"C:/data/.hidden", PathStyle::Posix).extension, QString());
    }

    void default_name_data()
    {
        QTest::addColumn<LocalDateTime>("now");
        QTest::addColumn<QString>("name");
        QTest::newRow("morning") << LocalDateTime{2025, 8, 15, 10, 30, 0, 123456}
                                 << "Ardvane_Log_2025-08-15_10-30-00";
        // Microseconds are cut off. Rounding up here would carry through every field and name the
        // file 2026-01-01_00-00-00.
        QTest::newRow("last microsecond is not rounded up")
            << LocalDateTime{2025, 12, 31, 23, 59, 59, 999999} << "Ardvane_Log_2025-12-31_23-59-59";
        QTest::newRow("small numbers padded")
            << LocalDateTime{987, 1, 2, 3, 4, 5, 0} << "Ardvane_Log_0987-01-02_03-04-05";
    }
    // Which paths a cancelled save dialog must not fall back to: the other tab's kind of file.
    void names_other_export_data()
    {
        QTest::addColumn<int>("saving");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("other");
        // The kind travels through the table as an int and is cast back in the test, so ExportKind
        // needs no metatype declaration.
        const int log = int(ExportKind::Log), measurements = int(ExportKind::Measurements);
        QTest::newRow("log over a CSV") << log << "/data/run1.csv" << true;
        QTest::newRow("log over a TXT") << log << "/data/run1.txt" << true;
        QTest::newRow("log over an upper-case CSV") << log << "/data/RUN1.CSV" << true;
        QTest::newRow("log over a log") << log << "/data/run1.log" << false;
        QTest::newRow("log without extension") << log << "/data/run1" << false;
        // The leading dot makes ".csv" the whole name, as in the splitting tests, so no extension
        // is left to compare.
        QTest::newRow("log over a hidden .csv (no extension)") << log << "/data/.csv" << false;
        QTest::newRow("log over a .csv folder's file") << log << "/data/x.csv/run1" << false;
        // An extension belonging to neither kind is not refused; only one of the other kind is.
        QTest::newRow("log over another extension") << log << "/data/run1.dat" << false;
        QTest::newRow("measurements over a log") << measurements << "/data/run1.log" << true;
        QTest::newRow("measurements over a Log") << measurements << "/data/run1.Log" << true;
        QTest::newRow("measurements over a CSV") << measurements << "/data/run1.csv" << false;
        QTest::newRow("measurements over a TXT") << measurements << "/data/run1.txt" << false;
        // Only the last extension decides, so the ".log" inside the stem does not matter.
        QTest::newRow("measurements over a .log.csv") << measurements << "/data/a.log.csv" << false;
    }
    void names_other_export()
    {
        QFETCH(int, saving);
        QFETCH(QString, path);
        QFETCH(bool, other);
        QCOMPARE(::names_other_export(path, ExportKind(saving), PathStyle::Posix), other);
    }

    void default_name()
    {
        QFETCH(LocalDateTime, now);
        QFETCH(QString, name);
        QCOMPARE(default_export_name(now), name);
    }
};

QTEST_GUILESS_MAIN(TestSavePath)
#include "test_save_path.moc"

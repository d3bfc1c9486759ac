/*
 * Checks how a clock reading becomes text, both as a record's timestamp in a format chosen by its
 * label and as the stamp of a console line. Readings carry microseconds while the texts show three
 * digits, so many rows sit just below a boundary where rounding would give another result than
 * cutting.
 */
#include "core/text/line_texts.h"
#include "core/text/time_formats.h"
#include "core/util/local_time.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Needed for a LocalDateTime to be a test data column and to be fetched again; the macro belongs
// at global scope.
Q_DECLARE_METATYPE(LocalDateTime)

class TestTimeFormats : public QObject
{
    Q_OBJECT
private slots:
    void timestamps_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<LocalDateTime>("reading");
        QTest::addColumn<QString>("expected");
        // 4321 microseconds are 4 whole milliseconds, padded to .004.
        const LocalDateTime morning{2025, 8, 15, 9, 5, 7, 4321};
        QTest::newRow("iso") << 0 << morning << u"2025-08-15 09:05:07.004"_s;
        QTest::newRow("us") << 1 << morning << u"08/15/2025 09:05:07.004"_s;
        QTest::newRow("european") << 2 << morning << u"15.08.2025 09:05:07.004"_s;
        QTest::newRow("date only") << 3 << morning << u"2025-08-15"_s;
        QTest::newRow("time only") << 4 << morning << u"09:05:07.004"_s;
        // Rounding would make 1000 milliseconds and carry into second 08.
        QTest::newRow("999999 stays in its second")
            << 0 << LocalDateTime{2025, 8, 15, 9, 5, 7, 999999} << u"2025-08-15 09:05:07.999"_s;
        // Here a carry would run through to the first of January of the next year.
        QTest::newRow("last instant stays in its day")
            << 0 << LocalDateTime{2025, 12, 31, 23, 59, 59, 999999} << u"2025-12-31 23:59:59.999"_s;
        QTest::newRow("date only at the last instant")
            << 3 << LocalDateTime{2025, 12, 31, 23, 59, 59, 999999} << u"2025-12-31"_s;
        QTest::newRow("under a millisecond")
            << 4 << LocalDateTime{2025, 1, 1, 0, 0, 0, 999} << u"00:00:00.000"_s;
    }
    void timestamps()
    {
        QFETCH(int, row);
        QFETCH(LocalDateTime, reading);
        QFETCH(QString, expected);
        const auto options = build_time_format_options();
        // The row number only picks an option; the format itself is looked up by the label's text.
        QCOMPARE(compose_timestamp(options, options.at(size_t(row)).label, reading), expected);
    }

    // A label from a hand-edited settings file stamps with the default (first) format, even
    // when it mentions "Date Only" in some other way.
    void unknown_label_uses_the_first_format()
    {
        const auto options = build_time_format_options();
        const LocalDateTime reading{2025, 8, 15, 9, 5, 7, 4321};
        // The last two labels show that matching is exact: neither a part of a label nor its
        // lower-case form selects the date-only format.
        for (const QString &label :
             {u"Unix seconds"_s, QString(), u"Date Only"_s, options[3].label.toLower()}) {
            QCOMPARE(compose_timestamp(options, label, reading), u"2025-08-15 09:05:07.004"_s);
        }
    }

    void console_time_is_cut_data()
    {
        QTest::addColumn<LocalDateTime>("reading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // 123999 would round to .124, so .123 proves the cut.
        QTest::newRow("worked example")
            << LocalDateTime{2025, 8, 15, 10, 30, 0, 123999} << u"+  12.50 g"_s
            << u"[10:30:00.123] RAW \u2192 +  12.50 g\n"_s;
        QTest::newRow("end of day") << LocalDateTime{2025, 8, 15, 23, 59, 59, 999999} << u"x"_s
                                    << u"[23:59:59.999] RAW \u2192 x\n"_s;
        QTest::newRow("leading zeros") << LocalDateTime{2025, 8, 15, 9, 5, 7, 45000} << u"x"_s
                                       << u"[09:05:07.045] RAW \u2192 x\n"_s;
        // The line feed inside the message stays, and the line's own is still added at the end.
        QTest::newRow("line feed kept") << LocalDateTime{2025, 8, 15, 9, 5, 7, 0} << u"ab\ncd"_s
                                        << u"[09:05:07.000] RAW \u2192 ab\ncd\n"_s;
    }
    void console_time_is_cut()
    {
        QFETCH(LocalDateTime, reading);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(console_line(reading, message), expected);
    }
};

QTEST_GUILESS_MAIN(TestTimeFormats)
#include "test_time_formats.moc"

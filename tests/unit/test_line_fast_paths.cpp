/*
 * Checks two kinds of shortcut against a slow but plain way of getting the same answer. For
 * measurement lines, one helper runs the three patterns directly, the other calls the extraction
 * function with the same patterns, and both results are flattened to "value|unit" or "none" so
 * they compare as strings. For timestamps, a fixed series of calls is compared with text put
 * together afresh for each reading. The order of those calls matters, because a remembered second
 * can only go wrong after an earlier call.
 */
#include "core/text/line_patterns.h"
#include "core/text/measurement_extraction.h"
#include "core/text/time_formats.h"
#include "core/util/local_time.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression &weight()
{
    static const QRegularExpression re = make_weight_pattern();
    return re;
}
const QRegularExpression &date()
{
    static const QRegularExpression re = make_date_pattern();
    return re;
}
const QRegularExpression &separator()
{
    static const QRegularExpression re = make_separator_pattern();
    return re;
}

// The three patterns applied without any shortcut: what the handler must always agree with.
QString by_engine(const QString &line)
{
    if (date().match(line).hasMatch() || separator().match(line).hasMatch())
        return u"none"_s;
    const QRegularExpressionMatch m = weight().match(line);
    if (!m.hasMatch())
        return u"none"_s;
    // A minus is kept and another sign is dropped, so "-5 g" gives "-5|g". The unit is stripped
    // here because the third group can still carry blanks.
    const QString value = (m.captured(1) == u"-"_s ? u"-"_s : QString()) + m.captured(2);
    return value + u'|' + strip_whitespace(m.captured(3));
}

QString extracted(const QString &line)
{
    const auto found = extract_measurement(line, weight(), date(), separator());
    return found ? found->value + u'|' + found->unit : u"none"_s;
}

} // namespace

Q_DECLARE_METATYPE(LocalDateTime)

// The handler skips the pattern engine where a line cannot match; these lines sit at the edges
// of those shortcuts, and every outcome must be the engine's own.
class TestLineFastPaths : public QObject
{
    Q_OBJECT
private slots:
    void shortcuts_agree_with_the_engine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // This digit takes two UTF-16 units, so a test of single QChars for being a digit would
        // miss it.
        QTest::newRow("digit outside the BMP") << u"\U0001D7D9 g"_s << u"\U0001D7D9|g"_s;
        QTest::newRow("fullwidth date header")
            << u"\uFF12\uFF15-\uFF10\uFF18-\uFF11\uFF15 10:30:00 5 g"_s << u"none"_s;
        QTest::newRow("arabic-indic digits") << u"\u0661\u0662 kg"_s << u"\u0661\u0662|kg"_s;
        QTest::newRow("date header") << u"25-08-15 10:30:00 5 g"_s << u"none"_s;
        QTest::newRow("separator") << u"-----"_s << u"none"_s;
        QTest::newRow("minus, no separator") << u"-5 g"_s << u"-5|g"_s;
        QTest::newRow("no digit at all") << u"Scale ready"_s << u"none"_s;
        QTest::newRow("non-ASCII, no digit") << u"\u00B0C g"_s << u"none"_s;
        QTest::newRow("digit late in the line") << u"Battery low 7 V"_s << u"7|V"_s;
    }
    void shortcuts_agree_with_the_engine()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(extracted(line), by_engine(line));
        // The fixed text is needed as well: if a pattern itself changed, both helpers would change
        // together and still agree.
        QCOMPARE(extracted(line), expected);
    }

    // The text of a second is reused between readings; formats and seconds that change between
    // calls must never get the previous one's text.
    void timestamps_follow_every_reading()
    {
        const auto options = build_time_format_options();
        const LocalDateTime t{2025, 8, 15, 23, 59, 59, 123456};
        LocalDateTime next_day = t;
        next_day.day = 16;
        LocalDateTime next_second = t;
        next_second.second = 58;
        next_second.microsecond = 999999;
        // Row and reading change separately: a repeat, a new format in the same second, a new day
        // at the same time of day, a new second, then back to the first.
        const std::pair<int, LocalDateTime> calls[] = {
            {0, t},           {0, t},           {1, t},        {3, t}, {0, next_day},
            {0, next_second}, {4, next_second}, {3, next_day}, {0, t}};
        for (const auto &[row, reading] : calls) {
            const TimeFormatOption &option = options.at(size_t(row));
            QString expected = format_local_time(reading, option.code);
            // Row 3 has no fraction. The others cut microseconds down to milliseconds without
            // rounding, so 123456 gives ".123" and 999999 gives ".999".
            if (row != 3)
                expected +=
                    u'.' + QString::number(reading.microsecond / 1000).rightJustified(3, u'0');
            QCOMPARE(compose_timestamp(options, option.label, reading), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestLineFastPaths)
#include "test_line_fast_paths.moc"

/*
 * Checks how a measurement is picked out of a text line: which characters count as white space,
 * what stripping removes, and which value and unit the patterns find. A line passes through the
 * weight, date and separator patterns together, and the result is flattened to one string so that
 * tables of cases can state it. The white space rule exists twice, as a predicate for stripping
 * and as a character class for the patterns, and the tests hold the two together.
 */
#include "core/text/line_patterns.h"
#include "core/text/measurement_extraction.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "none" for no measurement, otherwise "value|unit".
QString extracted(const QString &line)
{
    // The patterns are built on the first call and shared by all later ones, which spares
    // compiling them again for each table row.
    static const QRegularExpression weight = make_weight_pattern();
    static const QRegularExpression date = make_date_pattern();
    static const QRegularExpression separator = make_separator_pattern();
    const auto found = extract_measurement(line, weight, date, separator);
    // The bar is kept when the unit is empty, so "5|" means a number without a unit and differs
    // from "none".
    return found ? found->value + u'|' + found->unit : u"none"_s;
}

} // namespace

class TestLineExtraction : public QObject
{
    Q_OBJECT
private slots:
    void whitespace_set_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("white");
        // The 18 codes include both ends of the runs 0x1C to 0x1F and 0x2000 to 0x200A. Filling
        // those runs adds 2 and 9 characters, which gives the 29 that the test over the whole
        // plane expects.
        const std::pair<const char *, int> white[] = {
            {"tab", 0x09},          {"line feed", 0x0A},
            {"vertical tab", 0x0B}, {"form feed", 0x0C},
            {"CR", 0x0D},           {"1C", 0x1C},
            {"1F", 0x1F},           {"blank", 0x20},
            {"NEL", 0x85},          {"no-break", 0xA0},
            {"ogham", 0x1680},      {"en quad", 0x2000},
            {"hair", 0x200A},       {"line sep", 0x2028},
            {"para sep", 0x2029},   {"narrow nbsp", 0x202F},
            {"math sp", 0x205F},    {"ideographic", 0x3000}};
        // Close neighbours of the set, such as 0x08, 0x0E, 0x1B and 0x200B, catch a range that is
        // one too wide; the others are invisible characters that are easily taken for blanks.
        const std::pair<const char *, int> other[] = {{"NUL", 0x00},
                                                      {"08", 0x08},
                                                      {"0E", 0x0E},
                                                      {"1B", 0x1B},
                                                      {"zero width", 0x200B},
                                                      {"BOM", 0xFEFF},
                                                      {"mongolian vs", 0x180E},
                                                      {"word joiner", 0x2060},
                                                      {"soft hyphen", 0xAD}};
        for (const auto &[name, code] : white)
            QTest::newRow(name) << code << true;
        for (const auto &[name, code] : other)
            QTest::newRow(name) << code << false;
    }
    void whitespace_set()
    {
        QFETCH(int, code);
        QFETCH(bool, white);
        const QChar c{char16_t(code)};
        QCOMPARE(is_line_whitespace(c), white);
        // The same character also stands at both ends, so the blank inside must survive. If it is
        // not white space, the text has to come back unchanged.
        const QString padded = c + u"5 g"_s + c;
        QCOMPARE(strip_whitespace(padded), white ? u"5 g"_s : padded);
        // The patterns' \s is the same set: white space between number and unit is no unit.
        QCOMPARE(extracted(u"5"_s + c + u"%"_s), white ? u"5|"_s : u"none"_s);
    }

    // The class body the patterns use and the predicate the stripping uses agree on every
    // character of the basic plane, and the set holds exactly 29 characters.
    void whitespace_class_matches_predicate()
    {
        // The \z ties the match to the very end of the text, whereas $ would also accept a place
        // before a final line feed.
        const QRegularExpression one(u"^["_s + whitespace_class_body() + u"]\\z"_s);
        int members = 0;
        for (int u = 0; u <= 0xFFFF; ++u) {
            // Surrogates are not characters on their own, and a lone one is not valid UTF-16 for
            // the pattern to match.
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            const QChar c{char16_t(u)};
            const bool in_class = one.match(QString(c)).hasMatch();
            QVERIFY2(in_class == is_line_whitespace(c), qPrintable(QString::number(u, 16)));
            members += in_class;
        }
        QCOMPARE(members, 29);
    }

    void strip_keeps_inner_text()
    {
        QCOMPARE(strip_whitespace(u" \t12.5  kg \r\n"_s), u"12.5  kg"_s);
        // Text made of white space alone becomes empty. QString compares null and empty as equal,
        // so either form passes.
        QCOMPARE(strip_whitespace(u"\u3000\u3000"_s), QString());
        QCOMPARE(strip_whitespace(QString()), QString());
        QCOMPARE(strip_whitespace(u"ab\ncd"_s), u"ab\ncd"_s);
    }

    // Beyond the handler's table: digits of every plane, letters without case folding, and
    // the ends of the anchored patterns.
    void extraction_edges_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // The value keeps the digits as they were written; nothing converts them to ASCII.
        QTest::newRow("arabic-indic digits")
            << u"\u0661\u0662.\u0665 kg"_s << u"\u0661\u0662.\u0665|kg"_s;
        // Each of these digits takes two UTF-16 code units, so a pattern that worked on single
        // units would miss them.
        QTest::newRow("plane 1 bold digits")
            << u"\U0001D7CF\U0001D7D0 g"_s << u"\U0001D7CF\U0001D7D0|g"_s;
        QTest::newRow("superscript is no digit") << u"\u00b2 g"_s << u"none"_s;
        // Case-insensitive Unicode matching would treat this sign as the letter k; the expected
        // result keeps the number and leaves the unit empty.
        QTest::newRow("kelvin sign is no letter") << u"12 \u212a"_s << u"12|"_s;
        QTest::newRow("accented letter ends unit") << u"12 kg\u00e9x"_s << u"12|kg"_s;
        QTest::newRow("diamond before sign") << u"\u25c6-3 lb"_s << u"-3|lb"_s;
        QTest::newRow("plus then blank then minus") << u"+ -4 g"_s << u"-4|g"_s;
        QTest::newRow("date with tab") << u"25-08-15\t10:30:00 5 g"_s << u"none"_s;
        QTest::newRow("date in arabic digits") << u"\u0662\u0665-08-15 10:30:00 5 g"_s << u"none"_s;
        // Without a time the line is not taken for a dated one and is searched as usual. 25 and
        // -08 are followed by a dash, so the first number with white space after it is -15, and
        // the 5 that follows is no unit.
        QTest::newRow("date needs time") << u"25-08-15 5 g"_s << u"-15|"_s;
        // The line feed keeps the dashes from counting as a separator line, and the last dash then
        // becomes the sign of the 5 across the break.
        QTest::newRow("dashes then line feed and number") << u"---\n5 g"_s << u"-5|g"_s;
        QTest::newRow("line feed inside the unit") << u"5 kg\nnet"_s << u"5|kg\nnet"_s;
    }
    // $ of the separator is the end of the text, never a line break before it; ^ is only the
    // start of the text.
    void anchors_ignore_line_breaks()
    {
        const QRegularExpression separator = make_separator_pattern();
        QVERIFY(separator.match(u"---"_s).hasMatch());
        // This is what lets the "---\n5 g" case through to the number search: dashes followed by
        // anything, even a lone line feed, are not a separator.
        QVERIFY(!separator.match(u"---\n"_s).hasMatch());
        QVERIFY(!separator.match(u"x\n---"_s).hasMatch());
        QVERIFY(!make_date_pattern().match(u"x\n25-08-15 10:30:00"_s).hasMatch());
    }

    void extraction_edges()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(extracted(line), expected);
    }
};

QTEST_GUILESS_MAIN(TestLineExtraction)
#include "test_line_extraction.moc"

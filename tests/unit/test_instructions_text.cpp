/*
 * Checks the layout and structure of the help text: its frame, indents, headings, bullet order and
 * sentence endings. Each test splits the text into lines afresh and works on line positions, so an
 * added or removed blank line can matter as much as changed words. The tests share the two indents
 * and the line helpers but no changing state.
 */
#include "gui/dialogs/instructions_text.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Eight blanks indent the ordinary lines and ten the sub-bullets; indents() accepts no other
// depth.
const QString eight = QStringLiteral("        ");
const QString ten = QStringLiteral("          ");

QStringList instruction_lines()
{
    // split keeps empty parts, so blank lines count and neighbours in the list are neighbours in
    // the text.
    return instructions_text().split(QLatin1Char('\n'));
}

int leading_blanks(const QString &line)
{
    int n = 0;
    // Counts spaces alone, not tabs. The size check comes first, so a line made up entirely of
    // blanks ends the loop without reading past its end.
    while (n < line.size() && line.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

} // namespace

class TestInstructionsText : public QObject
{
    Q_OBJECT
private slots:
    void frame_lines()
    {
        const QStringList lines = instruction_lines();
        // Must come before the at() calls, which require a valid index.
        QVERIFY(lines.size() > 36);
        QCOMPARE(lines.first(), QString());
        QCOMPARE(lines.at(1), eight + QStringLiteral("Doduzud EV232 Erid Irider Instructions"));
        QCOMPARE(lines.at(2), QString());
        QCOMPARE(lines.at(3),
                 eight + QStringLiteral("This application is a universal tool for logging and "
                                        "debugging data from any standard RS232 serial device."));
        // The text ends with a line feed followed by eight blanks. The loops that check the other
        // lines stop before this one.
        QCOMPARE(lines.last(), eight);
    }

    void indents()
    {
        const QStringList lines = instruction_lines();
        int sub_bullets = 0;
        // The last line is left out because its trailing blanks would fail the check below.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.isEmpty())
                continue;
            const int blanks = leading_blanks(line);
            QVERIFY2(blanks == 8 || blanks == 10, qPrintable(line));
            QVERIFY2(!line.endsWith(QLatin1Char(' ')), qPrintable(line));
            if (blanks == 10) {
                ++sub_bullets;
                QVERIFY2(line.mid(10).startsWith(QStringLiteral("- ")), qPrintable(line));
                QVERIFY2(
                    lines.at(i - 1).startsWith(eight + QStringLiteral("- Debug Console Tab: ")) ||
                        lines.at(i - 1).startsWith(ten),
                    qPrintable(line));
            }
        }
        QCOMPARE(sub_bullets, 2);
    }

    void headings_data()
    {
        QTest::addColumn<QString>("heading");
        // The number of dashes is written out because it is not the heading's length: "1.
        // Connection Parameters" has 24 characters and 26 dashes, "4. Data Export" has 14 and 17.
        QTest::addColumn<int>("dashes");
        QTest::newRow("connection") << "1. Connection Parameters" << 26;
        QTest::newRow("controls") << "2. Main Controls" << 17;
        QTest::newRow("tabs") << "3. Display Tabs" << 17;
        QTest::newRow("export") << "4. Data Export" << 17;
    }
    void headings()
    {
        QFETCH(QString, heading);
        QFETCH(int, dashes);
        const QStringList lines = instruction_lines();
        const qsizetype at = lines.indexOf(eight + heading);
        // indexOf matches whole lines and gives -1 when the heading is missing. Asking for more
        // than 0 covers that case and also keeps at - 1 valid.
        QVERIFY(at > 0);
        QCOMPARE(lines.at(at - 1), QString());
        QCOMPARE(lines.at(at + 1), eight + QString(dashes, QLatin1Char('-')));
        QVERIFY(!lines.at(at + 2).isEmpty());
    }

    void bullets_in_order()
    {
        const QStringList labels{QStringLiteral("COM Port"),
                                 QStringLiteral("Baud Rate"),
                                 QStringLiteral("Data Bits, Stop Bits, Parity"),
                                 QStringLiteral("Encoding"),
                                 QStringLiteral("Connect / Disconnect"),
                                 QStringLiteral("Clear Data"),
                                 QStringLiteral("Data Display Tab"),
                                 QStringLiteral("Debug Console Tab"),
                                 QStringLiteral("Auto-scroll"),
                                 QStringLiteral("If the 'Data Display' tab is active"),
                                 QStringLiteral("If the 'Debug Console' tab is active"),
                                 QStringLiteral("Save Mode"),
                                 QStringLiteral("File Path")};
        QStringList found;
        // Exactly eight blanks before the dash keep the sub-bullets, indented by ten, out of the
        // list. The label runs to the first colon, and \S demands that the explanation starts on
        // the same line.
        const QRegularExpression bullet(QStringLiteral("^        - ([^:]+): \\S"));
        for (const QString &line : instruction_lines()) {
            const auto match = bullet.match(line);
            if (match.hasMatch())
                found << match.captured(1);
        }
        // Comparing the whole lists catches a missing, extra or renamed bullet as well as a
        // changed order.
        QCOMPARE(found, labels);
    }

    void explanations_are_sentences()
    {
        const QStringList lines = instruction_lines();
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            // True when the next line consists of dashes alone, which makes this line a heading.
            // Without the startsWith test an empty next line would count too, as it has 0 dashes
            // and size 0, and the sentence before it would escape the check.
            const bool underlined = lines.at(i + 1).trimmed().startsWith(QLatin1Char('-')) &&
                                    lines.at(i + 1).trimmed().count(QLatin1Char('-')) ==
                                        lines.at(i + 1).trimmed().size();
            if (line.isEmpty() || line.count(QLatin1Char('-')) == line.size() || underlined ||
                i == 1)
                continue;
            QVERIFY2(line.endsWith(QLatin1Char('.')), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestInstructionsText)
#include "test_instructions_text.moc"

/*
 * Builds the user instructions as one plain string, laid out with spaces and line breaks alone.
 * Each paragraph is translated on its own and then indented, section titles get a row of hyphens
 * from heading(), and the pieces are collected in a list that is joined at the end. Nothing is
 * stored between calls, so each call gives the text in the language active at that moment.
 */
#include "gui/dialogs/instructions_text.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// The indents are added outside the translated strings, so translators needn't reproduce them and
// the layout is the same in each language. Both constants are built at program start, so
// instructions_text() shouldn't be called while another file's static objects are still being
// constructed.
const QString indent = QStringLiteral("        ");
// Two spaces deeper than indent, for points that belong to the paragraph above them.
const QString sub_indent = QStringLiteral("          ");

// Returns two lines in one string, the title and its underline, both indented. The caller gives
// the underline's length; it isn't measured from the title, so it stays the same when a
// translation is longer or shorter. For example, "2. Main Controls" has 16 characters and is
// passed 17.
QString heading(const QString &title, int underline_length)
{
    return indent + title + QLatin1Char('\n') + indent +
           QString(underline_length, QLatin1Char('-'));
}

} // namespace

// Looks the translations up while it runs, so the translators must be installed before the call. A
// string returned earlier doesn't change with the language; call again to get the new text.
QString instructions_text()
{
    // An empty entry becomes a blank line, and the entry order is the order on screen. The English
    // text together with the context "InstructionsText" is the key of each translation, so
    // rewording a paragraph, even by one character, shows it in English until the translation
    // files are updated to match. Adjacent literals form a single string, so a space must stay at
    // the end of each piece that continues. A paragraph holds no line break of its own, which
    // leaves wrapping to whatever displays the text.
    const QStringList lines{
        QString(),
        indent + QCoreApplication::translate("InstructionsText",
                                             "Doduzud EV232 Erid Irider Instructions"),
        QString(),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "This application is a universal tool for logging and debugging data "
                     "from any standard RS232 serial device."),
        QString(),
        heading(QCoreApplication::translate("InstructionsText", "1. Connection Parameters"), 26),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "This section sets the serial parameters so that they match your "
                     "device. They must be correct for a connection to succeed."),
        QString(),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- COM Port: The serial port your device is connected to. Click the "
                     "'Refresh' button to scan for newly connected devices."),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Baud Rate: The speed of communication. It must match the setting "
                     "of your device."),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Data Bits, Stop Bits, Parity: Advanced parameters. The default "
                     "\"8-N-1\" (8 data bits, no parity, 1 stop bit) is the most common; "
                     "some devices need other settings, so please check the manual of "
                     "your device."),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Encoding: The character encoding your device uses. 'ascii' is "
                     "right for standard English text. If the Debug Console shows garbled "
                     "text, try 'utf-8', or 'gbk'/'gb2312' for some Chinese devices."),
        QString(),
        heading(QCoreApplication::translate("InstructionsText", "2. Main Controls"), 17),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Connect / Disconnect: Starts or stops the flow of data from the "
                     "selected port."),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Clear Data: Clears the text in both tabs and the internal data "
                     "cache. This cannot be undone."),
        QString(),
        heading(QCoreApplication::translate("InstructionsText", "3. Display Tabs"), 17),
        indent +
            QCoreApplication::translate(
                "InstructionsText", "The application offers two main views of the incoming data."),
        QString(),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Data Display Tab: Shows only the measurements that were parsed "
                     "successfully, each with its timestamp. If this tab stays empty, no "
                     "incoming line has been recognised as a measurement."),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Debug Console Tab: Shows the raw, unfiltered data exactly as it "
                     "is received, line by line. This is the first place to look when "
                     "you have connection problems."),
        sub_indent + QCoreApplication::translate(
                         "InstructionsText",
                         "- If the Debug Console stays empty, the cable, the device or the "
                         "parameters do not match: check the COM Port and the Baud Rate."),
        sub_indent + QCoreApplication::translate(
                         "InstructionsText",
                         "- If data appears in the Debug Console while the Data Display stays "
                         "empty, the parser does not recognise the data format of your "
                         "device."),
        QString(),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Auto-scroll: This check box controls the automatic scrolling of "
                     "the 'Data Display' tab only."),
        QString(),
        heading(QCoreApplication::translate("InstructionsText", "4. Data Export"), 17),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "This section saves the data you have collected. The 'Save Data' "
                     "button is context-aware: what it saves depends on the active tab."),
        QString(),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- If the 'Data Display' tab is active: 'Save Data' saves the parsed "
                     "measurements in CSV or TXT format."),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- If the 'Debug Console' tab is active: 'Save Data' saves the whole "
                     "raw log of the console as a plain text file, for example with the "
                     "extension .log."),
        QString(),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- Save Mode: 'Overwrite' replaces the contents of the file, while "
                     "'Append' adds the new data to its end."),
        indent + QCoreApplication::translate(
                     "InstructionsText",
                     "- File Path: Click 'Browse...' to choose the name and the location "
                     "of the file."),
        indent,
    };
    // The separator goes between entries only, not after the last: the empty first entry makes the
    // text start with a line break, and the final entry leaves a last line of spaces without a
    // break after it.
    return lines.join(QLatin1Char('\n'));
}

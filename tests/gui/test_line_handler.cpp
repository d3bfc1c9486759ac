/*
 * Hands raw packets straight to the line handler, with no serial port, and checks what each one
 * leaves behind: a console entry, a measurement record, a display line, the record count, the
 * dirty flag and the status text. The encoding and time format are picked in the combo boxes
 * before a packet goes in, because the handler reads them as it parses. Text for the two panes is
 * held back, so a test calls _flush_panes before it reads a pane, while the caches, the count and
 * the status label can be read at once. A fresh fixture for each test or table row starts them
 * from nothing.
 */
#include "gui/widgets/choice_box.h"
#include "support/app_fixture.h"
#include "support/cache_contents.h"

#include "gui/panes/line_pane.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The fixture's clock reads 2025-08-15 10:30:00.123456.
const QString console_prefix = u"[10:30:00.123] RAW \u2192 "_s;
// The time format in force at the start shows milliseconds, cut from the clock's microseconds:
// .123456 becomes .123.
const QString stamp = u"2025-08-15 10:30:00.123"_s;

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

class TestLineHandler : public QObject
{
    Q_OBJECT
private slots:
    // Every line of the table of outcomes, through the handler: what the console shows (null:
    // nothing), and the measurement (null value: none).
    void lines_and_their_outcomes_data()
    {
        // Null and empty strings mean different things in these columns. A null value expects no
        // measurement, while a null or empty unit beside a value expects a measurement without a
        // unit, as in "cjk unit".
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        // Must stay a default-constructed, null string: the test asks isNull(), so an empty
        // literal here would expect a console line with no text, or a measurement with an empty
        // value.
        const QString none;
        auto row = [](const char *name, const QByteArray &packet, const QString &encoding,
                      const QString &console, const QString &value, const QString &unit) {
            QTest::newRow(name) << packet << encoding << console << value << unit;
        };
        // A measurement whose console text is the packet itself, under "ascii".
        auto measured = [&row](const char *name, const char *line, const QString &value,
                               const QString &unit) {
            row(name, QByteArray(line), u"ascii"_s, QString::fromLatin1(line), value, unit);
        };
        // For lines that reach the console unchanged but give no measurement.
        auto console_only = [&row, &none](const char *name, const char *line) {
            row(name, QByteArray(line), u"ascii"_s, QString::fromLatin1(line), none, none);
        };

        // The sign may stand apart from the number by blanks. A plus is dropped and a minus is
        // joined to the digits, so "-  12.50 g" gives "-12.50".
        measured("plus sign", "+  12.50 g", u"12.50"_s, u"g"_s);
        measured("minus sign", "-  12.50 g", u"-12.50"_s, u"g"_s);
        measured("minus blank", "- 5 kg", u"-5"_s, u"kg"_s);
        measured("sign next to number wins", "+-12 g", u"-12"_s, u"g"_s);
        // The value stays text and is never turned into a number, so leading zeros, the sign of
        // zero and a trailing full stop survive.
        measured("zeros remain", "ST,GS,-012.50kg", u"-012.50"_s, u"kg"_s);
        measured("negative zero", "-0.000 g", u"-0.000"_s, u"g"_s);
        measured("trailing full stop", "12. kg", u"12."_s, u"kg"_s);
        measured("leading full stop", ".5 kg", u"5"_s, u"kg"_s);
        // A comma is not part of a number. The "1" is followed by neither a blank nor a letter, so
        // the search moves on and finds "234.5 kg".
        measured("thousands comma", "1,234.5 kg", u"234.5"_s, u"kg"_s);
        measured("decimal comma", "12,5 kg", u"5"_s, u"kg"_s);
        measured("hyphen between numbers", "12-5 kg", u"-5"_s, u"kg"_s);
        // "12.5" is followed by a full stop, which rules it out as a match; the search goes on and
        // the next number that a blank or letter follows is "5.6".
        measured("two full stops", "12.5.6 g", u"5.6"_s, u"g"_s);
        row("leading blanks", "   12.50 g", u"ascii"_s, u"12.50 g"_s, u"12.50"_s, u"g"_s);
        measured("abbreviation before", "N.W. 12.5 kg", u"12.5"_s, u"kg"_s);
        measured("colon before", "G.W.:  0.850 kg", u"0.850"_s, u"kg"_s);
        measured("letter then digit", "A1 B", u"1"_s, u"B"_s);
        row("diamond utf-8", "\xe2\x97\x86 +12.50 g", u"utf-8"_s, u"\u25c6 +12.50 g"_s, u"12.50"_s,
            u"g"_s);
        row("diamond gbk", "\xa1\xf4 -3.2 lb", u"gbk"_s, u"\u25c6 -3.2 lb"_s, u"-3.2"_s, u"lb"_s);
        // Digits of other scripts count as digits and are kept as they came, not changed to ASCII.
        row("fullwidth digits", utf8(u"\uff11\uff12.5 kg"_s), u"utf-8"_s, u"\uff11\uff12.5 kg"_s,
            u"\uff11\uff12.5"_s, u"kg"_s);
        // A number needs a blank or a letter after it. At the end of the line, or before a percent
        // sign, it is no measurement.
        console_only("number at the end", "12.5");
        console_only("percent", "12.5%");
        // Trailing blanks go before the search, so the blank that would have followed "+12" is no
        // longer there and nothing matches.
        row("trailing blanks stripped", "+12   ", u"ascii"_s, u"+12"_s, none, none);
        // The unit runs on over ASCII letters and the blanks between them, and stops at the first
        // other character.
        measured("unit of two words", "12.5 kg net", u"12.5"_s, u"kg net"_s);
        row("inner blanks kept", "12.5 kg  net   ", u"ascii"_s, u"12.5 kg  net"_s, u"12.5"_s,
            u"kg  net"_s);
        measured("bracket ends unit", "12.5 kg (net)", u"12.5"_s, u"kg"_s);
        measured("slash ends unit", "12.5g/cm3", u"12.5"_s, u"g"_s);
        measured("upper case unit", "12.5 KG", u"12.5"_s, u"KG"_s);
        // The literal is split because a hex escape takes in every hex digit after it: "\xb0C"
        // would be read as one escape. The blank after 12.5 is enough for a measurement, and the
        // degree sign ends the unit before it has begun.
        row("degree sign",
            "12.5 \xb0"
            "C",
            u"latin-1"_s, u"12.5 \u00b0C"_s, u"12.5"_s, QString());
        row("cjk unit", utf8(u"12 \u516c\u65a4"_s), u"utf-8"_s, u"12 \u516c\u65a4"_s, u"12"_s,
            QString());
        measured("number after number", "12.5 13", u"12.5"_s, QString());
        measured("blank before full stop", "12 .5 kg", u"12"_s, QString());
        // The unit takes in the "T" of the next label and stops only at its colon: "kg T".
        measured("first match wins", "W: 12.5 kg T: 0.5 kg", u"12.5"_s, u"kg T"_s);
        measured("percent passed over", "12.5% 13 g", u"13"_s, u"g"_s);
        console_only("unit before number", "kg 12");
        console_only("no number", "OK");
        // A line that starts with a two-digit-year date and a time is never searched for a
        // measurement, even when one follows, as in the next row.
        console_only("date header", "25-08-15 10:30:00");
        console_only("date header decides", "25-08-15 10:30:00 12.5 kg");
        // A four-digit year is not taken for a date header, so the search runs: "2025" and "-08"
        // are each followed by a hyphen, and "-15" is the first number with a blank after it.
        measured("four-digit year", "2025-08-15 10:30:00", u"-15"_s, QString());
        measured("date not at start", "Date: 25-08-15 10:30:00", u"-15"_s, QString());
        // The mark is kept in the decoded text, so the date no longer stands at the start and the
        // line is searched after all.
        row("byte-order mark before date",
            "\xef\xbb\xbf"
            "25-08-15 10:30:00",
            u"utf-8"_s, u"\ufeff25-08-15 10:30:00"_s, u"-15"_s, QString());
        console_only("separator", "----------");
        console_only("single hyphen", "-");
        console_only("dashes with blank", "-- --");
        measured("dashes then number", "------ 5 g", u"-5"_s, u"g"_s);
        row("empty line", QByteArray(), u"ascii"_s, none, none, none);
        row("white space only", " \t\v\f  \t", u"ascii"_s, none, none, none);
        // The same four bytes under three encodings: in gbk they are two ideographic spaces, which
        // are stripped and leave an empty line; ascii cannot decode them; in latin-1 they are four
        // visible characters.
        row("ideographic spaces gbk", "\xa1\xa1\xa1\xa1", u"gbk"_s, none, none, none);
        row("A1 bytes ascii", "\xa1\xa1\xa1\xa1", u"ascii"_s,
            u"UnicodeDecodeError. Raw Hex: A1 A1 A1 A1"_s, none, none);
        row("A1 bytes latin-1", "\xa1\xa1\xa1\xa1", u"latin-1"_s, u"\u00a1\u00a1\u00a1\u00a1"_s,
            none, none);
        // One byte that cannot be decoded turns the whole line into hex and costs the measurement:
        // neither "12.5 kg" nor the digits of the hex text are searched.
        row("degree byte ascii", "12.5 kg \xb0", u"ascii"_s,
            u"UnicodeDecodeError. Raw Hex: 31 32 2E 35 20 6B 67 20 B0"_s, none, none);
        row("degree byte latin-1", "12.5 kg \xb0", u"latin-1"_s, u"12.5 kg \u00b0"_s, u"12.5"_s,
            u"kg"_s);
        row("FF in utf-8", "5 g \xff", u"utf-8"_s, u"UnicodeDecodeError. Raw Hex: 35 20 67 20 FF"_s,
            none, none);
        row("no-break spaces",
            "\xa0"
            "12.5 kg\xa0",
            u"latin-1"_s, u"12.5 kg"_s, u"12.5"_s, u"kg"_s);
        // Built by length, since a plain string literal would end at the NUL and give an empty
        // packet. NUL is not white space, so the line still shows.
        row("NUL", QByteArray(1, '\0'), u"ascii"_s, QString(QChar(0)), none, none);
        row("lone LF inside", "ab\ncd 5 g", u"ascii"_s, u"ab\ncd 5 g"_s, u"5"_s, u"g"_s);
        // Blanks at the ends show as 20 in the hex line: nothing is stripped before it.
        row("hex keeps blanks", " \x80 ", u"ascii"_s, u"UnicodeDecodeError. Raw Hex: 20 80 20"_s,
            none, none);
    }
    void lines_and_their_outcomes()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QString, encoding);
        QFETCH(QString, console);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        AppFixture f;
        f->ui().encoding_combo->show_text(encoding);
        f->_parse_packet(packet);
        f->_flush_panes();

        // One packet makes at most one console entry, which ends in its own line feed. With a null
        // console text the log must stay empty.
        const QStringList expected_log =
            console.isNull() ? QStringList() : QStringList{console_prefix + console + u'\n'};
        QCOMPARE(entries_in(f->debug_log_cache()), expected_log);
        QCOMPARE(f->ui().debug_console->toPlainText(), expected_log.join(QString()));
        // Without a measurement the state is as at the start; the label still says "Disconnected"
        // because the fixture opens no port.
        if (value.isNull()) {
            QVERIFY(f->data_cache().empty());
            QVERIFY(f->ui().data_display->toPlainText().isEmpty());
            QCOMPARE(f->records_received(), 0);
            QVERIFY(!f->is_dirty());
            QCOMPARE(f->ui().status_label->text(), u"Status: Disconnected"_s);
            return;
        }
        QCOMPARE(f->data_cache().size(), size_t(1));
        QCOMPARE(f->data_cache().front(), (MeasurementRecord{stamp, value, unit}));
        // The blank between value and unit is written even when the unit is empty, so such a line
        // ends in a blank.
        QCOMPARE(f->ui().data_display->toPlainText(),
                 u"["_s + stamp + u"] --> "_s + value + u' ' + unit + u'\n');
        QCOMPARE(f->records_received(), 1);
        QVERIFY(f->is_dirty());
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Receiving data... Last: "_s + value + u' ' + unit + u" | Records: 1"_s);
    }

    void worked_example_and_empty_unit()
    {
        AppFixture f;
        f->_parse_packet("+  12.50 g");
        f->_parse_packet(utf8(u"12 kg"_s));
        f->ui().encoding_combo->show_text(u"utf-8"_s);
        f->_parse_packet(utf8(u"12 \u516c\u65a4"_s));
        f->_flush_panes();
        QCOMPARE(f->debug_log_cache().at(0), u"[10:30:00.123] RAW \u2192 +  12.50 g\n"_s);
        QCOMPARE(f->ui().data_display->toPlainText(), u"[2025-08-15 10:30:00.123] --> 12.50 g\n"
                                                      u"[2025-08-15 10:30:00.123] --> 12 kg\n"
                                                      u"[2025-08-15 10:30:00.123] --> 12 \n"_s);
        // Two blanks after "12": the one before the empty unit and the one before the bar.
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Receiving data... Last: 12  | Records: 3"_s);
        QVERIFY(f->ui().save_button->isEnabled());
    }

    // Only measurements add a record, a display line and one to the count; the status line
    // keeps its text over lines that are none.
    void counts_only_measurements()
    {
        AppFixture f;
        const QByteArray packets[] = {"OK", "1.5 g", "", "----", "2 g", "\xff", "25-08-15 10:30:00",
                                      "3 g"};
        for (const QByteArray &packet : packets)
            f->_parse_packet(packet);
        f->_flush_panes();
        QCOMPARE(f->records_received(), 3);
        QCOMPARE(f->data_cache().size(), size_t(3));
        QCOMPARE(f->ui().data_display->lineCount(), 3 + 1); // and the empty last line
        // Eight packets less the empty one: packets that are no measurement still get a console
        // entry.
        QCOMPARE(f->debug_log_cache().size(), 7);
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Receiving data... Last: 3 g | Records: 3"_s);
        f->_parse_packet("no measurement");
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Receiving data... Last: 3 g | Records: 3"_s);
    }

    // Each record keeps the format chosen when its packet was parsed. The panes are flushed only
    // after the last change, so the display shows that a later choice leaves earlier stamps alone.
    void time_format_read_per_measurement()
    {
        AppFixture f;
        f->_parse_packet("1 g");
        f->ui().time_format_combo->show_text(f->session().time_format_options()[3].label);
        f->_parse_packet("2 g");
        f->ui().time_format_combo->show_text(f->session().time_format_options()[4].label);
        f->_parse_packet("3 g");
        f->_flush_panes();
        QCOMPARE(AppTestAccess::data_cache(f.app())[0].timestamp, u"2025-08-15 10:30:00.123"_s);
        QCOMPARE(AppTestAccess::data_cache(f.app())[1].timestamp, u"2025-08-15"_s);
        QCOMPARE(AppTestAccess::data_cache(f.app())[2].timestamp, u"10:30:00.123"_s);
        QCOMPARE(
            f->ui().data_display->toPlainText(),
            u"[2025-08-15 10:30:00.123] --> 1 g\n[2025-08-15] --> 2 g\n[10:30:00.123] --> 3 g\n"_s);
    }

    // A label from a hand-edited settings file: the measurement is still made, stamped with
    // the first format.
    void unknown_time_format_label()
    {
        AppFixture f;
        f->ui().time_format_combo->show_text(u"Unix seconds"_s);
        f->_parse_packet("7 g");
        QCOMPARE(f->data_cache().size(), size_t(1));
        QCOMPARE(AppTestAccess::data_cache(f.app())[0].timestamp, u"2025-08-15 10:30:00.123"_s);
        QCOMPARE(f->records_received(), 1);
    }

    // A name outside the five: every non-empty packet still reaches the console, as hex, and
    // the next packet under a known name is handled as usual.
    void unknown_encoding()
    {
        AppFixture f;
        // Differs from "utf-8" only in case and the missing hyphen: names must match exactly. Even
        // plain ASCII bytes then go to hex and give no measurement.
        f->ui().encoding_combo->show_text(u"UTF8"_s);
        f->_parse_packet("12.5 kg");
        f->_parse_packet("");
        f->_parse_packet("\xa1");
        f->ui().encoding_combo->show_text(u"ascii"_s);
        f->_parse_packet("1 g");
        QCOMPARE(
            entries_in(f->debug_log_cache()),
            (QStringList{console_prefix + u"UnicodeDecodeError. Raw Hex: 31 32 2E 35 20 6B 67\n"_s,
                         console_prefix + u"UnicodeDecodeError. Raw Hex: A1\n"_s,
                         console_prefix + u"1 g\n"_s}));
        QCOMPARE(f->data_cache().size(), size_t(1));
    }

    // Console and timestamp come from two separate readings of the clock, console first.
    void two_clock_readings_in_order()
    {
        AppFixture f;
        auto *root = new QMainWindow;
        Services services;
        services.prompts = f.prompts;
        services.print = [](const QString &) {};
        int reads = 0;
        // The first reading and the later ones fall in different seconds, which tells them apart
        // in the output. The microseconds also show that the fraction is cut, not rounded: 999999
        // gives .999 and 1000 gives .001.
        services.clock = [&reads] {
            ++reads;
            return reads == 1 ? LocalDateTime{2025, 8, 15, 9, 5, 7, 999999}
                              : LocalDateTime{2025, 8, 15, 9, 5, 8, 1000};
        };
        auto *app = new SerialDataLoggerApp(root, services);
        app->_parse_packet("OK");
        QCOMPARE(reads, 1);
        // Starts the count again so that the console entry of the next packet gets the first time,
        // 09:05:07, and its record the second.
        reads = 0;
        app->_parse_packet("5 g");
        QCOMPARE(reads, 2);
        QCOMPARE(entries_in(app->debug_log_cache()).last(), u"[09:05:07.999] RAW \u2192 5 g\n"_s);
        QCOMPARE(app->data_cache().back().timestamp, u"2025-08-15 09:05:08.001"_s);
        delete root;
    }

    // The running flag is set directly, with no port opened. A measurement made while it is set
    // leaves the button off; the next one after it is cleared turns it on.
    void save_button_follows_measurements()
    {
        AppFixture f;
        AppTestAccess::set_running(f.app(), true);
        f->_parse_packet("5 g");
        QVERIFY(!f->ui().save_button->isEnabled()); // never while acquisition runs
        AppTestAccess::set_running(f.app(), false);
        f->_parse_packet("6 g");
        QVERIFY(f->ui().save_button->isEnabled());
    }
};

// Creates the application object that the widgets need before any test runs. The class is declared
// in a source file, so its moc output has to be included below it.
QTEST_MAIN(TestLineHandler)
#include "test_line_handler.moc"

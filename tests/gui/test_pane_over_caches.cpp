// The panes read their lines from the caches: everything the user can see, select or copy must be
// what a pane given the same text would show.
#include "support/app_fixture.h"
#include "support/cache_contents.h"

#include "core/lines/cache_lines.h"
#include "core/lines/measurement_cache.h"
#include "core/lines/packed_text.h"
#include "core/text/line_texts.h"
#include "gui/panes/line_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stands before the message in most console entries below. The arrow is outside Latin-1, so even
// the plain rows hold a non-Latin character.
const QString PREFIX = u"[10:30:00.123] RAW \u2192 "_s;

// The text of two panes, line by line and as offsets; fails the test at the first difference.
void compare_text(const LinePane &over, const LinePane &own)
{
    // A failing QCOMPARE returns only from this helper, not from the test, so callers ask
    // QTest::currentTestFailed() before they go on. The line count comes first, so the loop below
    // asks both panes only for lines they have.
    QCOMPARE(over.lineCount(), own.lineCount());
    QCOMPARE(over.characterCount(), own.characterCount());
    for (qsizetype l = 0; l < own.lineCount(); ++l)
        QCOMPARE(over.line(l), own.line(l));
    QCOMPARE(over.toPlainText(), own.toPlainText());
    // Limits the work on long texts: 12000 characters give a step of 2, while anything under 10000
    // is checked at every offset. The max keeps the step from being 0 below 5000, which would loop
    // forever.
    const qsizetype step = std::max<qsizetype>(1, own.characterCount() / 5000);
    for (qsizetype offset = 0; offset <= own.characterCount(); offset += step)
        QCOMPARE(over.positionAt(offset), own.positionAt(offset));
    QCOMPARE(over.textBetween(3, own.characterCount() - 2),
             own.textBetween(3, own.characterCount() - 2));
}

// Also selections, copies and drawing.
void compare_panes(LinePane &over, LinePane &own)
{
    compare_text(over, own);
    if (QTest::currentTestFailed())
        return;

    // A selection from inside the second line to inside the one before the last.
    const LinePane::Position from{1, 2};
    // The last line is the empty one after the final break, so lineCount() - 2 is the last line
    // with text: 2 in a pane of 4 lines. With 2 lines that would be 0, before the start of the
    // selection, and the max holds it at 1.
    const LinePane::Position to{std::max<qsizetype>(1, own.lineCount() - 2), 3};
    for (LinePane *pane : {&over, &own}) {
        pane->scrollToEnd();
        pane->select(from, to);
    }
    QCOMPARE(over.selectedText(), own.selectedText());
    // Compares the drawn pixels. This works only because both panes have the same size, scroll
    // position and selection, and neither has the focus.
    QCOMPARE(over.grab().toImage(), own.grab().toImage());

    for (LinePane *pane : {&over, &own}) {
        pane->setWordWrap(true);
        pane->selectAll();
    }
    QCOMPARE(over.selectedText(), own.selectedText());
    // The pane with its own text copies first, to give the expected result. The clipboard is then
    // emptied, since otherwise a copy() that did nothing in the other pane would leave that text
    // there and pass.
    own.copy();
    const QString copied = QApplication::clipboard()->text();
    QApplication::clipboard()->clear();
    over.copy();
    QCOMPARE(QApplication::clipboard()->text(), copied);

    // Drops the selection and goes back to the top while still wrapped, so that the first rows are
    // drawn too and not just the end.
    for (LinePane *pane : {&over, &own}) {
        pane->select({}, {});
        pane->showLine(0);
    }
    QCOMPARE(over.grab().toImage(), own.grab().toImage());
    // Turning the wrap off again must bring back the unwrapped picture in both panes.
    for (LinePane *pane : {&over, &own})
        pane->setWordWrap(false);
    QCOMPARE(over.grab().toImage(), own.grab().toImage());
}

// A pane over a cache beside a pane that keeps its own copy, side by side at the same size.
struct PanePair
{
    // Declared before the panes because it is their parent: it must exist when they are created,
    // and it deletes them when it is destroyed.
    QWidget window;
    LinePane *over = new LinePane(&window);
    LinePane *own = new LinePane(&window);

    // Only the first pane gets the line source, and it gets it before any text arrives. The second
    // one is the reference.
    explicit PanePair(std::unique_ptr<LineSource> source)
    {
        over->setLineSource(std::move(source));
        auto *layout = new QHBoxLayout(&window);
        for (LinePane *pane : {over, own}) {
            // One fixed size for both, so that lines wrap at the same places and the images can be
            // compared.
            pane->setFixedSize(300, 180);
            // Without this one of the two could take the keyboard focus and be drawn differently
            // from the other.
            pane->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(pane);
        }
        window.show();
    }
    // The entry must already be in the cache when this is called, since the first pane reads its
    // lines from there.
    void append(const QString &text)
    {
        over->appendText(text);
        own->appendText(text);
    }
    void settle()
    {
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
};

// Many entries, every seventh one with a break inside: the checkpoints and the mapping of lines
// to entries past a split entry.
QStringList many_entries()
{
    QStringList entries;
    for (int i = 0; i < 300; ++i)
        entries << PREFIX + QString::number(i) + (i % 7 == 3 ? u"\rpart\n"_s : u"\n"_s);
    return entries;
}

// Lines ending in LF, CR and CR LF in turn, some empty: a received line full of lone breaks.
QString many_breaks()
{
    QString text;
    for (int i = 0; i < 150; ++i)
        text += (i % 4 ? QString::number(i) : QString()) + (i % 3 == 0   ? u"\n"_s
                                                            : i % 3 == 1 ? u"\r"_s
                                                                         : u"\r\n"_s);
    return text;
}

// Fields are joined as timestamp|value|unit. Records 4, 13, 22 and so on up to 193 have a break in
// the unit, 22 in all, which gives 200 + 22 + 1 = 223 lines.
QStringList many_records()
{
    QStringList records;
    for (int i = 0; i < 200; ++i)
        records << u"2025-08-15 10:30:00.123|"_s + QString::number(i) +
                       (i % 9 == 4 ? u"|k\ng"_s : u"|g"_s);
    return records;
}

// Panes given the caches' entries one by one, as the main window's panes were.
void compare_with_caches(SerialDataLoggerApp &app)
{
    LinePane console;
    for (const QString &entry : entries_in(app.debug_log_cache()))
        console.appendText(entry);
    LinePane display;
    for (const MeasurementRecord &r : records_in(app.data_cache()))
        display.appendText(display_line(r.timestamp, r.value, r.unit));
    compare_text(*app.ui().debug_console, console);
    if (!QTest::currentTestFailed())
        compare_text(*app.ui().data_display, display);
}

// Measurements, text, an undecodable packet, and lone CRs and LFs in both kinds of line.
const QList<QByteArray> PACKETS = {"+  12.50 g", "hello",    "ab\rcd",   "\xff\xfe 1 g",
                                   "5 k\rg",     "x\ny 7 g", "-3.25 kg", "2026-12-16"};

} // namespace

// The first two tests work on a cache and a pair of panes alone; the other two go through the
// whole application.
class TestPaneOverCaches : public QObject
{
    Q_OBJECT
private slots:
    void console_pane_shows_the_cache_data()
    {
        QTest::addColumn<QStringList>("entries");
        // The clear happens before the entry with this index is added: with 2, the first two
        // entries are dropped. No index equals -1, so those rows never clear.
        QTest::addColumn<int>("clear_after"); // entries, then Clear; -1 for none
        QTest::addColumn<int>("lines");

        QTest::newRow("plain entries")
            << QStringList{PREFIX + u"12.50 g\n"_s, PREFIX + u"hello\n"_s, PREFIX + u"-3 kg\n"_s}
            << -1 << 4;
        QTest::newRow("inner LF") << QStringList{PREFIX + u"a\n"_s, PREFIX + u"ab\ncd\n"_s,
                                                 PREFIX + u"e\n"_s}
                                  << -1 << 5;
        QTest::newRow("inner CR") << QStringList{PREFIX + u"ab\rcd\n"_s, PREFIX + u"e\n"_s,
                                                 PREFIX + u"f\n"_s}
                                  << -1 << 5;
        // CR LF counts as one break: a, ab, cd, e and the empty last line make 5.
        QTest::newRow("inner CR LF")
            << QStringList{PREFIX + u"a\n"_s, PREFIX + u"ab\r\ncd\n"_s, PREFIX + u"e\n"_s} << -1
            << 5;
        // The second entry alone has seven breaks, as CR LF is one and each lone CR is one. With
        // one for a, one for f, two for the connection message and one for g that is 12, plus the
        // empty last line.
        QTest::newRow("several breaks")
            << QStringList{PREFIX + u"a\n"_s, PREFIX + u"b\n\nc\rd\r\n\r\re\n"_s, PREFIX + u"f\n"_s,
                           u"Connected\nto COM3\n"_s, PREFIX + u"g\n"_s}
            << -1 << 13;
        QTest::newRow("ends in CR LF")
            << QStringList{PREFIX + u"a\r\n"_s, PREFIX + u"b\n"_s} << -1 << 3;
        QTest::newRow("empty message")
            << QStringList{PREFIX + u"\n"_s, u"\n"_s, PREFIX + u"x\n"_s} << -1 << 4;
        // The character above U+FFFF takes two UTF-16 units in a QString, so offsets and columns
        // run ahead of the number of characters seen.
        QTest::newRow("non-Latin text")
            << QStringList{PREFIX + u"\u4e2d\u6587 3 lb\n"_s, u"caf\u00e9 1.0 kg\n"_s,
                           PREFIX + u"\U0001F600 \u0661\u0662 g\n"_s,
                           PREFIX + u"UnicodeDecodeError. Raw Hex: "_s +
                               QString::fromLatin1(QByteArray(40, '\xab').toHex(' ').toUpper()) +
                               u'\n'}
            << -1 << 5;
        QTest::newRow("after Clear") << QStringList{PREFIX + u"old\nsplit\n"_s, PREFIX + u"old\n"_s,
                                                    PREFIX + u"new\n"_s, PREFIX + u"ne\rw\n"_s}
                                     << 2 << 4;
        QTest::newRow("many, some split") << many_entries() << -1 << 344;
        QTest::newRow("one entry of many lines")
            << QStringList{PREFIX + u"a\n"_s, PREFIX + many_breaks(), PREFIX + u"b\n"_s} << -1
            << 1 + 150 + 1 + 1;
    }
    void console_pane_shows_the_cache()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, clear_after);
        QFETCH(int, lines);
        PackedText cache;
        // The cache is declared before the panes and so is destroyed after them, which keeps it
        // alive as long as a pane may read from it.
        PanePair panes(std::make_unique<ConsoleLines>(cache));
        for (int i = 0; i < entries.size(); ++i) {
            if (i == clear_after) {
                // As Clear Data does it: the panes, then the cache.
                panes.over->clear();
                panes.own->clear();
                cache.clear();
            }
            cache.append(entries[i]);
            panes.append(entries[i]);
        }
        panes.settle();
        // Checked against a written number as well, because two panes that miscount in the same
        // way would still agree with each other.
        QCOMPARE(panes.over->lineCount(), lines);
        compare_panes(*panes.over, *panes.own);
    }

    void data_pane_shows_the_cache_data()
    {
        QTest::addColumn<QStringList>("records"); // timestamp|value|unit
        QTest::addColumn<int>("clear_after");
        QTest::addColumn<int>("lines");

        QTest::newRow("plain records")
            << QStringList{u"2025-08-15 10:30:00.123|12.50|g"_s, u"2025-08-15 10:30:00.223|-3|kg"_s,
                           u"10:30:00|1000|lb"_s}
            << -1 << 4;
        // split() keeps empty parts by default, so the record still has its third field.
        QTest::newRow("empty unit") << QStringList{u"10:30:00|5|"_s, u"10:30:01|6|g"_s} << -1 << 3;
        QTest::newRow("inner LF") << QStringList{u"10:30:00|5|g"_s, u"10:30:01|6|k\ng"_s,
                                                 u"10:30:02|7|g"_s}
                                  << -1 << 5;
        QTest::newRow("inner CR") << QStringList{u"10:30:00|5|k\rg"_s, u"10:30:02|7|g"_s} << -1
                                  << 4;
        QTest::newRow("inner CR LF")
            << QStringList{u"10:30:00|5|k\r\ng"_s, u"10:30:02|7|g"_s} << -1 << 4;
        // LF followed by CR is two breaks, unlike CR LF. The middle record has four inner breaks
        // and so five lines, which gives 1 + 5 + 1 + 1 = 8.
        QTest::newRow("several breaks")
            << QStringList{u"10:30:00|5|g"_s, u"10:30:01|6|k\n\rg\r\rt"_s, u"10:30:02|7|g"_s} << -1
            << 8;
        QTest::newRow("non-Latin text")
            << QStringList{u"10:30:00|\u0661\u0662.\u0665|g"_s, u"15 ao\u00fbt|5|kg"_s,
                           u"\u4e2d 10:30|1|lb"_s}
            << -1 << 4;
        QTest::newRow("long value")
            << QStringList{u"10:30:00|"_s + QString(300, u'9') + u"|g"_s, u"10:30:01|1|g"_s} << -1
            << 3;
        // Two records are dropped, one of them split, so line counts left over from before the
        // clear would show in the result.
        QTest::newRow("after Clear")
            << QStringList{u"10:30:00|5|k\ng"_s, u"10:30:01|6|g"_s, u"10:30:02|7|g"_s} << 2 << 2;
        QTest::newRow("many, some split") << many_records() << -1 << 223;
    }
    void data_pane_shows_the_cache()
    {
        QFETCH(QStringList, records);
        QFETCH(int, clear_after);
        QFETCH(int, lines);
        MeasurementCache cache;
        PanePair panes(std::make_unique<DisplayLines>(cache));
        for (int i = 0; i < records.size(); ++i) {
            if (i == clear_after) {
                panes.over->clear();
                panes.own->clear();
                cache.clear();
            }
            const QStringList r = records[i].split(u'|');
            // Cache first, then the panes, as in the console test. display_line() makes the text
            // that the reference pane is given.
            cache.append(r[0], r[1], r[2]);
            panes.append(display_line(r[0], r[1], r[2]));
        }
        panes.settle();
        QCOMPARE(panes.over->lineCount(), lines);
        compare_panes(*panes.over, *panes.own);
    }

    // A flood through the line handler, Clear Data, and more lines: the main window's panes
    // always show what the caches hold.
    void main_window_panes_follow_the_caches()
    {
        AppFixture f;
        f.root()->show();
        for (int i = 0; i < 3000; ++i)
            f->_parse_packet(PACKETS[i % PACKETS.size()]);
        f->_flush_panes();
        QCOMPARE(f->debug_log_cache().size(), 3000);
        // Three of the eight packets hold an inner break, and 3000 is a multiple of eight: 3000 +
        // 1125 + 1 = 4126 lines.
        QCOMPARE(f->ui().debug_console->lineCount(), 3000 + 3 * 3000 / 8 + 1);
        // One packet in each round of eight yields a measurement that spans two lines, hence the
        // 375 extra.
        QCOMPARE(f->ui().data_display->lineCount(), qsizetype(f->data_cache().size()) + 375 + 1);
        compare_with_caches(f.app());
        if (QTest::currentTestFailed())
            return;

        f->clear_data_and_display();
        // An empty pane still counts one line.
        QCOMPARE(f->ui().debug_console->lineCount(), 1);
        QCOMPARE(f->ui().data_display->lineCount(), 1);
        QVERIFY(f->ui().debug_console->toPlainText().isEmpty());
        // Starts at the fourth packet, so the split lines fall at other places than in the first
        // run. Twenty packets bring each of the eight at least twice.
        for (int i = 0; i < 20; ++i)
            f->_parse_packet(PACKETS[(i + 3) % PACKETS.size()]);
        // No explicit flush this time: the event loop has to bring the panes up to date.
        QCoreApplication::processEvents();
        QVERIFY(f->ui().debug_console->lineCount() > 20);
        compare_with_caches(f.app());
    }

    // Lines given back after an unclean end reach the panes as they reach the caches.
    void recovered_lines_show_in_the_panes()
    {
        // Declared outside the inner scope, because the second start needs the folder after the
        // first fixture is gone.
        QString home;
        {
            AppFixture f;
            AppTestAccess::begin_journal_session(f.app());
            for (int i = 0; i < 200; ++i)
                f->_parse_packet(PACKETS[i % PACKETS.size()]);
            // No shutdown: the session stays open, as after a crash.
            home = f.keep_home();
        }
        QTemporaryDir remove_home(home);
        remove_home.setAutoRemove(true);
        auto prompts = std::make_shared<FakePrompts>();
        // Queued before the second fixture is built, since the recovery question comes up during
        // its construction.
        prompts->yes_no_answers.push_back(true);
        AppFixture::Options options;
        options.home = home;
        options.prompts = prompts;
        AppFixture f(options);
        // value(0) gives an empty string if there was no prompt, so that case fails the comparison
        // instead of reading past the end.
        QCOMPARE(prompts->titles().value(0), u"Recover Data"_s);
        QCOMPARE(f->debug_log_cache().size(), 200);
        // The same count as for the flood: 200 + 75 + 1 = 276 lines.
        QCOMPARE(f->ui().debug_console->lineCount(), 200 + 3 * 200 / 8 + 1);
        compare_with_caches(f.app());
    }
};

QTEST_MAIN(TestPaneOverCaches)
#include "test_pane_over_caches.moc"

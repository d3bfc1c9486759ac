#include "gui/panes/line_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// A shown pane of a known size, so that rows and hit tests are real.
struct ShownPane
{
    QWidget window;
    LinePane *pane = new LinePane(&window);

    explicit ShownPane(bool wrap, QSize size = {300, 160})
    {
        pane->setWordWrap(wrap);
        pane->resize(size);
        window.resize(size);
        window.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
    QPoint centre_of(LinePane::Position at) const { return pane->characterRect(at).center(); }
    // Inside the character's left half, which places the cursor before it however narrow the
    // font draws it.
    QPoint before(LinePane::Position at) const
    {
        const QRect box = pane->characterRect(at);
        return {box.left() + box.width() / 4, box.center().y()};
    }
};

QString lines_of(const LinePane &pane)
{
    QStringList lines;
    for (qsizetype i = 0; i < pane.lineCount(); ++i)
        lines.append(pane.line(i));
    return lines.join(u'|');
}

// Lays the text out whole as the pane wraps it, rows `width` wide: what a piecewise layout must
// match.
void lay_out_whole(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
        row.setLineWidth(width);
    layout.endLayout();
}

} // namespace

class TestLinePane : public QObject
{
    Q_OBJECT
private slots:
    // Appended text becomes lines the way a text document would make them, whatever way it is
    // cut into appends.
    void line_breaks_data()
    {
        QTest::addColumn<QStringList>("appends");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("plain");
        QTest::newRow("nothing") << QStringList{} << u""_s << u""_s;
        QTest::newRow("one line") << QStringList{u"a\n"_s} << u"a|"_s << u"a\n"_s;
        QTest::newRow("several in one append")
            << QStringList{u"a\nbc\n\nd"_s} << u"a|bc||d"_s << u"a\nbc\n\nd"_s;
        QTest::newRow("open line continued")
            << QStringList{u"ab"_s, u"c\nd"_s, u""_s, u"e\n"_s} << u"abc|de|"_s << u"abc\nde\n"_s;
        QTest::newRow("lone CR") << QStringList{u"ab\rcd\n"_s} << u"ab|cd|"_s << u"ab\ncd\n"_s;
        QTest::newRow("CR LF is one break")
            << QStringList{u"ab\r\ncd"_s} << u"ab|cd"_s << u"ab\ncd"_s;
        QTest::newRow("CR LF across appends")
            << QStringList{u"ab\r"_s, u"\ncd"_s} << u"ab|cd"_s << u"ab\ncd"_s;
        QTest::newRow("CR then text")
            << QStringList{u"ab\r"_s, u"cd"_s} << u"ab|cd"_s << u"ab\ncd"_s;
        QTest::newRow("LF after CR LF is a line")
            << QStringList{u"a\r"_s, u"\n\n"_s} << u"a||"_s << u"a\n\n"_s;
        QTest::newRow("non-Latin-1 and NBSP")
            << QStringList{u"[10:30:00.123] RAW \u2192 1\u00a0g\n"_s, u"\U0001F600\n"_s}
            << u"[10:30:00.123] RAW \u2192 1\u00a0g|\U0001F600|"_s
            << u"[10:30:00.123] RAW \u2192 1\u00a0g\n\U0001F600\n"_s;
    }
    void line_breaks()
    {
        QFETCH(QStringList, appends);
        QFETCH(QString, lines);
        QFETCH(QString, plain);
        LinePane pane;
        for (const QString &text : appends)
            pane.appendText(text);
        QCOMPARE(lines_of(pane), lines);
        QCOMPARE(pane.toPlainText(), plain);
        QCOMPARE(pane.characterCount(), plain.size());
        pane.selectAll();
        QCOMPARE(pane.selectedText(), plain);
    }

    // Offsets and positions agree with the plain text everywhere, across the 64-line
    // checkpoints, and text between offsets is the plain text's slice.
    void offsets_match_the_plain_text()
    {
        LinePane pane;
        for (int i = 0; i < 300; ++i)
            pane.appendText(QString(i % 7, u'x') + QString::number(i) + u'\n');
        const QString plain = pane.toPlainText();
        for (qsizetype offset = 0; offset <= plain.size(); offset += 3) {
            const LinePane::Position at = pane.positionAt(offset);
            QCOMPARE(pane.offsetOf(at), offset);
            const qsizetype line_start = offset == 0 ? 0 : plain.lastIndexOf(u'\n', offset - 1) + 1;
            QCOMPARE(at.column, offset - line_start);
            QCOMPARE(at.line, plain.first(offset).count(u'\n'));
        }
        QCOMPARE(pane.textBetween(10, 1000), plain.mid(10, 990));
        QCOMPARE(pane.textBetween(0, -1), plain);
        QCOMPARE(pane.positionAt(plain.size() + 50), pane.positionAt(plain.size()));
    }

    // A wrapped line taller than the pane can still be read row by row, and the end of the
    // text is reachable.
    void long_wrapped_line_scrolls_by_rows()
    {
        ShownPane shown(true);
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        pane->appendText(u"first\n"_s);
        QString long_line;
        for (int i = 0; i < 400; ++i)
            long_line += u"w%1 "_s.arg(i);
        pane->appendText(long_line + u'\n');
        pane->appendText(u"last\n"_s);
        // The long line is laid out over turns of the event loop. Once it is, the end lies inside
        // it, and the scroll bar, which counts whole lines, has line 1's start and the end.
        QTRY_COMPARE(pane->verticalScrollBar()->maximum(), 2);

        pane->verticalScrollBar()->setValue(1); // the long line is also the one the end shows
        QCOMPARE(pane->hitTest(QPoint(6, 6)).line, 1);
        QCOMPARE(pane->hitTest(QPoint(6, 6)).column, 0);
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Down);
        QTest::keyClick(pane, Qt::Key_Down);
        const LinePane::Position top = pane->hitTest(QPoint(6, 6));
        QCOMPARE(top.line, 1);
        QVERIFY2(top.column > 0, "the rows of one line scroll one by one");

        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(pane->isAtEnd());
        QCOMPARE(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
        const int bottom = pane->viewport()->height() - 6;
        QCOMPARE(pane->hitTest(QPoint(6, bottom - pane->fontMetrics().lineSpacing())).line, 2);

        // Rows scrolled past the end are refused.
        QTest::keyClick(pane, Qt::Key_PageDown);
        QVERIFY(pane->isAtEnd());
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(pane->firstVisibleLine(), 0);
    }

    // A line left for a later turn, because the turn's time for layouts went on a longer line,
    // takes the rows its text needs and no more once it is laid out.
    void line_laid_out_a_turn_late_keeps_its_rows()
    {
        ShownPane shown(true, {400, 300});
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        for (int i = 0; i < 5; ++i)
            pane->appendText(u"line %1\n"_s.arg(i));
        pane->appendText(QString(2'000'000, u'x') + u'\n');
        // Following the end spends the turn on the long line; the first page, shown then, finds
        // no time left for its lines.
        pane->scrollToEnd();
        pane->showLine(0);
        QVERIFY(!pane->viewport()->grab().isNull());
        const int height = pane->fontMetrics().lineSpacing();
        for (qsizetype l = 1; l < 5; ++l)
            QCOMPARE(pane->characterRect({l, 0}).top(),
                     pane->characterRect({l - 1, 0}).top() + height);
    }

    // Without wrapping every line is one row however long; the end shows the last lines.
    // A line far longer than the pane wraps where the text, laid out whole, would wrap: the
    // same rows, the same columns under the pointer.
    void long_line_wraps_as_laid_out_whole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no break anywhere") << QString(9000, QChar(0));
        QTest::newRow("letters without a blank") << QString(9000, QChar(0xE9));
        QString hex;
        for (int i = 0; i < 3000; ++i)
            hex += QString::asprintf("%02X ", (i * 37) & 0xFF);
        QTest::newRow("hexadecimal bytes") << hex;
        QTest::newRow("words, then no break")
            << QStringLiteral("[10:30:00.123] RAW \u2192 ") + QString(9000, QChar(u'x'));
    }

    void long_line_wraps_as_laid_out_whole()
    {
        QFETCH(QString, text);
        ShownPane shown(true, {400, 4000});
        QVERIFY(shown.exposed());
        LinePane &pane = *shown.pane;
        // A font the build always has: some draw the control characters without any width,
        // which leaves nothing to wrap.
        pane.setFont(QFont(u"DejaVu Sans"_s));
        pane.appendText(text);
        QCoreApplication::processEvents();

        // The text's left edge gives the margins, and with them the width the text wraps at.
        const QRect first = pane.characterRect({0, 0});
        QVERIFY(!first.isEmpty());
        QTextLayout whole(text, pane.font());
        lay_out_whole(whole, pane.viewport()->width() - 2 * first.x());
        QVERIFY(whole.lineCount() > 20);
        QVERIFY(whole.lineCount() * first.height() < pane.viewport()->height());

        for (int r = 0; r < whole.lineCount(); ++r) {
            const QTextLine row = whole.lineAt(r);
            const LinePane::Position start{0, row.textStart()};
            const QRect at = pane.characterRect(start);
            QCOMPARE(at.y(), first.y() + r * first.height());
            QCOMPARE(at.x(), first.x());
            // The character before a row's start ends the row above.
            if (r > 0)
                QCOMPARE(pane.characterRect({0, row.textStart() - 1}).y(), at.y() - first.height());
            QCOMPARE(pane.hitTest(at.center()), start);
        }
        pane.selectAll();
        QVERIFY(!pane.grab().isNull());
    }

    // A line of hundreds of thousands of characters is laid out over several turns of the event
    // loop; a pane that follows its end ends up showing the same last rows as a layout of the
    // whole line would.
    void long_line_at_the_end_is_followed_data()
    {
        QTest::addColumn<QString>("text");
        QString hex;
        for (int i = 0; i < 65536; ++i)
            hex += QString::asprintf(i == 0 ? "%02X" : " %02X", (i * 37) & 0xFF);
        QTest::newRow("undecodable packet")
            << u"[10:30:00.123] RAW \u2192 UnicodeDecodeError. Raw Hex: "_s + hex;
        QString digits(65536, u'0');
        for (qsizetype i = 0; i < digits.size(); ++i)
            digits[i] = i % 10 == 9 ? u' ' : QChar(char16_t(u'0' + i % 10));
        QTest::newRow("digits and blanks") << digits;
        QTest::newRow("no break anywhere") << QString(20000, QChar(0xE9));
    }

    void long_line_at_the_end_is_followed()
    {
        QFETCH(QString, text);
        ShownPane shown(true, {400, 300});
        QVERIFY(shown.exposed());
        LinePane &pane = *shown.pane;
        pane.appendText(u"first\n"_s);
        pane.appendText(text + u'\n');
        pane.scrollToEnd();
        // Until the long line's rows are all known the bottom row shows some middle part of it.
        const int height = pane.fontMetrics().lineSpacing();
        const QPoint bottom_row(6, (pane.viewport()->height() - 4) / height * height - height / 2);
        QTRY_COMPARE_WITH_TIMEOUT(pane.hitTest(bottom_row).line, 2, 60000);
        QVERIFY(pane.isAtEnd());
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
        // The last character's row sits right above the open last line.
        const QRect last = pane.characterRect({1, text.size() - 1});
        QCOMPARE(last.y() + height, pane.characterRect({2, 0}).y());
        const int left = pane.characterRect({1, 0}).x();
        QTextLayout whole(text, pane.font());
        lay_out_whole(whole, pane.viewport()->width() - 2 * left);
        const int rows = whole.lineCount();
        QVERIFY(rows * height > 4 * pane.viewport()->height());
        // Every row on screen starts where the whole layout starts it.
        for (int r = rows - 1, y = last.y(); y >= 0; --r, y -= height) {
            const QRect at = pane.characterRect({1, whole.lineAt(r).textStart()});
            QCOMPARE(at.y(), y);
            QCOMPARE(at.x(), left);
        }
    }

    void unwrapped_lines_are_one_row_each()
    {
        ShownPane shown(false);
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        for (int i = 0; i < 100; ++i)
            pane->appendText(QString(500, u'x') + QString::number(i) + u'\n');
        pane->scrollToEnd();
        const int rows = (pane->viewport()->height() - 4) / pane->fontMetrics().lineSpacing();
        QCOMPARE(pane->verticalScrollBar()->maximum(), 101 - rows);
        QCOMPARE(pane->firstVisibleLine(), 101 - rows);
        QCOMPARE(pane->hitTest(QPoint(6, 6 + pane->fontMetrics().lineSpacing())).line,
                 101 - rows + 1);
    }

    // Unwrapped short lines are drawn without a layout; wrapped ones always go through one.
    // Lines that fit the width look the same either way, whatever their characters.
    void lines_look_the_same_wrapped_or_not_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        const QList<std::pair<const char *, QString>> texts{
            {"measurements", u"[12:34:56.789] --> +123.45 kg\nST,GS,-007.10kg\n"_s},
            {"kerning pairs and ligatures", u"AVATAR To Ty Wa LT\nfi fl ffi -- Yo\noffice\n"_s},
            {"spaces and punctuation", u"  a  b  \n~!@#$%^&*()_+{}|:<>?\n\n."_s},
            {"other scripts beside ASCII",
             u"caf\u00e9 2 \u00b0C\n\u05e9\u05dc\u05d5\u05dd abc\nx\ty\n"_s},
        };
        QFont serif(u"DejaVu Serif"_s);
        serif.setPixelSize(17);
        serif.setBold(true);
        QFont spaced = QApplication::font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        const QList<std::pair<const char *, QFont>> fonts{{"default font", QApplication::font()},
                                                          {"bold serif", serif},
                                                          {"letter spaced", spaced}};
        for (const auto &[font_name, font] : fonts)
            for (const auto &[text_name, text] : texts)
                QTest::addRow("%s, %s", text_name, font_name) << text << font;
    }
    void lines_look_the_same_wrapped_or_not()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        ShownPane plain(false, {400, 160});
        ShownPane wrapped(true, {400, 160});
        QVERIFY(plain.exposed());
        QVERIFY(wrapped.exposed());
        for (ShownPane *shown : {&plain, &wrapped}) {
            shown->pane->setFont(font);
            for (int i = 0; i < 12; ++i)
                shown->pane->appendText(u"line %1\n"_s.arg(i));
            shown->pane->appendText(text);
            shown->pane->scrollToEnd();
        }
        // Each paint lays out lines only within a budget of time: a line left over shows on a
        // later turn of the event loop, so the panes are compared once they have drawn it.
        QTRY_COMPARE(plain.pane->viewport()->grab().toImage(),
                     wrapped.pane->viewport()->grab().toImage());
        const QImage drawn = plain.pane->viewport()->grab().toImage();
        // Not two blank panes either: some text is drawn over the background of the margin.
        QImage blank(drawn.size(), drawn.format());
        blank.fill(drawn.pixel(0, 0));
        QVERIFY(drawn != blank);
    }

    // A pane following its end keeps following it when it changes width.
    void resize_at_end_stays_at_end()
    {
        ShownPane shown(true);
        QVERIFY(shown.exposed());
        for (int i = 0; i < 60; ++i)
            shown.pane->appendText(u"line %1 with some words to wrap\n"_s.arg(i));
        shown.pane->scrollToEnd();
        shown.window.resize(160, 160);
        shown.pane->resize(160, 160);
        QCoreApplication::processEvents();
        QVERIFY(shown.pane->isAtEnd());
        shown.pane->showLine(0);
        shown.pane->resize(300, 160);
        QCoreApplication::processEvents();
        QCOMPARE(shown.pane->firstVisibleLine(), 0);
    }

    // Drag, Shift+click and double-click select what is under the pointer; the selection is
    // copied as plain text.
    void mouse_selection()
    {
        ShownPane shown(false);
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        pane->appendText(u"alpha beta\ngamma delta\nepsilon\n"_s);
        QCoreApplication::processEvents();
        QWidget *view = pane->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, shown.before({0, 6}));
        QTest::mouseMove(view, shown.before({1, 5}));
        QTest::mouseRelease(view, Qt::LeftButton, {}, shown.before({1, 5}));
        QCOMPARE(pane->selectedText(), u"beta\ngamma"_s);
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, shown.before({2, 3}));
        QCOMPARE(pane->selectedText(), u"beta\ngamma delta\neps"_s);
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"beta\ngamma delta\neps"_s);

        QTest::mouseDClick(view, Qt::LeftButton, {}, shown.centre_of({1, 8}));
        QCOMPARE(pane->selectedText(), u"delta"_s);
        QTest::mouseClick(view, Qt::LeftButton, {}, shown.centre_of({0, 1}));
        QVERIFY(!pane->hasSelection());
    }

    // Held below the pane, a drag keeps scrolling and selecting until the button is released.
    void drag_below_the_pane_keeps_scrolling()
    {
        ShownPane shown(false);
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        for (int i = 0; i < 200; ++i)
            pane->appendText(u"line %1\n"_s.arg(i));
        QCoreApplication::processEvents();
        QWidget *view = pane->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, shown.before({0, 0}));
        QTest::mouseMove(view, QPoint(20, view->height() + 10));
        const int rows = (view->height() - 4) / pane->fontMetrics().lineSpacing();
        QTRY_VERIFY(pane->firstVisibleLine() >= 5);
        QVERIFY(pane->selectionEnd().line >= rows + 5 - 1);
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(20, view->height() + 10));
        const qsizetype stopped_at = pane->firstVisibleLine();
        QTest::qWait(200);
        QCOMPARE(pane->firstVisibleLine(), stopped_at);
        QCOMPARE(pane->selectionStart(), (LinePane::Position{0, 0}));
        QVERIFY(pane->selectedText().startsWith(u"line 0\nline 1\n"_s));
    }

    // Assistive tools read the text, its length and the selection, and can select.
    void accessible_text()
    {
        ShownPane shown(true);
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        pane->setAccessibleName(u"Debug Console"_s);
        pane->appendText(u"one\ntwo \u2192 three\n"_s);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(pane);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), u"Debug Console"_s);
        QVERIFY(accessible->state().readOnly);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 16);
        QCOMPARE(text->text(0, text->characterCount()), pane->toPlainText());
        QCOMPARE(text->text(4, 7), u"two"_s);
        text->setSelection(0, 8, 9);
        QCOMPARE(pane->selectedText(), u"\u2192"_s);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 8);
        QCOMPARE(end, 9);
        const QRect rect = text->characterRect(4);
        QVERIFY(!rect.isEmpty());
        QCOMPARE(text->offsetAtPoint(rect.center() - QPoint(rect.width() / 4, 0)), 4);
    }

    // Clearing empties text, selection and scrolling, and the pane takes new text as new.
    void clear_starts_over()
    {
        ShownPane shown(true);
        QVERIFY(shown.exposed());
        for (int i = 0; i < 200; ++i)
            shown.pane->appendText(u"line %1\n"_s.arg(i));
        shown.pane->scrollToEnd();
        shown.pane->selectAll();
        shown.pane->appendText(u"open"_s);
        shown.pane->clear();
        QCOMPARE(shown.pane->lineCount(), 1);
        QCOMPARE(shown.pane->characterCount(), 0);
        QVERIFY(!shown.pane->hasSelection());
        QCOMPARE(shown.pane->verticalScrollBar()->maximum(), 0);
        QCOMPARE(shown.pane->firstVisibleLine(), 0);
        shown.pane->appendText(u"\nnext\n"_s);
        QCOMPARE(shown.pane->toPlainText(), u"\nnext\n"_s);
    }

    // The scroll bar shows once the lines overflow the page and goes when they fit again,
    // however the batches fall, and the viewport gives it room.
    void the_scroll_bar_comes_and_goes_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QList<int>>("batches");      // lines appended and followed; -1 clears
        QTest::addColumn<QList<bool>>("shown_after"); // the bar after each
        QTest::newRow("fits, overflows, grows")
            << false << QList<int>{3, 30, 40, 5} << QList<bool>{false, true, true, true};
        QTest::newRow("overflows at once, cleared, fits")
            << false << QList<int>{60, -1, 2, 40} << QList<bool>{true, false, false, true};
        QTest::newRow("wrapped") << true << QList<int>{2, 50, -1, 50}
                                 << QList<bool>{false, true, false, true};
    }
    void the_scroll_bar_comes_and_goes()
    {
        QFETCH(bool, wrap);
        QFETCH(QList<int>, batches);
        QFETCH(QList<bool>, shown_after);
        ShownPane shown(wrap);
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        const QScrollBar *bar = pane->verticalScrollBar();
        for (qsizetype i = 0; i < batches.size(); ++i) {
            if (batches[i] < 0) {
                pane->clear();
            } else {
                for (int l = 0; l < batches[i]; ++l)
                    pane->appendText(u"line %1\n"_s.arg(l));
                pane->scrollToEnd();
            }
            QTRY_COMPARE(bar->isVisible(), shown_after[i]);
            QCOMPARE(pane->isAtEnd(), true);
            QCOMPARE(bar->value(), bar->maximum());
            const int room = shown_after[i] ? bar->width() : 0;
            QCOMPARE(pane->viewport()->width(), pane->width() - 2 * pane->frameWidth() - room);
        }
    }
};

QTEST_MAIN(TestLinePane)
#include "test_line_pane.moc"

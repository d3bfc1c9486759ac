#include "gui/panes/line_pane.h"
#include "support/repaint_probe.h"

#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QFont sans(int pixels)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(pixels);
    return font;
}

// A pane alone in a shown window, so that its repaints go through the window's backing store.
struct ShownPane
{
    QWidget window;
    LinePane *pane = new LinePane(&window);

    explicit ShownPane(QSize size, const QFont &font = sans(12))
    {
        // Every step is looked at on screen: a flood's page shows at once.
        pane->setJumpScrollInterval(0);
        pane->setFont(font);
        pane->resize(size);
        window.resize(size);
        window.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
    QRect viewportInWindow() const
    {
        return {pane->viewport()->mapTo(&window, QPoint(0, 0)), pane->viewport()->size()};
    }
};

// Lets posted appends, updates and paints run.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// What the window's backing store holds over the pane's text.
QImage on_screen(ShownPane &shown)
{
    return backing_store(shown.window).copy(shown.viewportInWindow());
}

// The same lines, selection and top in a fresh pane, painted whole. It opens no window of its
// own: that would take the activation from the pane's window, which then repaints whole.
QImage painted_whole(const LinePane &pane)
{
    LinePane fresh;
    fresh.setAttribute(Qt::WA_DontShowOnScreen);
    fresh.setFont(pane.font());
    fresh.resize(pane.size());
    fresh.show();
    fresh.appendText(pane.toPlainText());
    if (pane.hasSelection())
        fresh.select(pane.selectionStart(), pane.selectionEnd());
    fresh.scrollToEnd();
    fresh.verticalScrollBar()->setValue(pane.verticalScrollBar()->value());
    settle(); // the scroll bar shows or hides
    if (fresh.firstVisibleLine() != pane.firstVisibleLine())
        return {};
    return fresh.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// `count` lines of `length` characters, each different, for a pane to follow.
QString lines(int count, int length, QChar fill = u'8')
{
    static int serial = 0;
    QString text;
    for (int i = 0; i < count; ++i) {
        QString line = u"[%1] "_s.arg(++serial);
        while (line.size() < length)
            line.append(line.size() % 7 == 0 ? QChar(u' ') : fill);
        text += line.left(std::max(length, 0)) + u'\n';
    }
    return text;
}

} // namespace

class TestPanePartialRepaint : public QObject
{
    Q_OBJECT
private slots:
    // After every step, what the window shows of a pane that repaints only part of itself is
    // what the same lines look like painted whole: nothing stale is left behind.
    // Steps: "+text" appends and follows the end, "~text" only appends, "select", "unselect",
    // "wider", "narrower", "bigger font", "smaller font", "clear", "up" (the user scrolls),
    // "!text" appends and follows while a little of the pane is repainted for another reason.
    void the_window_shows_what_a_whole_repaint_would_data()
    {
        QTest::addColumn<QStringList>("steps");
        const QString ten_long = lines(10, 70);
        QTest::newRow("long, short, long")
            << QStringList{u"+"_s + lines(14, 70), u"+"_s + lines(14, 3), u"+"_s + lines(5, 40),
                           u"+"_s + lines(14, 70), u"+"_s + lines(3, 1)};
        QTest::newRow("blank lines")
            << QStringList{u"+"_s + lines(14, 50), u"+\n\n\n"_s, u"+"_s + lines(2, 30) + u"\n\n"_s,
                           u"+\n\n\n\n\n\n\n\n\n\n\n\n\n\n"_s, u"+"_s + lines(14, 20)};
        QTest::newRow("shaped rows") << QStringList{
            u"+"_s + lines(14, 30),
            u"+office flow office\n\u00b5g \u2192 12.5 g \u00e9t\u00e9\n"_s + lines(3, 4),
            u"+"_s + lines(2, 2) + u"a\tb\t\tc\n"_s + u"office\n"_s, u"+"_s + lines(14, 60)};
        QTest::newRow("open line continued")
            << QStringList{u"+"_s + lines(14, 20), u"+12.3"_s, u"+4 kg and a long tail"_s,
                           u"+\n"_s + lines(1, 5) + u"open"_s, u"+\n"_s};
        QTest::newRow("not yet full")
            << QStringList{u"+"_s + lines(2, 60), u"+"_s + lines(2, 5), u"+"_s + lines(3, 40)};
        QTest::newRow("selection made and cleared")
            << QStringList{u"+"_s + lines(14, 40), u"select"_s,   u"+"_s + lines(3, 10),
                           u"+"_s + lines(2, 60),  u"unselect"_s, u"+"_s + lines(4, 5)};
        QTest::newRow("resized") << QStringList{u"+"_s + lines(14, 70), u"narrower"_s,
                                                u"+"_s + lines(3, 10),  u"wider"_s,
                                                u"+"_s + lines(14, 70), u"+"_s + lines(2, 3)};
        QTest::newRow("font changed")
            << QStringList{u"+"_s + lines(14, 40), u"bigger font"_s,       u"+"_s + lines(3, 10),
                           u"smaller font"_s,      u"+"_s + lines(14, 30), u"+"_s + lines(2, 3)};
        QTest::newRow("cleared") << QStringList{u"+"_s + ten_long + ten_long, u"clear"_s,
                                                u"+"_s + lines(3, 5), u"+"_s + lines(14, 8)};
        QTest::newRow("other repaints between")
            << QStringList{u"+"_s + lines(14, 60), u"!"_s + lines(3, 5), u"+"_s + lines(2, 70),
                           u"!"_s + lines(14, 2), u"+"_s + lines(3, 30)};
        QTest::newRow("scrolled up and back")
            << QStringList{u"+"_s + lines(30, 50), u"up"_s,
                           u"~"_s + lines(5, 10),  u"+"_s + lines(3, 4),
                           u"~"_s + lines(2, 60),  u"+"_s + lines(1, 1)};
    }
    void the_window_shows_what_a_whole_repaint_would()
    {
        QFETCH(QStringList, steps);
        ShownPane shown({420, 180});
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        settle();
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            if (step.startsWith(u'+') || step.startsWith(u'!')) {
                pane->appendText(step.mid(1));
                pane->scrollToEnd();
                if (step.startsWith(u'!'))
                    pane->viewport()->update(QRect(150, 20, 30, 80));
            } else if (step.startsWith(u'~')) {
                pane->appendText(step.mid(1));
            } else if (step == u"select") {
                const qsizetype top = pane->firstVisibleLine();
                pane->select({top + 1, 3}, {top + 4, 2});
            } else if (step == u"unselect") {
                pane->select(pane->cursorPosition(), pane->cursorPosition());
            } else if (step == u"wider" || step == u"narrower") {
                const QSize size = step == u"wider" ? QSize(520, 240) : QSize(260, 120);
                shown.window.resize(size);
                pane->resize(size);
            } else if (step.endsWith(u"font")) {
                pane->setFont(sans(step.startsWith(u"bigger") ? 17 : 10));
            } else if (step == u"clear") {
                pane->clear();
            } else if (step == u"up") {
                pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->value() - 7);
            }
            settle();
            const QImage actual = on_screen(shown);
            const QImage expected = painted_whole(*pane);
            QVERIFY(!expected.isNull());
            const QString difference = first_difference(actual, expected);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(u"after step %1 (%2): %3"_s.arg(i + 1).arg(
                         QString(step.left(12)).replace(u'\n', u'|'), difference)));
        }
    }

    // Following its end, a pane that a flood carried a page or more past since its last paint
    // waits for the next jump of the page; the lines are all there meanwhile, and whatever else
    // asks for a repaint shows the newest page at once.
    void a_flood_waits_for_the_next_jump_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the wait ends") << u"no wait"_s;
        QTest::newRow("a shorter wait runs out") << u"short wait"_s;
        QTest::newRow("the user scrolls up") << u"scroll"_s;
        QTest::newRow("a selection") << u"select"_s;
        QTest::newRow("cleared") << u"clear"_s;
    }
    void a_flood_waits_for_the_next_jump()
    {
        QFETCH(QString, then);
        ShownPane shown({420, 180});
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        pane->appendText(lines(20, 30));
        pane->scrollToEnd();
        settle();
        const QImage before = on_screen(shown);
        QCOMPARE(before, painted_whole(*pane));

        pane->setJumpScrollInterval(600000);
        PaintedArea painted(pane->viewport());
        pane->appendText(lines(20, 40));
        pane->scrollToEnd();
        settle();
        QCOMPARE(painted.paints, 0);
        QCOMPARE(on_screen(shown), before);
        QCOMPARE(pane->lineCount(), 41);
        QVERIFY(pane->isAtEnd());

        if (then == u"no wait") {
            pane->setJumpScrollInterval(0);
        } else if (then == u"short wait") {
            pane->setJumpScrollInterval(300);
        } else if (then == u"scroll") {
            pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->value() - 5);
        } else if (then == u"select") {
            const qsizetype top = pane->firstVisibleLine();
            pane->select({top + 1, 2}, {top + 2, 6});
        } else if (then == u"clear") {
            pane->clear();
        }
        settle();
        QTRY_VERIFY(painted.paints > 0);
        const QString difference = first_difference(on_screen(shown), painted_whole(*pane));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Lines that move the page by less than its height show at once, however recent the last
    // paint: only a flood waits.
    void less_than_a_page_shows_at_once_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("more");
        QTest::addColumn<bool>("wrap");
        QTest::newRow("the first lines") << 0 << 3 << false;
        QTest::newRow("a full page and a few") << 20 << 3 << false;
        QTest::newRow("a page less one") << 20 << 9 << false;
        QTest::newRow("wrapped") << 20 << 3 << true;
    }
    void less_than_a_page_shows_at_once()
    {
        QFETCH(int, first);
        QFETCH(int, more);
        QFETCH(bool, wrap);
        ShownPane shown({420, 180});
        QVERIFY(shown.exposed());
        LinePane *pane = shown.pane;
        pane->setWordWrap(wrap);
        pane->appendText(lines(first, 30));
        pane->scrollToEnd();
        settle();
        const int page = pane->viewport()->height() / QFontMetrics(pane->font()).lineSpacing();
        QVERIFY2(more < page, "the lines must fit on one page");

        pane->setJumpScrollInterval(600000);
        PaintedArea painted(pane->viewport());
        pane->appendText(lines(more, 30));
        pane->scrollToEnd();
        settle();
        QVERIFY(painted.paints > 0);
        const QString difference = first_difference(on_screen(shown), painted_whole(*pane));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_MAIN(TestPanePartialRepaint)
#include "test_pane_partial_repaint.moc"

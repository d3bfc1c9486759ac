#include "gui/panes/line_pane.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Jumps across a long text, as the accessibility interface and the benchmark make them: the line
// asked for ends up on screen however far away it was, with as little scrolling as that needs.
class TestPaneFarLines : public QObject
{
    Q_OBJECT
private slots:
    void any_line_comes_on_screen_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<qsizetype>("from"); // -1: the end
        QTest::addColumn<qsizetype>("to");
        QTest::addColumn<bool>("at_bottom"); // the line is the last one shown, else the first
        for (const bool wrap : {false, true}) {
            const QByteArray name = wrap ? "wrapped, " : "not wrapped, ";
            QTest::newRow(name + "top to middle")
                << wrap << qsizetype(0) << qsizetype(5000) << true;
            QTest::newRow(name + "top to the last line")
                << wrap << qsizetype(0) << qsizetype(9999) << true;
            QTest::newRow(name + "end to the first line")
                << wrap << qsizetype(-1) << qsizetype(0) << false;
            QTest::newRow(name + "middle back to line 3")
                << wrap << qsizetype(5000) << qsizetype(3) << false;
            QTest::newRow(name + "just below the page")
                << wrap << qsizetype(0) << qsizetype(12) << true;
        }
    }
    void any_line_comes_on_screen()
    {
        QFETCH(bool, wrap);
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, to);
        QFETCH(bool, at_bottom);
        QWidget window;
        auto *pane = new LinePane(&window);
        pane->setWordWrap(wrap);
        pane->resize(300, 160);
        window.resize(300, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString text;
        for (int i = 0; i < 10000; ++i)
            text += u"line "_s + QString::number(i) + u'\n';
        pane->appendText(text.chopped(1));
        QCoreApplication::processEvents();
        if (from < 0)
            pane->scrollToEnd();
        else
            pane->showLine(from);
        const QRect before = pane->characterRect({to, 0});
        QVERIFY(before.isEmpty());

        pane->showLine(to);
        const QRect shown = pane->characterRect({to, 0});
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.bottom() < pane->viewport()->height());
        if (at_bottom) {
            // One row further down would leave the page.
            QVERIFY(shown.bottom() + shown.height() >= pane->viewport()->height());
        } else {
            QCOMPARE(pane->firstVisibleLine(), to);
        }
    }
};

QTEST_MAIN(TestPaneFarLines)
#include "test_pane_far_lines.moc"

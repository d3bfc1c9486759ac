#include "support/app_fixture.h"

#include "gui/panes/line_pane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Lines of every kind the pane stores differently: Latin-1, beyond Latin-1, a run of hex bytes,
// empty, and the open last line; CR LF and CR breaks among the LFs.
const QStringList LINES = {
    u"[10:30:00.123] RAW \u2192 12.50 g"_s,
    u"[10:30:00.123] --> 12.50 g"_s,
    u""_s,
    u"caf\u00e9 1.0 kg"_s,
    u"UnicodeDecodeError. Raw Hex: 0A FF 3C 00 81 9E 7F"_s,
    u"\u4e2d\u6587 3 lb"_s,
    u"last"_s,
};
const QString TEXT = LINES[0] + u"\r\n"_s + LINES[1] + u'\n' + LINES[2] + u'\r' + LINES[3] + u'\n' +
                     LINES[4] + u'\n' + LINES[5] + u"\r\n"_s + LINES[6];

LinePane *pane_named(AppFixture &f, const QString &name)
{
    return name == u"console"_s ? f->ui().debug_console : f->ui().data_display;
}

// A window with both panes holding the lines, and a limit of a few lines instead of a million.
struct CopyFixture
{
    AppFixture f;
    LinePane *pane;

    explicit CopyFixture(const QString &which) : pane(pane_named(f, which))
    {
        f.root()->show();
        f->ui().notebook->setCurrentIndex(pane == f->ui().data_display ? 0 : 1);
        QCoreApplication::processEvents();
        for (LinePane *p : {f->ui().data_display, f->ui().debug_console}) {
            // Lines of any shape, which no cache would hold: the pane keeps its own.
            p->setLineSource(nullptr);
            p->appendText(TEXT);
            p->setLargeCopyLimits({3, 2});
        }
        QCoreApplication::processEvents();
        pane->setFocus();
        QApplication::clipboard()->setText(u"before"_s);
    }

    // What the copy of the selection puts on the clipboard when it is small.
    QString small_copy()
    {
        pane->setLargeCopyLimits({LINES.size(), 2});
        pane->copy();
        const QString text = QApplication::clipboard()->text();
        pane->setLargeCopyLimits({3, 2});
        QApplication::clipboard()->setText(u"before"_s);
        return text;
    }
};

void copy_by(LinePane *pane, const QString &way)
{
    if (way == u"Ctrl+C"_s) {
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        return;
    }
    // The menu runs its own loop: choose Copy from inside it.
    bool chosen = false;
    QTimer::singleShot(0, pane, [&chosen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == u"&Copy"_s && action->isEnabled()) {
                action->trigger();
                chosen = true;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10),
                            pane->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(pane, &event);
    QVERIFY(chosen);
}

} // namespace

class TestLargeCopy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The question comes only above the limit, with the count as the user writes numbers; at or
    // below it the copy happens at once as it always did.
    void question_only_above_the_limit_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<LinePane::Position>("from");
        QTest::addColumn<LinePane::Position>("to");
        QTest::addColumn<QString>("question");        // empty: none
        QTest::addColumn<QList<qsizetype>>("pieces"); // the progress after each, two lines a piece
        QTest::newRow("console, all seven lines, limit 6")
            << u"console"_s << qsizetype(6) << LinePane::Position{0, 0} << LinePane::Position{6, 4}
            << u"Copy 7 lines to the clipboard?"_s << QList<qsizetype>{2, 4, 6, 7};
        QTest::newRow("console, all seven lines, limit 7")
            << u"console"_s << qsizetype(7) << LinePane::Position{0, 0} << LinePane::Position{6, 4}
            << QString() << QList<qsizetype>{};
        // Up to the start of a line: that line gives nothing and is not counted.
        QTest::newRow("console, up to the start of the last line, limit 5")
            << u"console"_s << qsizetype(5) << LinePane::Position{0, 0} << LinePane::Position{6, 0}
            << u"Copy 6 lines to the clipboard?"_s << QList<qsizetype>{2, 4, 6};
        QTest::newRow("display, up to the start of line 4, limit 3")
            << u"display"_s << qsizetype(3) << LinePane::Position{1, 5} << LinePane::Position{4, 0}
            << QString() << QList<qsizetype>{};
        QTest::newRow("display, up to column 1 of line 4, limit 3")
            << u"display"_s << qsizetype(3) << LinePane::Position{1, 5} << LinePane::Position{4, 1}
            << u"Copy 4 lines to the clipboard?"_s << QList<qsizetype>{2, 4};
        QTest::newRow("display, across one break, limit 1")
            << u"display"_s << qsizetype(1) << LinePane::Position{3, 1} << LinePane::Position{4, 3}
            << u"Copy 2 lines to the clipboard?"_s << QList<qsizetype>{2};
    }
    void question_only_above_the_limit()
    {
        QFETCH(QString, pane);
        QFETCH(qsizetype, limit);
        QFETCH(LinePane::Position, from);
        QFETCH(LinePane::Position, to);
        QFETCH(QString, question);
        QFETCH(QList<qsizetype>, pieces);
        CopyFixture c(pane);
        c.pane->select(from, to);
        const QString small = c.small_copy();
        c.pane->setLargeCopyLimits({limit, 2});
        c.f.prompts->yes_no_answers = {true};
        c.pane->copy();
        if (question.isEmpty()) {
            QVERIFY(c.f.prompts->shown.isEmpty());
            QVERIFY(c.f.prompts->progress.isEmpty());
            QCOMPARE(QApplication::clipboard()->text(), small);
            return;
        }
        QCOMPARE(c.f.prompts->shown.size(), 1);
        QCOMPARE(c.f.prompts->shown[0].kind, u"yes_no"_s);
        QCOMPARE(c.f.prompts->shown[0].title, u"Copy"_s);
        QCOMPARE(c.f.prompts->shown[0].text, question + u"\n\nThis may take a while."_s);
        QTRY_VERIFY(!c.pane->isCopying());
        QCOMPARE(c.f.prompts->progress.size(), 1);
        QCOMPARE(c.f.prompts->progress[0].values, pieces);
        QCOMPARE(QApplication::clipboard()->text(), small);
    }

    // The count is grouped the way the user's locale writes numbers.
    void count_in_the_users_locale()
    {
        CopyFixture c(u"console"_s);
        QString many;
        for (int i = 0; i < 1200; ++i)
            many += u"\n"_s + QString::number(i);
        c.pane->appendText(many);
        c.pane->setLargeCopyLimits({1000, 500});
        c.pane->selectAll();
        c.pane->copy();
        QCOMPARE(c.f.prompts->shown.size(), 1);
        QCOMPARE(c.f.prompts->shown[0].text,
                 u"Copy 1,207 lines to the clipboard?\n\nThis may take a while."_s);
    }

    // No leaves the clipboard alone; Yes fills it in pieces over several turns of the event
    // loop with exactly what a small copy gives; Cancel in the progress at any piece leaves it
    // alone. The progress closes in every case.
    void answers_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("cancel_at"); // the report at which Cancel is pressed; -1: never
        QTest::addColumn<bool>("copied");
        for (const QString &pane : {u"console"_s, u"display"_s}) {
            for (const QString &way : {u"Ctrl+C"_s, u"menu"_s}) {
                const QString name = pane + u", "_s + way + u", "_s;
                QTest::newRow(qPrintable(name + u"No"_s)) << pane << way << false << -1 << false;
                QTest::newRow(qPrintable(name + u"Yes"_s)) << pane << way << true << -1 << true;
            }
        }
        QTest::newRow("console, Ctrl+C, Cancel at the first piece")
            << u"console"_s << u"Ctrl+C"_s << true << 0 << false;
        QTest::newRow("display, menu, Cancel at the middle piece")
            << u"display"_s << u"menu"_s << true << 1 << false;
        // Everything is put together, but the user said Cancel before it reached the clipboard.
        QTest::newRow("console, menu, Cancel at the last piece")
            << u"console"_s << u"menu"_s << true << 2 << false;
    }
    void answers()
    {
        QFETCH(QString, pane);
        QFETCH(QString, way);
        QFETCH(bool, yes);
        QFETCH(int, cancel_at);
        QFETCH(bool, copied);
        CopyFixture c(pane);
        // From inside the second line to inside the open last one: six lines, three pieces.
        c.pane->select({1, 3}, {6, 2});
        const QString small = c.small_copy();
        QCOMPARE(
            small,
            (QStringList{LINES[1].sliced(3)} + LINES.mid(2, 4) + QStringList{u"la"_s}).join(u'\n'));
        c.f.prompts->yes_no_answers = {yes};
        if (cancel_at >= 0)
            c.f.prompts->cancel_progress_at = cancel_at;

        copy_by(c.pane, way);
        QCOMPARE(c.f.prompts->titles(), QStringList{u"Copy"_s});
        QCOMPARE(QApplication::clipboard()->text(), u"before"_s);
        if (!yes) {
            QVERIFY(!c.pane->isCopying());
            QVERIFY(c.f.prompts->progress.isEmpty());
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::clipboard()->text(), u"before"_s);
            return;
        }
        QVERIFY(c.pane->isCopying());
        QTRY_VERIFY(!c.pane->isCopying());
        QCOMPARE(c.f.prompts->progress.size(), 1);
        const FakePrompts::Progress &progress = c.f.prompts->progress[0];
        QCOMPARE(progress.title, u"Copy"_s);
        QCOMPARE(progress.maximum, qsizetype(6));
        const QList<qsizetype> all_pieces{2, 4, 6};
        QCOMPARE(progress.values, copied ? all_pieces : all_pieces.first(cancel_at + 1));
        QVERIFY(!progress.open);
        QCOMPARE(QApplication::clipboard()->text(), copied ? small : u"before"_s);
    }

    // Clear Data while a copy is under way ends it: nothing of the cleared text reaches the
    // clipboard, and the progress closes.
    void clearing_ends_the_copy()
    {
        CopyFixture c(u"display"_s);
        c.pane->selectAll();
        c.f.prompts->yes_no_answers = {true};
        c.pane->copy();
        QVERIFY(c.pane->isCopying());
        QCoreApplication::processEvents(); // the first piece
        QCOMPARE(c.f.prompts->progress[0].values, QList<qsizetype>{2});
        c.f->clear_data_and_display();
        QVERIFY(!c.pane->isCopying());
        QTRY_VERIFY(!c.f.prompts->progress[0].open);
        QCOMPARE(c.f.prompts->progress[0].values, QList<qsizetype>{2});
        QCOMPARE(QApplication::clipboard()->text(), u"before"_s);
    }

    // The real progress: window-modal over the pane's window, shown at once, Cancel reported,
    // gone with its report.
    void real_progress_dialog()
    {
        QWidget window;
        window.show();
        Prompts prompts;
        std::unique_ptr<ProgressReport> report =
            prompts.show_progress(&window, u"Copy"_s, u"Copying 3 lines"_s, 3);
        QPointer<QProgressDialog> dialog = window.findChild<QProgressDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->windowTitle(), u"Copy"_s);
        QCOMPARE(dialog->labelText(), u"Copying 3 lines"_s);
        QVERIFY(report->advance(1));
        QCOMPARE(dialog->value(), 1);
        dialog->cancel();
        QVERIFY(!report->advance(2));
        report.reset();
        QVERIFY(!dialog);
    }

    // A pane on its own, with nobody to ask, copies any selection at once.
    void pane_without_host_copies_at_once()
    {
        LinePane pane;
        pane.appendText(TEXT);
        pane.setLargeCopyLimits({1, 1});
        pane.selectAll();
        QApplication::clipboard()->setText(u"before"_s);
        pane.copy();
        QVERIFY(!pane.isCopying());
        QCOMPARE(QApplication::clipboard()->text(), LINES.join(u'\n'));
    }
};

QTEST_MAIN(TestLargeCopy)
#include "test_large_copy.moc"

// Windows on a 1600x1000 screen at a scale factor of 2, which leaves 800x500 to lay out in:
// none may open larger than the screen, and each keeps its place by the usual rule.
#include "gui/app/app_startup.h"
#include "support/app_fixture.h"
#include "support/offscreen_screen.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

namespace {

QRect available_area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The main window as the program places it at start-up, with the theme applied.
bool start(AppFixture &f)
{
    center_window(f.root());
    return QTest::qWaitForWindowExposed(f.root());
}

} // namespace

class TestSmallScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(apply_theme(*qApp), std::nullopt);
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(800, 500));
    }

    // 80 % of the screen, centred, although the controls want more room than that: they
    // scroll instead of pushing the window past the screen.
    void main_window_fits_the_screen()
    {
        AppFixture f;
        QVERIFY(start(f));
        QCOMPARE(QRect(f.root()->pos(), f.root()->size()), QRect(80, 50, 640, 400));
        QVERIFY(available_area().contains(f.root()->frameGeometry()));
        QVERIFY(f.root()->minimumSizeHint().width() <= 640);
        QVERIFY(f.root()->minimumSizeHint().height() <= 400);
        // The controls scroll into sight as the Tab key reaches them.
        auto *scroll = f.root()->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QWidget *viewport = scroll->viewport();
        QWidget *browse = f->ui().browse_button;
        const auto in_sight = [viewport](QWidget *w) {
            return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
        };
        QVERIFY(!in_sight(browse));
        f->ui().file_path_entry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f->ui().file_path_entry, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), browse);
        QVERIFY(in_sight(browse));
    }

    // Asked for 800x600, the Instructions window gets what the screen has, less the frame the
    // main window shows, and is centred over the main window by the usual rule.
    void secondary_windows_fit_the_screen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("wanted");
        QTest::newRow("instructions") << "instructions" << QSize(800, 600);
        QTest::newRow("version keeps its size") << "version" << QSize(280, 140);
        QTest::newRow("contact keeps its size") << "contact" << QSize(300, 150);
    }
    void secondary_windows_fit_the_screen()
    {
        QFETCH(QString, window);
        QFETCH(QSize, wanted);
        AppFixture f;
        QVERIFY(start(f));
        const SizeLimit limit = window_size_limit(f.root());
        QVERIFY(limit.width <= 800 && limit.height <= 500);
        QRect placed; // the frame's position, the client area's size, as the rule places them
        f.prompts->on_dialog = [&placed](QDialog &d) { placed = QRect(d.pos(), d.size()); };
        if (window == "instructions")
            f->show_instructions();
        else if (window == "version")
            f->show_version_info();
        else
            f->show_contact_info();

        const QSize expected = wanted.boundedTo(QSize(limit.width, limit.height));
        QCOMPARE(placed.size(), expected);
        const QRect main(f.root()->pos(), f.root()->size());
        // The halves round toward minus infinity, as the placement rule says.
        const auto floor_half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
        QCOMPARE(placed.x(), main.x() + floor_half(main.width() - expected.width()));
        QCOMPARE(placed.y(), main.y() + floor_half(main.height() - expected.height()));
    }
};

int main(int argc, char **argv)
{
    if (!use_offscreen_screen(1600, 1000, 2.0))
        return 2;
    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_small_screen.moc"

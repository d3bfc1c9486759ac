/*
 * Opens the welcome window through the app's popup call and inspects it while it is modal, from
 * the callback the fixture runs on each dialog. One test checks placement, text, formatting and
 * resizing; the others follow the flag from the check box to the settings in memory, to
 * config.json and on to a second start. The callback has to be set before the popup call, and what
 * it sees is checked again after that call returns, when the window has to be gone.
 */
#include "support/app_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWindow>

namespace {

const QString welcome_title = QStringLiteral("Welcome to Duziraz Ozuv Azirav");

// One expected paragraph of the text area. The side margin stands for both the left and the right
// one, and the space below is compared with the block's bottom margin.
struct TagFormat
{
    QString text;
    int point_size;
    bool bold;
    bool italic;
    int space_below;
    int side_margin;
};

} // namespace

class TestWelcome : public QObject
{
    Q_OBJECT
private slots:
    void window_and_content()
    {
        AppFixture f;
        f.root()->resize(800, 600);
        f.root()->move(100, 50);
        // The main window has to be on screen first: the popup is centred over it, and its window
        // handle, compared below as the transient parent, is null until the native window exists.
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        bool seen = false;
        f.prompts->on_dialog = [&](QDialog &d) {
            // Set before the checks, because a failing check returns from the lambda alone and the
            // test carries on after the popup call. The flag then tells whether the window opened
            // at all.
            seen = true;
            QCOMPARE(d.windowTitle(), welcome_title);
            // Centred over the main window: x = 100 + (800 - 500) / 2 = 250 and y = 50 + (600 -
            // 200) / 2 = 250.
            QCOMPARE(d.pos(), QPoint(250, 250));
            QCOMPARE(d.size(), QSize(500, 200));
            // Equal limits would mean a fixed size, and the resize at the end of this callback
            // needs a window that can grow.
            QVERIFY(d.minimumSize() != d.maximumSize());
            QCOMPARE(d.parentWidget(), f.root());
            QCOMPARE(d.windowHandle()->transientParent(), f.root()->windowHandle());
            QCOMPARE(QApplication::activeModalWidget(), &d);
            QVERIFY(d.findChildren<QPushButton *>().isEmpty());

            auto *area = d.findChild<QTextEdit *>();
            QVERIFY(area);
            QVERIFY(area->isReadOnly());
            QCOMPARE(area->frameShape(), QFrame::NoFrame);
            QCOMPARE(area->wordWrapMode(), QTextOption::WordWrap);
            QCOMPARE(area->document()->documentMargin(), 20.0);
            const TagFormat expected[] = {
                {QStringLiteral("Welcome!"), 24, true, false, 20, 0},
                {QStringLiteral("Thank you for using the Doduzud EV232 Erid Irider."), 12, false,
                 false, 15, 20},
                {QStringLiteral(
                     "For detailed usage information, please see the user guide in the menu "
                     "under 'Help' -> 'Instructions'."),
                 10, false, true, 25, 20}};
            QTextBlock block = area->document()->begin();
            for (const TagFormat &tag : expected) {
                QVERIFY(block.isValid());
                QCOMPARE(block.text(), tag.text);
                const QTextBlockFormat format = block.blockFormat();
                // The mask drops the vertical bits, which share the same flags value.
                QCOMPARE(format.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
                QCOMPARE(format.bottomMargin(), qreal(tag.space_below));
                QCOMPARE(format.leftMargin(), qreal(tag.side_margin));
                QCOMPARE(format.rightMargin(), qreal(tag.side_margin));
                // The first fragment speaks for the whole paragraph, so a format change further
                // along the line is not looked at.
                const QFont font = block.begin().fragment().charFormat().font();
                QCOMPARE(font.families().value(0), QStringLiteral("Segoe UI"));
                QCOMPARE(font.pointSize(), tag.point_size);
                QCOMPARE(font.bold(), tag.bold);
                QCOMPARE(font.italic(), tag.italic);
                block = block.next();
            }
            // One empty trailing paragraph is accepted after the three expected ones.
            QVERIFY(!block.isValid() || block.text().isEmpty());

            const QString before = area->toPlainText();
            area->setFocus();
            QTest::keyClicks(area, QStringLiteral("typed"));
            QTest::keyClick(area, Qt::Key_Backspace);
            QCOMPARE(area->toPlainText(), before);

            auto *check = d.findChild<QCheckBox *>();
            QVERIFY(check);
            QCOMPARE(check->text(), QStringLiteral("Don't show this again"));
            QVERIFY(!check->isChecked());
            const QRect check_rect(check->mapTo(&d, QPoint(0, 0)), check->size());
            // One pixel of slack for integer rounding: a box 150 wide at x = 175 in a window 500
            // wide covers 175 to 324, whose centre comes out as 249, not 250.
            QVERIFY(qAbs(check_rect.center().x() - d.width() / 2) <= 1);
            QVERIFY(check_rect.top() >= area->geometry().bottom());

            // Enlarging the window enlarges the text area; the row with the box keeps its height.
            const int area_height = area->height();
            const int row_height = d.height() - area_height;
            d.resize(700, 400);
            // The height grows from 200 to 400, and the text area has to take all of that. The
            // check retries because the layout may need the event loop to settle.
            QTRY_COMPARE(area->height(), area_height + 200);
            QCOMPARE(d.height() - area->height(), row_height);
        };
        f->_show_welcome_popup();
        QVERIFY(seen);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(f.printed.isEmpty());
    }

    // An odd number of clicks leaves the box ticked, which turns the flag off: 3 clicks give 3 % 2
    // == 1, so show_welcome is expected to be false.
    void flag_follows_the_box_at_closing_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("with_escape");
        QTest::addColumn<bool>("show_welcome");
        QTest::newRow("unticked") << 0 << false << true;
        QTest::newRow("ticked") << 1 << false << false;
        QTest::newRow("ticked then unticked") << 2 << false << true;
        QTest::newRow("ticked, unticked, ticked") << 3 << false << false;
        QTest::newRow("ticked, closed with Escape") << 1 << true << false;
    }
    void flag_follows_the_box_at_closing()
    {
        QFETCH(int, clicks);
        QFETCH(bool, with_escape);
        QFETCH(bool, show_welcome);
        AppFixture f;
        f.root()->show();
        // The baud rate is a bystander: the whole object is compared at the end, so a close that
        // dropped or altered other settings would fail.
        AppTestAccess::config_data(f.app()) =
            QJsonObject{{QStringLiteral("show_welcome"), true},
                        {QStringLiteral("baud_rate"), QStringLiteral("19200")}};
        QPointer<QDialog> window;
        f.prompts->on_dialog = [&](QDialog &d) {
            window = &d;
            auto *check = d.findChild<QCheckBox *>();
            QVERIFY(check);
            // The click aims near the left edge, where the box is drawn, instead of at the
            // widget's centre, the default.
            for (int i = 0; i < clicks; ++i)
                QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(6, check->height() / 2));
            QCOMPARE(check->isChecked(), clicks % 2 == 1);
            // Nothing changes until the window closes.
            QCOMPARE(f->config_data().value(QStringLiteral("show_welcome")), QJsonValue(true));
            if (with_escape) {
                QTest::keyClick(&d, Qt::Key_Escape);
                QVERIFY(!d.isVisible());
            }
        };
        f->_show_welcome_popup();
        // The pointer clears itself when the dialog is destroyed, so this asks for more than a
        // hidden window.
        QVERIFY(window.isNull());
        QCOMPARE(f->config_data(),
                 (QJsonObject{{QStringLiteral("show_welcome"), show_welcome},
                              {QStringLiteral("baud_rate"), QStringLiteral("19200")}}));
    }

    void shown_once_per_run()
    {
        AppFixture f;
        f->_show_welcome_popup();
        f->_show_welcome_popup();
        QCOMPARE(f.prompts->dialog_titles, QStringList{welcome_title});
    }

    // Needs the settings file writer: the flag travels to config.json only at the orderly close.
    void ticked_flag_reaches_the_settings_file()
    {
        AppFixture::Options options;
        options.show_welcome = true; // first start: no settings file
        AppFixture f(options);
        f.root()->show();
        f.prompts->on_dialog = [](QDialog &d) {
            auto *check = d.findChild<QCheckBox *>();
            QVERIFY(check);
            QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier,
                              QPoint(6, check->height() / 2));
        };
        f->_show_welcome_popup();
        // The second app below shares these prompts, so the ticking callback must not run for its
        // dialogs.
        f.prompts->on_dialog = nullptr;
        f.root()->close();
        // The file is read only once the window is destroyed, since closing goes on in the event
        // loop after close() returns.
        QTRY_VERIFY_WITH_TIMEOUT(f.window_destroyed(), 5000);

        QFile file(f.settings_dir() + QStringLiteral("/config.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        // A missing key or unreadable JSON yields an undefined value, which differs from false and
        // fails here too.
        QCOMPARE(saved.value(QStringLiteral("show_welcome")), QJsonValue(false));

        // The next start shows no welcome window.
        auto *root = new QMainWindow;
        Services services;
        services.prompts = f.prompts;
        services.print = [](const QString &) {};
        auto *app = new SerialDataLoggerApp(root, services);
        Q_UNUSED(app);
        // Gives a welcome window opened from the event loop time to appear; it would add a second
        // title to the shared list.
        QTest::qWait(400);
        QCOMPARE(f.prompts->dialog_titles, QStringList{welcome_title});
        delete root;
    }
};

QTEST_MAIN(TestWelcome)
#include "test_welcome.moc"

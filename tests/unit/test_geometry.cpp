/*
 * Checks the arithmetic that places windows and the choice of the folder for resource files,
 * without opening a window. Geometries are compared as text in the form WIDTHxHEIGHT+X+Y, where a
 * negative offset keeps its plus sign, as in "+-1". The main window is centred on the screen and
 * other windows on the main window, each with and without a size limit. The resource tests pass
 * made-up folders as arguments, so nothing has to be installed.
 */
#include "gui/app/resource_path.h"
#include "gui/widgets/window_geometry.h"

#include <QTest>

class TestGeometry : public QObject
{
    Q_OBJECT
private slots:
    // The window takes 80 % of the screen in each direction, and the offset is half of what
    // remains.
    void center_window_data()
    {
        QTest::addColumn<int>("screen_width");
        QTest::addColumn<int>("screen_height");
        QTest::addColumn<QString>("geometry");
        QTest::newRow("800x600") << 800 << 600 << "640x480+80+60";
        // 80 % of 683 is 546.4, cut to 546, and 80 % of 383 is 306.4, cut to 306. The offsets come
        // from the cut sizes: (683 - 546) / 2 = 68.5 gives 68, and (383 - 306) / 2 = 38.5 gives
        // 38.
        QTest::newRow("683x383 truncates sizes and offsets") << 683 << 383 << "546x306+68+38";
        QTest::newRow("1920x1080") << 1920 << 1080 << "1536x864+192+108";
    }
    void center_window()
    {
        QFETCH(int, screen_width);
        QFETCH(int, screen_height);
        QFETCH(QString, geometry);
        QCOMPARE(center_window_geometry(screen_width, screen_height).to_string(), geometry);
    }

    // No window opens larger than the screen's available area: at a scale factor of 2 a
    // 1600x1000 screen offers 800x500, less task bars and the window's frame.
    void center_window_within_a_limit_data()
    {
        QTest::addColumn<int>("screen_width");
        QTest::addColumn<int>("screen_height");
        QTest::addColumn<int>("max_width");
        QTest::addColumn<int>("max_height");
        QTest::addColumn<QString>("geometry");
        QTest::newRow("80 % fits: unchanged") << 800 << 500 << 780 << 440 << "640x400+80+50";
        // The height is cut from 400 to 380 before centring, so the offset grows to (500 - 380) /
        // 2 = 60. The width is under its limit and stays at 640.
        QTest::newRow("height beyond the limit") << 800 << 500 << 780 << 380 << "640x380+80+60";
        // Centring uses the full screen, not the limit: (800 - 601) / 2 and (500 - 301) / 2 are
        // both 99.5 and become 99.
        QTest::newRow("both beyond, odd halves truncate")
            << 800 << 500 << 601 << 301 << "601x301+99+99";
        // A limit of zero is taken literally and does not mean "no limit": the size becomes zero
        // and the offset is the middle of the screen.
        QTest::newRow("limit of zero") << 800 << 500 << 0 << 0 << "0x0+400+250";
    }
    void center_window_within_a_limit()
    {
        QFETCH(int, screen_width);
        QFETCH(int, screen_height);
        QFETCH(int, max_width);
        QFETCH(int, max_height);
        QFETCH(QString, geometry);
        QCOMPARE(center_window_geometry(screen_width, screen_height, {max_width, max_height})
                     .to_string(),
                 geometry);
    }

    void center_toplevel_within_a_limit_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("max_width");
        QTest::addColumn<int>("max_height");
        QTest::addColumn<QString>("geometry");
        // The height is cut from 600 to 470 first, then centred on the main window: x = 80 + (640
        // - 800) / 2 = 0 and y = 50 + (400 - 470) / 2 = 15.
        QTest::newRow("instructions on a 800x500 area")
            << "640x400+80+50" << 800 << 600 << 800 << 470 << "800x470+0+15";
        QTest::newRow("instructions narrower too")
            << "640x400+80+50" << 800 << 600 << 700 << 470 << "700x470+50+15";
        // The limit never enlarges a window. Here x = 80 + (640 - 280) / 2 = 260 and y = 50 + (400
        // - 140) / 2 = 180.
        QTest::newRow("small window stays as asked")
            << "640x400+80+50" << 280 << 140 << 800 << 470 << "280x140+260+180";
        QTest::newRow("exactly the limit")
            << "640x400+80+50" << 800 << 470 << 800 << 470 << "800x470+0+15";
    }
    void center_toplevel_within_a_limit()
    {
        QFETCH(QString, main);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, max_width);
        QFETCH(int, max_height);
        QFETCH(QString, geometry);
        // Splitting at "x" and "+" turns "640x400+80+50" into width, height, x and y, in the order
        // WindowGeometry takes them. The text must have all four parts, as they are read by index
        // without a check.
        const QStringList parts = main.split(QRegularExpression(QStringLiteral("[x+]")));
        const WindowGeometry m{parts[0].toInt(), parts[1].toInt(), parts[2].toInt(),
                               parts[3].toInt()};
        QCOMPARE(center_toplevel_geometry(m, width, height, {max_width, max_height}).to_string(),
                 geometry);
    }

    void center_toplevel_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("geometry");
        QTest::newRow("version") << "800x600+100+50" << 280 << 140 << "280x140+360+280";
        QTest::newRow("instructions") << "800x600+100+50" << 800 << 600 << "800x600+100+50";
        QTest::newRow("contact") << "800x600+100+50" << 300 << 150 << "300x150+350+275";
        QTest::newRow("welcome") << "800x600+100+50" << 500 << 200 << "500x200+250+250";
        // (799 - 800) / 2 is -0.5 and must become -1. Plain integer division in C++ rounds toward
        // zero and would give 0, so the calculation has to round down.
        QTest::newRow("wider than main rounds down")
            << "799x600+0+0" << 800 << 600 << "800x600+-1+0";
        // A window taller than the main window may start above the screen's edge; without a limit
        // the offset is not raised to zero.
        QTest::newRow("taller by 100 gives -50") << "800x500+0+0" << 800 << 600 << "800x600+0+-50";
    }
    void center_toplevel()
    {
        QFETCH(QString, main);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, geometry);
        const QStringList parts = main.split(QRegularExpression(QStringLiteral("[x+]")));
        const WindowGeometry m{parts[0].toInt(), parts[1].toInt(), parts[2].toInt(),
                               parts[3].toInt()};
        QCOMPARE(center_toplevel_geometry(m, width, height).to_string(), geometry);
    }

    // The executable's folder decides: the installed bin folder leads to the data folder, a bundle
    // to the Resources folder beside MacOS, and any other folder tried here is used as it is.
    void resource_directory_data()
    {
        QTest::addColumn<QString>("app_dir");
        QTest::addColumn<bool>("bundle");
        QTest::addColumn<QString>("expected");
        QTest::newRow("build tree: next to the executable")
            << "/home/u/build/src" << false << "/home/u/build/src";
        QTest::newRow("installed: the data folder")
            << "/usr/local/bin" << false << "/usr/local/share/serial-data-logger";
        QTest::newRow("macOS bundle: Resources") << "/Applications/L.app/Contents/MacOS" << true
                                                 << "/Applications/L.app/Contents/Resources";
    }
    void resource_directory()
    {
        QFETCH(QString, app_dir);
        QFETCH(bool, bundle);
        QFETCH(QString, expected);
        QCOMPARE(resource_directory_for(app_dir, QStringLiteral("/usr/local/bin"),
                                        QStringLiteral("/usr/local/share/serial-data-logger"),
                                        bundle),
                 expected);
    }

    // The lookup returns an absolute path even for a file that does not exist, so getting a path
    // back says nothing about whether the file can be opened.
    void resource_path_does_not_test_existence()
    {
        const QString path = resource_path(QStringLiteral("no-such-icon.ico"));
        QVERIFY(path.endsWith(QStringLiteral("no-such-icon.ico")));
        QVERIFY(QFileInfo(path).isAbsolute());
    }
};

QTEST_GUILESS_MAIN(TestGeometry)
#include "test_geometry.moc"

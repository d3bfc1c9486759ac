#include "gui/app/serial_data_logger_app.h"

#include "gui/app/app_startup.h"
#include "gui/widgets/window_geometry.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>

void SerialDataLoggerApp::create_menu()
{
    // Alt+H and Alt+A open the menus; the window's labels keep other letters.
    QMenuBar *menu_bar = root_->menuBar();

    // The program's own menus come before Help and About.
    QMenu *file_menu = menu_bar->addMenu(tr("&File"));
    file_menu->setTearOffEnabled(false);
    file_menu->addAction(tr("&Sessions..."), this, &SerialDataLoggerApp::show_sessions);
    // The button's own click, so the item does exactly what the button does; the button does
    // not exist yet, and create_widgets() makes the item follow its enabled state.
    save_data_action_ = file_menu->addAction(tr("Save &Data"), this, [this] {
        if (ui_.save_button)
            ui_.save_button->click();
    });
    save_data_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save_data_action_->setEnabled(false);
    file_menu->addSeparator();
    // A close request like the window's own, so the unsaved-data question is asked alike.
    QAction *quit = file_menu->addAction(tr("&Quit"), root_, &QWidget::close);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *view_menu = menu_bar->addMenu(tr("&View"));
    view_menu->setTearOffEnabled(false);
    view_menu->addAction(tr("&Live Chart..."), this, &SerialDataLoggerApp::show_live_chart);

    _create_options_menu();

    QMenu *help_menu = menu_bar->addMenu(tr("&Help"));
    help_menu->setTearOffEnabled(false);
    QAction *instructions =
        help_menu->addAction(tr("&Instructions"), this, &SerialDataLoggerApp::show_instructions);
    instructions->setShortcut(QKeySequence(Qt::Key_F1));
    help_menu->addAction(tr("&Contact Information"), this, &SerialDataLoggerApp::show_contact_info);

    QMenu *about_menu = menu_bar->addMenu(tr("&About"));
    about_menu->setTearOffEnabled(false);
    about_menu->addAction(tr("&Version"), this, &SerialDataLoggerApp::show_version_info);
    about_menu->addAction(tr("&Ardvane"), this, &SerialDataLoggerApp::open_about_us_website);
}

void SerialDataLoggerApp::open_about_us_website()
{
    // Only a launcher that fails with an error is reported; "no browser found" is its own business.
    if (auto error = services_.prompts->open_url(QUrl(QStringLiteral(LOGGER_WEBSITE_URL)))) {
        services_.prompts->show_error(root_, tr("Error"),
                                      tr("Could not open website. Error: %1").arg(*error));
    }
}

void SerialDataLoggerApp::center_toplevel(QWidget *window, int width, int height)
{
    // Layout work still queued could change the main window's size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Like center_window: the position is the frame's, the size the client area's.
    const WindowGeometry main_window{root_->width(), root_->height(), root_->x(), root_->y()};
    // Never larger than the screen leaves room for, with a frame like the main window's.
    const WindowGeometry g =
        center_toplevel_geometry(main_window, width, height, window_size_limit(root_));
    window->resize(g.width, g.height);
    window->move(g.x, g.y);
}

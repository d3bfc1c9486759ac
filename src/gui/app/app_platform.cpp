#include "gui/app/serial_data_logger_app.h"

#include <QApplication>
#include <QMainWindow>

void SerialDataLoggerApp::_setup_macos_dock_events()
{
#ifdef Q_OS_MACOS
    // A click on the dock icon reaches Qt as the application becoming active again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && root_ && root_->isMinimized())
                    deiconify_window();
            });
#endif
}

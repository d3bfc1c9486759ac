/*
 * Sets the Windows app id before QApplication exists, builds the window and runs the event loop.
 */
#include "app/app_startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    set_windows_app_id();
    QApplication app(argc, argv);
    start_main_window(app);
    return QApplication::exec();
}

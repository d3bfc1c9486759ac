#include "app/app_startup.h"
#include "app/console_output.h"
#include "app/serial_data_logger_app.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    set_windows_app_id();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("serial-data-logger"));

    auto *root = new QMainWindow;
    root->setAttribute(Qt::WA_DeleteOnClose, false);
    if (auto error = apply_theme(app))
        print_line_to_stdout(QStringLiteral("The theme cannot be applied: %1").arg(*error));
    center_window(root);
    set_main_window_icon(root, print_line_to_stdout);

    // The program ends when the shutdown sequence destroys the main window.
    QObject::connect(root, &QObject::destroyed, &app, &QCoreApplication::quit);
    new SerialDataLoggerApp(root);
    return QApplication::exec();
}

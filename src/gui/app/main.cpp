#include "gui/app/app_startup.h"
#include "gui/app/command_line.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const QString version = QStringLiteral(LOGGER_VERSION);
    // The usage and the version need no display (e.g. over ssh); anything else is read once
    // QApplication has taken Qt's own options (-platform, -style...).
    if (asks_only_for_information(argc, argv, version)) {
        QCoreApplication app(argc, argv);
        return print_answer(*answer_command_line(QCoreApplication::arguments(), version));
    }
    set_windows_app_id();
    // The desktop matches the windows to the installed desktop entry, and its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ardvane.SerialDataLogger"));
    QApplication app(argc, argv);
    install_translators(app);
    if (const auto answer = answer_command_line(QCoreApplication::arguments(), version))
        return print_answer(*answer);
    start_main_window(app);
    return QApplication::exec();
}

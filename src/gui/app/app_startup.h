#pragma once

#include "gui/widgets/window_placement.h"

#include <QString>

#include <functional>
#include <optional>

class QApplication;
class QCoreApplication;
class QIcon;
class QMainWindow;
class QWidget;

// Steps of the entry point, each usable on its own in tests.
void set_windows_app_id();                             // Windows only; its result is not examined
std::optional<QString> apply_theme(QApplication &app); // the error text when it failed
// Sets the platform's window icon; prints "Failed to set icon in main block: {error}" on failure.
void set_main_window_icon(QWidget *window, const std::function<void(const QString &)> &print);
// The program's texts and Qt's own (standard buttons, file dialogs) in the system's language,
// where a translation exists; English otherwise.
void install_translators(QCoreApplication &app);

// Everything the entry point does between creating the QApplication and running its event loop:
// the main window with its theme, place and icon, and the application object in it. The program
// quits when the shutdown sequence destroys the returned window.
QMainWindow *start_main_window(QApplication &app);

#pragma once

#include "app/geometry.h"

#include <QString>

#include <functional>
#include <optional>

class QApplication;
class QIcon;
class QMainWindow;
class QWidget;

// Steps of the entry point, each usable on its own in tests.
void set_windows_app_id();                             // Windows only; its result is not examined
std::optional<QString> apply_theme(QApplication &app); // the error text when it failed
void center_window(QWidget *window);
// The largest client size a window may open with on the screen of `framed`: the available area
// less the frame that window has (none while it has never been shown).
SizeLimit window_size_limit(const QWidget *framed);
// Sets the platform's window icon; prints "Failed to set icon in main block: {error}" on failure.
void set_main_window_icon(QWidget *window, const std::function<void(const QString &)> &print);

// Everything the entry point does between creating the QApplication and running its event loop:
// the main window with its theme, place and icon, and the application object in it. The program
// quits when the shutdown sequence destroys the returned window.
QMainWindow *start_main_window(QApplication &app);

// Loads an icon file; Qt accepts a missing or broken image without complaint, so the file is
// checked first. Returns the error text on failure.
std::optional<QString> load_icon_file(const QString &path, QIcon &icon);

#pragma once

#include "gui/widgets/window_geometry.h"

#include <QString>

#include <optional>

class QIcon;
class QWidget;

// Hides the window, sizes it to 80 % of its screen (within the available area), centres it and
// shows it again.
void center_window(QWidget *window);
// The largest client size a window may open with on the screen of `framed`: the available area
// less the frame that window has (none while it has never been shown).
SizeLimit window_size_limit(const QWidget *framed);
// Loads an icon file; Qt accepts a missing or broken image without complaint, so the file is
// checked first. Returns the error text on failure.
std::optional<QString> load_icon_file(const QString &path, QIcon &icon);

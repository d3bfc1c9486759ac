#pragma once

#include <QString>

struct WindowGeometry
{
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;

    // Tk's geometry string "{width}x{height}+{x}+{y}"; a negative offset shows as "+-1".
    QString to_string() const;
    friend bool operator==(const WindowGeometry &, const WindowGeometry &) = default;
};

// 80 % of the screen, centred; sizes and offsets truncated toward zero.
WindowGeometry center_window_geometry(int screen_width, int screen_height);

// A secondary window of the given size centred over the main window; the halves are
// rounded toward minus infinity, so a window wider than its parent may get x = -1.
WindowGeometry center_toplevel_geometry(const WindowGeometry &main_window, int width, int height);

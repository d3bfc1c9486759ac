#pragma once

#include <QString>

#include <limits>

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

// The largest size a window may open with: the screen's available area (without task bars and
// docks) less the frame the window manager puts around the window.
struct SizeLimit
{
    int width = std::numeric_limits<int>::max();
    int height = std::numeric_limits<int>::max();
};

// 80 % of the screen, centred; sizes and offsets truncated toward zero. A side longer than the
// limit shrinks to it and is centred the same way.
WindowGeometry center_window_geometry(int screen_width, int screen_height, SizeLimit limit = {});

// A secondary window of the given size centred over the main window; the halves are
// rounded toward minus infinity, so a window wider than its parent may get x = -1. A side
// longer than the limit shrinks to it first.
WindowGeometry center_toplevel_geometry(const WindowGeometry &main_window, int width, int height,
                                        SizeLimit limit = {});

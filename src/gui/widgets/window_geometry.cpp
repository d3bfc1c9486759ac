/*
 * Computes window sizes and positions as plain integers, without touching a window or a screen.
 */
#include "gui/widgets/window_geometry.h"

#include <algorithm>

QString WindowGeometry::to_string() const
{
    return QStringLiteral("%1x%2+%3+%4").arg(width).arg(height).arg(x).arg(y);
}

WindowGeometry center_window_geometry(int screen_width, int screen_height, SizeLimit limit)
{
    // A 1920x1080 screen without a limit gives 1536x864+192+108.
    WindowGeometry g;
    g.width = std::min(static_cast<int>(screen_width * 0.8), limit.width);
    g.height = std::min(static_cast<int>(screen_height * 0.8), limit.height);
    g.x = static_cast<int>(screen_width / 2.0 - g.width / 2.0);
    g.y = static_cast<int>(screen_height / 2.0 - g.height / 2.0);
    return g;
}

static int floor_half(int v)
{
    // Plain division truncates toward zero, so -1 / 2 would be 0; this gives -1, and -2 for -3.
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

WindowGeometry center_toplevel_geometry(const WindowGeometry &main_window, int width, int height,
                                        SizeLimit limit)
{
    width = std::min(width, limit.width);
    height = std::min(height, limit.height);
    return {width, height, main_window.x + floor_half(main_window.width - width),
            main_window.y + floor_half(main_window.height - height)};
}

/*
 * Applies the computed geometry to real windows and checks icon files before they are used.
 */
#include "gui/widgets/window_placement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QScreen>
#include <QWidget>

void center_window(QWidget *window)
{
    window->hide();
    // Lets pending events run before the window is resized and moved; user input is held back
    // meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(800, 600);
    const WindowGeometry g =
        center_window_geometry(size.width(), size.height(), window_size_limit(window));
    window->resize(g.width, g.height);
    window->move(g.x, g.y);
    window->show();
}

SizeLimit window_size_limit(const QWidget *framed)
{
    const QScreen *screen = framed->screen() ? framed->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QSize area = screen->availableSize();
    // resize() takes the client size, so the frame must come off the available area: 1920x1040
    // with a frame of 2x32 leaves 1918x1008.
    const QSize frame = framed->frameGeometry().size() - framed->geometry().size();
    return {area.width() - frame.width(), area.height() - frame.height()};
}

std::optional<QString> load_icon_file(const QString &path, QIcon &icon)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("No such file: '%1'").arg(path);
    QImageReader reader(path);
    if (!reader.canRead())
        return QStringLiteral("'%1': %2").arg(path, reader.errorString());
    // From here on the caller's icon is replaced, even if the last check fails; the earlier
    // failures leave it as it was.
    icon = QIcon(path);
    if (icon.isNull())
        return QStringLiteral("'%1' is not a usable icon").arg(path);
    return std::nullopt;
}

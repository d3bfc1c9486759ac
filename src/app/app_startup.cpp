/*
 * Brings up the main window in a fixed order: theme, placement, icon, and last the application
 * object that fills it. The theme and icon loaders return an error text instead of stopping, and
 * that text is only printed, so a failure there still leaves a running program. Placement combines
 * the whole screen's size with a limit taken from the available area less the window's frame.
 */
#include "app/app_startup.h"

#include "app/console_output.h"
#include "app/geometry.h"
#include "app/resource_path.h"
#include "app/serial_data_logger_app.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#ifdef Q_OS_WIN
void set_windows_app_id_impl();
#endif

void set_windows_app_id()
{
#ifdef Q_OS_WIN
    set_windows_app_id_impl();
#endif
}

std::optional<QString> apply_theme(QApplication &app)
{
    // The theme is compiled into a static library, whose resources must be registered by hand.
    Q_INIT_RESOURCE(resources);
    QFile file(QStringLiteral(":/theme.qss"));
    // The sheet is opened before any style is set, so a failure leaves the application's look
    // untouched.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return file.errorString();
    app.setStyle(QStringLiteral("Fusion"));
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    return std::nullopt;
}

void center_window(QWidget *window)
{
    window->hide();
    // Pending events are handled while the window is hidden; user input stays queued until the
    // event loop runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without any screen, 800 x 600 stands in so that the geometry can still be computed.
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
    // For example, a frame geometry of 802 x 632 around a client area of 800 x 600 gives a frame
    // of 2 x 32, so an available area of 1920 x 1040 allows 1918 x 1008.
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
    // The first two errors leave the caller's icon alone; from here on it is replaced, even if the
    // last check fails.
    icon = QIcon(path);
    if (icon.isNull())
        return QStringLiteral("'%1' is not a usable icon").arg(path);
    return std::nullopt;
}

void set_main_window_icon(QWidget *window, const std::function<void(const QString &)> &print)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Ardvane.ico");
#else
    const QString name = QStringLiteral("Ardvane.png");
#endif
    QIcon icon;
    if (auto error = load_icon_file(resource_path(name), icon)) {
        print(QStringLiteral("Failed to set icon in main block: %1").arg(*error));
        return;
    }
#ifdef Q_OS_WIN
    window->setWindowIcon(icon);
#else
    // The default icon of every window created from now on.
    QApplication::setWindowIcon(icon);
    window->setWindowIcon(icon);
#endif
#else
    Q_UNUSED(window);
    Q_UNUSED(print);
#endif
}

QMainWindow *start_main_window(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("serial-data-logger"));
    auto *root = new QMainWindow;
    // Closing must not delete the window, because its deletion is what ends the program through
    // the connection below.
    root->setAttribute(Qt::WA_DeleteOnClose, false);
    if (auto error = apply_theme(app))
        print_line_to_stdout(QStringLiteral("The theme cannot be applied: %1").arg(*error));
    // Placement comes before the application object, whose constructor maximizes the window on
    // macOS and would otherwise be overridden.
    center_window(root);
    set_main_window_icon(root, print_line_to_stdout);
    QObject::connect(root, &QObject::destroyed, &app, &QCoreApplication::quit);
    // Not leaked: the constructor passes root to QObject as parent, so the window deletes the
    // object with itself.
    new SerialDataLoggerApp(root);
    return root;
}

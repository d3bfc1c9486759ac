#include "gui/app/app_startup.h"

#include "core/util/console_output.h"
#include "gui/app/resource_path.h"
#include "gui/app/serial_data_logger_app.h"
#include "gui/widgets/window_placement.h"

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
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return file.errorString();
    app.setStyle(QStringLiteral("Fusion"));
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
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
    root->setAttribute(Qt::WA_DeleteOnClose, false);
    if (auto error = apply_theme(app))
        print_line_to_stdout(QStringLiteral("The theme cannot be applied: %1").arg(*error));
    center_window(root);
    set_main_window_icon(root, print_line_to_stdout);
    QObject::connect(root, &QObject::destroyed, &app, &QCoreApplication::quit);
    new SerialDataLoggerApp(root);
    return root;
}

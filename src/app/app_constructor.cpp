#include "app/serial_data_logger_app.h"

#include "app/widget_tooltip.h"
#include "lines/line_patterns.h"

#include <QCloseEvent>
#include <QDir>
#include <QMainWindow>
#include <QTimer>

SerialDataLoggerApp::SerialDataLoggerApp(QMainWindow *root_, Services services)
    : QObject(root_),
      root(root_),
      output_filepath(QString()),
      auto_scroll_var(true),
      file_format_var(QStringLiteral("CSV")),
      encoding_var(QStringLiteral("ascii")),
      port_var(QString()),
      baud_var(QStringLiteral("9600")),
      databits_var(QStringLiteral("8")),
      stopbits_var(QStringLiteral("1")),
      parity_var(QStringLiteral("None")),
      services_(services.with_defaults())
{
    // 1. title
    root->setWindowTitle(QStringLiteral("Doduzud EV232 Erid Irider"));
    // 2. macOS starts zoomed, over the 80 % placement of start-up.
#ifdef Q_OS_MACOS
    root->setWindowState(root->windowState() | Qt::WindowMaximized);
#endif
    // 3. menu bar
    create_menu();
    // 4. the state fields are the members above, created in their declared order.
    // 5. settings folder, created with any missing parents; an existing one is reused as it is.
    const QString settings_dir = QDir::homePath() + QStringLiteral("/.DuzirazOzuvAzirav");
    QDir().mkpath(settings_dir);
    config_file = settings_dir + QStringLiteral("/config.json");
    config_data = QJsonObject();
    // 6. line patterns and time formats
    WEIGHT_PATTERN = make_weight_pattern();
    DATE_PATTERN = make_date_pattern();
    SEPARATOR_PATTERN = make_separator_pattern();
    time_format_options = build_time_format_options();
    // 7. widgets
    create_widgets();
    // 8. settings (may arm the welcome window first)
    _load_config();
    // 9. the port scan, after the welcome window's timer
    QTimer::singleShot(100, this, &SerialDataLoggerApp::populate_com_ports);
    // 10. the close request runs the shutdown sequence instead of closing at once
    root->installEventFilter(this);
    // 11. the format watcher, after the settings load so that its writes don't trigger it
    connect(&file_format_var, &BoundText::written, this, &SerialDataLoggerApp::_on_format_change);
    // 12.
    _setup_macos_dock_events();
}

SerialDataLoggerApp::~SerialDataLoggerApp() = default;

bool SerialDataLoggerApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == root && event->type() == QEvent::Close) {
        event->ignore();
        on_closing();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SerialDataLoggerApp::deiconify_window()
{
    root->setWindowState(root->windowState() & ~Qt::WindowMinimized);
    root->show();
    root->raise();
    root->activateWindow();
}

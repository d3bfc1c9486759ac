#include "gui/app/serial_data_logger_app.h"

#include "core/settings/settings_json.h"
#include "gui/app/app_journal.h"
#include "gui/app/app_publishing.h"
#include "gui/panes/line_pane.h"
#include "gui/panes/pane_batcher.h"
#include "gui/widgets/choice_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

namespace {

// The panes are brought up to date before every box, whoever opens it.
Services with_flush_before_boxes(Services services, SerialDataLoggerApp *app)
{
    services.prompts =
        std::make_shared<PromptsBeforeBox>(services.prompts, [app] { app->_flush_panes(); });
    return services;
}

} // namespace

SerialDataLoggerApp::SerialDataLoggerApp(QMainWindow *root, Services services)
    : QObject(root), root_(root),
      services_(with_flush_before_boxes(services.with_defaults(), this)),
      instrument_(services_.clock, services_.print)
{
    root_->setWindowTitle(tr("Doduzud EV232 Erid Irider"));
    // macOS starts zoomed, over the 80 % placement of start-up.
#ifdef Q_OS_MACOS
    root_->setWindowState(root_->windowState() | Qt::WindowMaximized);
#endif
    create_menu();
    // An existing folder is reused as it is; missing parents are created.
    const QString settings_dir = QDir::homePath() + QStringLiteral("/.DuzirazOzuvAzirav");
    QDir().mkpath(settings_dir);
    config_file_ = settings_dir + QStringLiteral("/config.json");
    preferences_file_ = settings_dir + QStringLiteral("/preferences.json");
    create_widgets();
    // The journal opens, and the start offers back an unclean end's lines, before the settings
    // load arms the welcome window: the question always comes first.
    _open_journal(settings_dir);
    _offer_recovery();
    // Retention waits for the event loop: it reads the clock, and it is no reason to hold up the
    // start.
    QTimer::singleShot(0, this, &SerialDataLoggerApp::_apply_journal_retention);
    // May arm the welcome window, whose timer must come before the port scan's.
    _load_config();
    _load_preferences();
    // After the window is up, since it may ask for the broker's password.
    QTimer::singleShot(0, this, &SerialDataLoggerApp::_start_publishing);
    QTimer::singleShot(100, this, &SerialDataLoggerApp::populate_com_ports);
    // The close request runs the shutdown sequence instead of closing at once.
    root_->installEventFilter(this);
    connect(&instrument_.acquisition(), &Acquisition::tick_due, this,
            &SerialDataLoggerApp::process_queue);
    connect(&instrument_.acquisition(), &Acquisition::reconnected, this,
            &SerialDataLoggerApp::_on_reconnected);
    // Watched only after the settings load, so that its writes don't trigger it; every choice
    // counts, also of the format already shown.
    connect(ui_.file_format_combo, &QComboBox::activated, this,
            &SerialDataLoggerApp::_on_format_change);
    _setup_macos_dock_events();
}

// Without the orderly shutdown the journal's session stays open, as after a crash: what was
// handed over is committed, and the next start offers it back.
SerialDataLoggerApp::~SerialDataLoggerApp()
{
    instrument_.journal().send_batch();
    // The writer reports its last commits while it shuts down, after the journal's other parts
    // have gone: nothing here may take them in any more.
    if (journal_ && journal_->writer) {
        journal_->writer->disconnect(this);
        journal_->writer->disconnect(&instrument_.journal());
    }
    // The panes outlive the caches they read (the window deletes them after this object).
    ui_.debug_console->setLineSource(nullptr);
    ui_.data_display->setLineSource(nullptr);
}

bool SerialDataLoggerApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == root_ && event->type() == QEvent::Close) {
        event->ignore();
        on_closing();
        return true;
    }
    if (watched == ui_.save_button && event->type() == QEvent::EnabledChange && save_data_action_)
        save_data_action_->setEnabled(ui_.save_button->isEnabled());
    return QObject::eventFilter(watched, event);
}

void SerialDataLoggerApp::deiconify_window()
{
    root_->setWindowState(root_->windowState() & ~Qt::WindowMinimized);
    root_->show();
    root_->raise();
    root_->activateWindow();
}

void SerialDataLoggerApp::_flush_panes()
{
    // Before the widgets exist (a box from the menu bar's creation) there is nothing to flush.
    if (panes_)
        panes_->flush();
}

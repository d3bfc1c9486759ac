#pragma once

#include "core/instrument/instrument.h"
#include "core/settings/preferences.h"
#include "core/settings/settings_json.h"
#include "gui/app/app_services.h"
#include "gui/app/main_window_ui.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QCheckBox;
class QDialog;
class QMainWindow;
class QPushButton;
class ChartWindow;
class PaneBatcher;
struct AppJournal;
struct AppPublishing;
struct JournalSessionInfo;
struct AppTestAccess;

// The application object: the handlers the window's controls and timers call, in the order the
// program's flows need them. The work itself belongs to its parts: the window's widgets
// (MainWindowUi), the received lines and measurements (Session), the port and its reader
// (Acquisition), and the pane batching with its deferred status line (PaneBatcher).
class SerialDataLoggerApp : public QObject
{
    Q_OBJECT
public:
    explicit SerialDataLoggerApp(QMainWindow *root, Services services = {});
    ~SerialDataLoggerApp() override;

    // ---- start-up, main window, status line ----
    void create_widgets();
    void update_status(const QString &message, const QString &style = QStringLiteral("dark"));
    void _setup_macos_dock_events();
    void deiconify_window();

    // ---- port scan, connection control, pump ----
    void populate_com_ports();
    void connect_serial();
    void disconnect_serial();
    void toggle_controls_state(bool is_connected);
    void process_queue();

    // ---- line handler and panes ----
    void _parse_packet(const QByteArray &packet);
    // The same, with the time format as the box shows it (it cannot change within one tick).
    void _parse_packet(const QByteArray &packet, const QString &time_format);
    void _log_to_console(const QString &message);
    void update_display(const QString &message);
    void clear_data_and_display();
    // Scrolling and the status line wait for this: each costs a layout, and only the last can
    // be seen. It runs at the end of each pump tick and before any box opens.
    void _flush_panes();

    // ---- writers, save flow, save-button rule ----
    void _save_parsed_data(const QString &filepath);
    void _save_debug_log(const QString &filepath);
    void save_data_to_file();
    // True when the user chose a file; false when the dialog was cancelled.
    bool select_output_file();
    void _on_format_change();
    void _update_save_button_state();
    void _on_tab_change(int index);

    // ---- settings file, shutdown ----
    void _load_config();
    void _save_config();
    // What a missing settings file means; the form shows it before the load.
    StoredSettings _default_settings() const;
    void _apply_settings(const StoredSettings &settings);
    void on_closing();
    void _perform_shutdown();
    bool _worker_alive() const;

    // ---- menu bar, information windows, welcome window ----
    void create_menu();
    void show_instructions();
    void show_contact_info();
    void show_version_info();
    void open_about_us_website();
    void _show_welcome_popup();
    void center_toplevel(QWidget *window, int width, int height);
    void copy_email();
    void on_welcome_close();

    // ---- further windows ----
    // Opens the live chart, or brings it to the front when it is open already.
    void show_live_chart();
    // Lists the sessions the journal keeps, to export or delete one.
    void show_sessions();
    // The broker readings are published to, and what is published.
    void show_publishing();

    // ---- preferences (Options menu), automatic reconnection ----
    void _load_preferences();
    void _save_preferences();
    void set_reconnect_automatically(bool on);
    // Where a lost port's return shows; the journal's next session begins here too.
    void _on_reconnected(std::uint64_t lost_connection, std::uint64_t new_connection);

    // ---- what the rest of the program and the tests may read ----
    QMainWindow *root() const { return root_; }
    const Services &services() const { return services_; }
    const MainWindowUi &ui() const { return ui_; }
    const Instrument &instrument() const { return instrument_; }
    const Session &session() const { return instrument_.session(); }
    const Acquisition &acquisition() const { return instrument_.acquisition(); }
    const ChartModel &chart_model() const { return instrument_.chart_model(); }
    const MeasurementCache &data_cache() const { return session().data_cache(); }
    const PackedText &debug_log_cache() const { return session().debug_log_cache(); }
    bool is_dirty() const { return session().is_dirty(); }
    qint64 records_received() const { return session().records_received(); }
    bool is_running() const { return acquisition().is_running(); }
    const QJsonObject &config_data() const { return config_data_; }
    const QString &config_file() const { return config_file_; }
    const Preferences &preferences() const { return preferences_; }
    const QString &preferences_file() const { return preferences_file_; }

    // The form's values; each lives in its widget, which a user's choice changes.
    QString port_var() const;
    QString baud_var() const;
    QString databits_var() const;
    QString stopbits_var() const;
    QString parity_var() const;
    QString encoding_var() const;
    QString file_format_var() const;
    QString output_filepath() const;
    bool auto_scroll_var() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend struct AppTestAccess;

    // The panes' and the status line's share of each tick's lines.
    void _show_lines(const LineSpan &span);
    void _finish_earlier_connections();
    void _end_lost_connection();
    void _flush_panes_guarded();
    void _wait_for_lost_port();
    void _create_options_menu();
    void _show_file_error(const QString &error);
    Tab _current_tab() const;

    // The session journal: every line shown also goes to disk, and comes back after a crash.
    void _open_journal(const QString &folder);
    void _offer_recovery();
    void _restore_session(const std::vector<JournalSessionInfo> &chain);
    void _apply_journal_retention();
    void _journal_off(const QString &reason);
    // What the journal records of the connection a session begins with.
    JournalSessionStart _journal_session_start() const;
    void _journal_begin_session();
    void _journal_end_session();
    void _journal_shut_down();

    // Publishing the journal to an MQTT broker, with its label in the status bar.
    void _start_publishing();
    void _launch_publisher(const QString &password);
    void _stop_publishing();
    void _show_publishing_status();

    QMainWindow *root_;
    Services services_;
    MainWindowUi ui_;
    Instrument instrument_;
    PaneBatcher *panes_ = nullptr;
    QPointer<ChartWindow> chart_window_;
    QString config_file_;
    QJsonObject config_data_;
    bool shutdown_pending_ = false;
    QString preferences_file_;
    Preferences preferences_;
    QPointer<QAction> reconnect_action_;
    QPointer<QAction> save_data_action_;
    LocalDateTime connection_lost_at_;
    std::unique_ptr<AppJournal> journal_;
    // Declared after the journal: the publisher stops before the journal's writer goes.
    std::unique_ptr<AppPublishing> publishing_;

    QPointer<QPushButton> copy_email_button_;
    QPointer<QDialog> welcome_window_;
    QPointer<QCheckBox> dont_show_check_;
    bool welcome_shown_ = false;
};

#pragma once

#include "app/app_services.h"
#include "app/bound_variable.h"
#include "lines/measurement_cache.h"
#include "lines/measurement_record.h"
#include "lines/packed_text.h"
#include "lines/time_formats.h"
#include "serial/handoff_queue.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QTabWidget;
class ChoiceBox;
class LinePane;
class ToggleSwitch;
class Tooltip;
class SerialConnection;
class ReaderWorker;

// The one application object: owns every widget, every piece of state and every handler.
// Its methods are defined in the folder of the subsystem they belong to.
class SerialDataLoggerApp : public QObject
{
    Q_OBJECT
public:
    explicit SerialDataLoggerApp(QMainWindow *root, Services services = {});
    ~SerialDataLoggerApp() override;

    // ---- state, in the order the constructor creates it ----
    QMainWindow *root;
    std::shared_ptr<SerialConnection> serial_connection;
    std::atomic<bool> is_running{false};
    std::shared_ptr<ReaderWorker> worker_thread;
    HandoffQueue data_queue;
    MeasurementCache data_cache;
    PackedText debug_log_cache;
    bool is_dirty = false;
    qint64 records_received = 0;
    BoundText output_filepath;
    BoundFlag auto_scroll_var;
    BoundText file_format_var;
    BoundText encoding_var;
    BoundText port_var;
    BoundText baud_var;
    BoundText databits_var;
    BoundText stopbits_var;
    BoundText parity_var;
    QString config_file;
    QJsonObject config_data;
    QRegularExpression WEIGHT_PATTERN;
    QRegularExpression DATE_PATTERN;
    QRegularExpression SEPARATOR_PATTERN;
    std::vector<TimeFormatOption> time_format_options;

    // ---- widgets (create_widgets) ----
    ChoiceBox *com_port_combo = nullptr;
    QPushButton *refresh_button = nullptr;
    ChoiceBox *baud_rate_combo = nullptr;
    ChoiceBox *databits_combo = nullptr;
    ChoiceBox *stopbits_combo = nullptr;
    ChoiceBox *parity_combo = nullptr;
    ChoiceBox *encoding_combo = nullptr;
    ChoiceBox *time_format_combo = nullptr;
    ToggleSwitch *auto_scroll_check = nullptr;
    QTabWidget *notebook = nullptr;
    LinePane *data_display = nullptr;
    LinePane *debug_console = nullptr;
    QPushButton *connect_button = nullptr;
    QPushButton *disconnect_button = nullptr;
    QPushButton *clear_button = nullptr;
    ChoiceBox *save_mode_combo = nullptr;
    ChoiceBox *file_format_combo = nullptr;
    QPushButton *save_button = nullptr;
    QPushButton *browse_button = nullptr;
    QLineEdit *file_path_entry = nullptr;
    QLabel *status_label = nullptr;
    QLabel *maker_label = nullptr;
    Tooltip *maker_tooltip = nullptr;

    // ---- app/: start-up, main window, status line ----
    void create_widgets();
    void update_status(const QString &message, const QString &style = QStringLiteral("dark"));
    void _setup_macos_dock_events();
    void deiconify_window();
    const Services &services() const { return services_; }

    // ---- serial/: port scan, connection control, worker, pump ----
    void populate_com_ports();
    void connect_serial();
    void disconnect_serial();
    void toggle_controls_state(bool is_connected);
    void process_queue();

    // ---- lines/: line handler and panes ----
    void _parse_packet(const QByteArray &packet);
    void _log_to_console(const QString &message);
    void update_display(const QString &message);
    void clear_data_and_display();
    // Scrolling and the status line wait for the flush: each costs a layout, and only the last
    // can be seen. The pump flushes at the end of each tick and before a box opens.
    void _flush_panes();

    // ---- export/: writers, save flow, save-button rule ----
    void _save_parsed_data(const QString &filepath);
    void _save_debug_log(const QString &filepath);
    void save_data_to_file();
    void select_output_file();
    void _on_format_change();
    void _update_save_button_state();
    void _on_tab_change(int index);

    // ---- settings/: settings file, shutdown ----
    void _load_config();
    void _save_config();
    void on_closing();
    void _perform_shutdown();
    // Whether the reader worker of the latest connection still runs.
    bool _worker_alive() const;

    // ---- dialogs/: menu bar, information windows, welcome window ----
    void create_menu();
    void show_instructions();
    void show_contact_info();
    void show_version_info();
    void open_about_us_website();
    void _show_welcome_popup();
    void center_toplevel(QWidget *window, int width, int height);
    void copy_email();
    void on_welcome_close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Services services_;

    // ---- serial/ private state ----
    std::uint64_t connection_counter_ = 0;
    bool pump_tick_armed_ = false;
    // Declared after data_queue, so it stops the latest reader before the queue goes away.
    std::shared_ptr<class ReaderGuard> reader_guard_;
    std::uint64_t _current_connection_id() const;
    void _arm_pump_tick(int delay_ms);
    void _hand_over_packet(const QByteArray &packet);
    void _flush_panes_guarded();
    void _finish_earlier_connections();
    void _end_lost_connection();

    // ---- lines/ private state ----
    bool flush_scheduled_ = false;         // one zero-timer at most
    bool scroll_display_on_flush_ = false; // Auto-scroll was on for a line since the last flush
    void _schedule_flush();
    bool console_needs_scroll_ = false; // lines were appended since the console last scrolled
    bool status_pending_ = false;       // the latest measurement is not yet on the status line
    QString pending_value_;             // its value and unit
    QString pending_unit_;
    QString status_before_pending_;     // the status line's text when it was deferred
    void _defer_status(const QString &value, const QString &unit);

    // ---- settings/ private state ----
    bool shutdown_pending_ = false;

    // ---- dialogs/ private state ----
    QPointer<QPushButton> copy_email_button_;
    QPointer<QDialog> welcome_window_;
    QPointer<BoundFlag> dont_show_var;
    bool welcome_shown_ = false;
};

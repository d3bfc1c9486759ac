#include "gui/app/serial_data_logger_app.h"

#include "core/lines/cache_lines.h"
#include "gui/panes/line_pane.h"
#include "gui/panes/pane_batcher.h"
#include "gui/panes/pane_copy_prompts.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>

void SerialDataLoggerApp::create_widgets()
{
    ui_.setup(root_, session().time_format_labels());
    // A fresh form shows what a missing settings file means.
    _apply_settings(_default_settings());

    // The panes show the caches' lines instead of keeping copies of their own.
    ui_.debug_console->setLineSource(std::make_unique<ConsoleLines>(debug_log_cache()));
    ui_.data_display->setLineSource(std::make_unique<DisplayLines>(data_cache()));
    panes_ = new PaneBatcher(
        ui_.debug_console, ui_.data_display, ui_.status_label,
        [this](const QString &message, const QString &style) { update_status(message, style); },
        this);
    instrument_.add_sink([this](const LineSpan &span) { _show_lines(span); });
    // Both panes ask before a copy of millions of lines and show its progress.
    const auto copy_prompts = std::make_shared<PaneCopyPrompts>(services_.prompts);
    ui_.debug_console->setLargeCopyHost(copy_prompts);
    ui_.data_display->setLargeCopyHost(copy_prompts);

    connect(ui_.refresh_button, &QPushButton::clicked, this,
            &SerialDataLoggerApp::populate_com_ports);
    connect(ui_.connect_button, &QPushButton::clicked, this, &SerialDataLoggerApp::connect_serial);
    connect(ui_.disconnect_button, &QPushButton::clicked, this,
            &SerialDataLoggerApp::disconnect_serial);
    connect(ui_.clear_button, &QPushButton::clicked, this,
            &SerialDataLoggerApp::clear_data_and_display);
    connect(ui_.browse_button, &QPushButton::clicked, this,
            &SerialDataLoggerApp::select_output_file);
    connect(ui_.save_button, &QPushButton::clicked, this, &SerialDataLoggerApp::save_data_to_file);
    // The File menu's Save Data is enabled exactly when the button is, whoever changes it.
    save_data_action_->setEnabled(ui_.save_button->isEnabled());
    ui_.save_button->installEventFilter(this);
    // Bound once both tabs exist: the first addTab's implicit selection needs no handling.
    connect(ui_.notebook, &QTabWidget::currentChanged, this, &SerialDataLoggerApp::_on_tab_change);
}

QString SerialDataLoggerApp::port_var() const
{
    return ui_.com_port_combo->shown_text();
}

QString SerialDataLoggerApp::baud_var() const
{
    return ui_.baud_rate_combo->shown_text();
}

QString SerialDataLoggerApp::databits_var() const
{
    return ui_.databits_combo->shown_text();
}

QString SerialDataLoggerApp::stopbits_var() const
{
    return ui_.stopbits_combo->shown_text();
}

QString SerialDataLoggerApp::parity_var() const
{
    return ui_.parity_combo->shown_text();
}

QString SerialDataLoggerApp::encoding_var() const
{
    return ui_.encoding_combo->shown_text();
}

QString SerialDataLoggerApp::file_format_var() const
{
    return ui_.file_format_combo->shown_text();
}

QString SerialDataLoggerApp::output_filepath() const
{
    return ui_.file_path_entry->text();
}

bool SerialDataLoggerApp::auto_scroll_var() const
{
    return ui_.auto_scroll_check->isChecked();
}

void SerialDataLoggerApp::update_status(const QString &message, const QString &style)
{
    ui_.show_status_text(
        tr("Status: ") + message + tr(" | Records: ") + QString::number(records_received()), style);
}

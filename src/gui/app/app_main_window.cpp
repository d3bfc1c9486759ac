#include "gui/app/serial_data_logger_app.h"

#include "core/lines/cache_lines.h"
#include "gui/panes/line_pane.h"
#include "gui/panes/pane_batcher.h"
#include "gui/panes/pane_copy_prompts.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>

namespace {

void bind_line_edit(BoundText &variable, QLineEdit *edit)
{
    edit->setText(variable.get());
    QObject::connect(&variable, &BoundText::written, edit, [edit](const QString &value) {
        if (edit->text() != value)
            edit->setText(value);
    });
    QObject::connect(edit, &QLineEdit::textEdited, &variable,
                     [&variable](const QString &text) { variable.set(text); });
}

void bind_switch(BoundFlag &variable, ToggleSwitch *toggle)
{
    toggle->setChecked(variable.get());
    QObject::connect(&variable, &BoundFlag::written, toggle, [toggle](bool value) {
        if (toggle->isChecked() != value)
            toggle->setChecked(value);
    });
    QObject::connect(toggle, &QAbstractButton::clicked, &variable,
                     [&variable](bool checked) { variable.set(checked); });
}

} // namespace

void SerialDataLoggerApp::create_widgets()
{
    ui_.setup(root_, session_.time_format_labels());
    ui_.com_port_combo->bind(port_var);
    ui_.baud_rate_combo->bind(baud_var);
    ui_.databits_combo->bind(databits_var);
    ui_.stopbits_combo->bind(stopbits_var);
    ui_.parity_combo->bind(parity_var);
    ui_.encoding_combo->bind(encoding_var);
    bind_switch(auto_scroll_var, ui_.auto_scroll_check);
    ui_.file_format_combo->bind(file_format_var);
    bind_line_edit(output_filepath, ui_.file_path_entry);

    // The panes show the caches' lines instead of keeping copies of their own.
    ui_.debug_console->setLineSource(std::make_unique<ConsoleLines>(session_.debug_log_cache()));
    ui_.data_display->setLineSource(std::make_unique<DisplayLines>(session_.data_cache()));
    panes_ = new PaneBatcher(
        ui_.debug_console, ui_.data_display, ui_.status_label,
        [this](const QString &message, const QString &style) { update_status(message, style); },
        this);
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
    // Bound once both tabs exist: the first addTab's implicit selection needs no handling.
    connect(ui_.notebook, &QTabWidget::currentChanged, this, &SerialDataLoggerApp::_on_tab_change);
}

void SerialDataLoggerApp::update_status(const QString &message, const QString &style)
{
    ui_.show_status_text(QStringLiteral("Status: ") + message + QStringLiteral(" | Records: ") +
                             QString::number(session_.records_received()),
                         style);
}

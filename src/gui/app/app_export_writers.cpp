#include "gui/app/serial_data_logger_app.h"

#include "core/export/export_file.h"
#include "gui/widgets/choice_box.h"

#include <QMainWindow>

void SerialDataLoggerApp::_show_file_error(const QString &error)
{
    services_.prompts->show_error(root_, tr("File Error"), tr("Could not save file:\n") + error);
}

void SerialDataLoggerApp::_save_parsed_data(const QString &filepath)
{
    const SaveMode mode = save_mode_from_text(ui_.save_mode_combo->shown_text());
    const std::optional<MeasurementFormat> format = measurement_format_from_text(file_format_var());
    // A format from a hand-edited settings file has no table: refuse before touching the file,
    // so an overwrite never empties it for nothing, and keep the data marked unsaved.
    const std::optional<QString> error =
        format ? write_measurement_file(filepath, mode, *format, data_cache())
               : std::optional<QString>(
                     tr("Unknown file format \"%1\"; choose CSV or TXT.").arg(file_format_var()));
    if (error) {
        _show_file_error(*error);
        return;
    }
    instrument_.session().mark_saved();
    instrument_.journal().saved(JournalSaved::Measurements);
    services_.prompts->show_info(
        root_, tr("Success"),
        tr("Successfully saved %1 parsed records to\n%2").arg(data_cache().size()).arg(filepath));
}

void SerialDataLoggerApp::_save_debug_log(const QString &filepath)
{
    const SaveMode mode = save_mode_from_text(ui_.save_mode_combo->shown_text());
    const std::optional<QString> error =
        write_log_file(filepath, mode, debug_log_cache(), native_log_line_ends());
    if (error) {
        _show_file_error(*error);
        return;
    }
    instrument_.journal().saved(JournalSaved::Log);
    // is_dirty stays: it tracks the measurements, which a log save does not write.
    services_.prompts->show_info(root_, tr("Success"),
                                 tr("Successfully saved debug log to\n") + filepath);
}

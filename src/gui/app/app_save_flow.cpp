/*
 * Saves what the active tab shows, the measurements or the debug log, to a path the user picks.
 * The path entry links the steps: the dialog writes its choice there, and the save then reads the
 * path back. Changing the format rewrites the extension of a path already entered.
 */
#include "gui/app/serial_data_logger_app.h"

#include "core/export/save_path.h"

#include <QLineEdit>
#include <QMainWindow>

namespace {

// The debug log goes by its tab alone and ignores the format. For measurements, exactly "CSV"
// gives csv and any other format gives txt.
SaveDialogRequest save_dialog_request(int tab, const QString &file_format, const LocalDateTime &now)
{
    SaveDialogRequest request;
    request.initial_name = default_export_name(now);
    if (tab == int(Tab::DebugConsole)) {
        request.default_suffix = QStringLiteral("log");
        request.name_filters << SerialDataLoggerApp::tr("Log files (*.log)");
    } else if (file_format == u"CSV") {
        request.default_suffix = QStringLiteral("csv");
        request.name_filters << SerialDataLoggerApp::tr("CSV files (*.csv)");
    } else {
        request.default_suffix = QStringLiteral("txt");
        request.name_filters << SerialDataLoggerApp::tr("Text files (*.txt)");
    }
    request.name_filters << SerialDataLoggerApp::tr("All files (*.*)");
    return request;
}

} // namespace

void SerialDataLoggerApp::save_data_to_file()
{
    // Read once, so that the checks and the writing below agree on which export is meant.
    const int tab = ui_.current_tab_index();
    if (tab != int(Tab::DataDisplay) && tab != int(Tab::DebugConsole)) {
        services_.prompts->show_error(root_, tr("Error"), tr("Could not determine active tab."));
        return;
    }
    // The dialog comes before the data test; a cancelled dialog saves to the path already shown,
    // unless that path names the other tab's file: the log written over the measurements' CSV
    // (or the reverse) would destroy it, so that case is as quiet as an empty path.
    const bool chosen = select_output_file();
    const QString filepath = output_filepath();
    if (filepath.isEmpty())
        return;
    const ExportKind saving =
        tab == int(Tab::DebugConsole) ? ExportKind::Log : ExportKind::Measurements;
    // Only a path left from before is tested; one just picked in the dialog is taken as the user's
    // decision.
    if (!chosen && names_other_export(filepath, saving, native_path_style()))
        return;
    if (tab == int(Tab::DataDisplay)) {
        // Since the dialog came first, a path picked there stays in the entry even when there is
        // nothing to save.
        if (data_cache().empty()) {
            services_.prompts->show_warning(root_, tr("Warning"), tr("No parsed data to save."));
            return;
        }
        _save_parsed_data(filepath);
    } else {
        if (debug_log_cache().isEmpty()) {
            services_.prompts->show_warning(root_, tr("Warning"), tr("No debug log data to save."));
            return;
        }
        _save_debug_log(filepath);
    }
}

// False means only that no new path was picked; the entry then keeps its old text, which the
// caller may still use.
bool SerialDataLoggerApp::select_output_file()
{
    const SaveDialogRequest request =
        save_dialog_request(ui_.current_tab_index(), file_format_var(), services_.clock());
    const QString chosen = services_.prompts->ask_save_file(root_, request);
    if (chosen.isEmpty())
        return false;
    ui_.file_path_entry->setText(chosen);
    return true;
}

void SerialDataLoggerApp::_on_format_change()
{
    const QString path = output_filepath();
    // An empty path has no extension to change, and on other tabs the path may belong to the log,
    // which has no format.
    if (path.isEmpty() || ui_.current_tab_index() != int(Tab::DataDisplay))
        return;
    // The format's name in lower case serves as the extension, so "CSV" is passed on as "csv".
    ui_.file_path_entry->setText(
        replace_extension(path, file_format_var().toLower(), native_path_style()));
}

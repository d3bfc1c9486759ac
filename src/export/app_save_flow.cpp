/*
 * Runs a save from the active tab: asks for a path, checks that there is something to write and
 * hands the path to the measurement or the log writer. The steps share output_filepath:
 * select_output_file stores the chosen path, save_data_to_file reads it back and _on_format_change
 * adapts its extension.
 */
#include "app/serial_data_logger_app.h"

#include "export/save_path.h"

#include <QMainWindow>
#include <QTabWidget>

namespace {

// These follow the order of the pages in notebook and have to change with it.
constexpr int DATA_DISPLAY_TAB = 0;
constexpr int DEBUG_CONSOLE_TAB = 1;

SaveDialogRequest save_dialog_request(int tab, const QString &file_format, const LocalDateTime &now)
{
    SaveDialogRequest request;
    request.initial_name = default_export_name(now);
    // The console tab is tested first because the measurement format plays no part there.
    // Elsewhere any format text other than "CSV" is offered as plain text.
    if (tab == DEBUG_CONSOLE_TAB) {
        request.default_suffix = QStringLiteral("log");
        request.name_filters << QStringLiteral("Log files (*.log)");
    } else if (file_format == u"CSV") {
        request.default_suffix = QStringLiteral("csv");
        request.name_filters << QStringLiteral("CSV files (*.csv)");
    } else {
        request.default_suffix = QStringLiteral("txt");
        request.name_filters << QStringLiteral("Text files (*.txt)");
    }
    request.name_filters << QStringLiteral("All files (*.*)");
    return request;
}

} // namespace

void SerialDataLoggerApp::save_data_to_file()
{
    // The index is -1 when there is no page; that case ends here too, before a path is asked for.
    const int tab = notebook->currentIndex();
    if (tab != DATA_DISPLAY_TAB && tab != DEBUG_CONSOLE_TAB) {
        _flush_panes();
        services().prompts->show_error(root, QStringLiteral("Error"),
                                       QStringLiteral("Could not determine active tab."));
        return;
    }
    // The dialog comes before the data test; a cancelled dialog saves to the path already shown.
    select_output_file();
    const QString filepath = output_filepath.get();
    // Empty here means that the dialog was cancelled with no earlier path to fall back on, so it
    // ends without a message.
    if (filepath.isEmpty())
        return;
    if (tab == DATA_DISPLAY_TAB) {
        if (data_cache.empty()) {
            _flush_panes();
            services().prompts->show_warning(root, QStringLiteral("Warning"),
                                             QStringLiteral("No parsed data to save."));
            return;
        }
        _save_parsed_data(filepath);
    } else {
        if (debug_log_cache.isEmpty()) {
            _flush_panes();
            services().prompts->show_warning(root, QStringLiteral("Warning"),
                                             QStringLiteral("No debug log data to save."));
            return;
        }
        _save_debug_log(filepath);
    }
}

void SerialDataLoggerApp::select_output_file()
{
    const SaveDialogRequest request =
        save_dialog_request(notebook->currentIndex(), file_format_var.get(), services().clock());
    _flush_panes();
    const QString chosen = services().prompts->ask_save_file(root, request);
    // A cancelled dialog gives an empty text, which must not wipe out the earlier path.
    if (!chosen.isEmpty())
        output_filepath.set(chosen);
}

void SerialDataLoggerApp::_on_format_change()
{
    const QString path = output_filepath.get();
    // On the console tab the path keeps its extension, since the format concerns only
    // measurements.
    if (path.isEmpty() || notebook->currentIndex() != DATA_DISPLAY_TAB)
        return;
    // The format text doubles as the extension: "CSV" is passed on as "csv", without a dot.
    output_filepath.set(
        replace_extension(path, file_format_var.get().toLower(), native_path_style()));
}

#include "gui/app/serial_data_logger_app.h"

#include "gui/widgets/choice_box.h"

#include <QPushButton>

void SerialDataLoggerApp::_update_save_button_state()
{
    // The measurements' tab saves the measurements, any other tab the console; no tab, nothing.
    const int tab = ui_.current_tab_index();
    bool something_to_save = false;
    if (tab == int(Tab::DataDisplay))
        something_to_save = !data_cache().empty();
    else if (tab > int(Tab::DataDisplay))
        something_to_save = !debug_log_cache().isEmpty();
    ui_.save_button->setEnabled(!is_running() && something_to_save);
}

void SerialDataLoggerApp::_on_tab_change(int)
{
    _update_save_button_state();
    const int tab = ui_.current_tab_index();
    if (tab < 0)
        return;
    // Only the measurement export has a format to choose.
    ui_.file_format_combo->set_state(tab == int(Tab::DataDisplay) ? ChoiceBox::State::ReadOnly
                                                                  : ChoiceBox::State::Disabled);
}

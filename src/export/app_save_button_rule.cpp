#include "app/serial_data_logger_app.h"

#include "app/widget_choice_box.h"

#include <QPushButton>
#include <QTabWidget>

void SerialDataLoggerApp::_update_save_button_state()
{
    // Tab 0 saves the measurements, any other tab the console; no tab, nothing to save.
    const int tab = notebook->currentIndex();
    bool something_to_save = false;
    if (tab == 0)
        something_to_save = !data_cache.empty();
    else if (tab > 0)
        something_to_save = !debug_log_cache.isEmpty();
    save_button->setEnabled(!is_running && something_to_save);
}

void SerialDataLoggerApp::_on_tab_change(int)
{
    _update_save_button_state();
    const int tab = notebook->currentIndex();
    if (tab < 0)
        return;
    // Only the measurement export has a format to choose.
    file_format_combo->set_state(tab == 0 ? ChoiceBox::State::ReadOnly
                                          : ChoiceBox::State::Disabled);
}

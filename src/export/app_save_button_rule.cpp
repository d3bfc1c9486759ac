// Placeholders until the save-button rule and the tab-change handler are built.
#include "app/serial_data_logger_app.h"

void SerialDataLoggerApp::_update_save_button_state() {}
void SerialDataLoggerApp::_on_tab_change(int) {}

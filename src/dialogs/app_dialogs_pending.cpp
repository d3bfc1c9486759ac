// Placeholders until the menu bar and the information windows are built.
#include "app/serial_data_logger_app.h"

void SerialDataLoggerApp::create_menu() {}
void SerialDataLoggerApp::show_instructions() {}
void SerialDataLoggerApp::show_contact_info() {}
void SerialDataLoggerApp::show_version_info() {}
void SerialDataLoggerApp::open_about_us_website() {}
void SerialDataLoggerApp::_show_welcome_popup() {}

// Placeholders until the writers and the save flow are built.
#include "app/serial_data_logger_app.h"

void SerialDataLoggerApp::_save_parsed_data(const QString &) {}
void SerialDataLoggerApp::_save_debug_log(const QString &) {}
void SerialDataLoggerApp::save_data_to_file() {}
void SerialDataLoggerApp::select_output_file() {}
void SerialDataLoggerApp::_on_format_change() {}

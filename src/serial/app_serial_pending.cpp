// Placeholders until port scan, connection control and the pump are built.
#include "app/serial_data_logger_app.h"

void SerialDataLoggerApp::populate_com_ports() {}
void SerialDataLoggerApp::connect_serial() {}
void SerialDataLoggerApp::disconnect_serial() {}
void SerialDataLoggerApp::toggle_controls_state(bool) {}
void SerialDataLoggerApp::process_queue() {}

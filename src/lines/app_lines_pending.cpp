// Placeholders until the line handler and the panes are built.
#include "app/serial_data_logger_app.h"

void SerialDataLoggerApp::_parse_packet(const QByteArray &) {}
void SerialDataLoggerApp::_log_to_console(const QString &) {}
void SerialDataLoggerApp::update_display(const QString &) {}
void SerialDataLoggerApp::clear_data_and_display() {}
void SerialDataLoggerApp::_flush_panes() {}

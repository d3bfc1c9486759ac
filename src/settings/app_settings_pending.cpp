// Placeholders until the settings file and the shutdown sequence are built.
#include "app/serial_data_logger_app.h"

#include <QMainWindow>

void SerialDataLoggerApp::_load_config() {}
void SerialDataLoggerApp::_save_config() {}
void SerialDataLoggerApp::on_closing()
{
    _perform_shutdown();
}
void SerialDataLoggerApp::_perform_shutdown()
{
    root->deleteLater();
}

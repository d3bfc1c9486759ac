// Placeholder until the reader worker exists: it answers whether the worker still runs.
#include "app/serial_data_logger_app.h"

bool SerialDataLoggerApp::_worker_alive() const
{
    return worker_thread != nullptr;
}

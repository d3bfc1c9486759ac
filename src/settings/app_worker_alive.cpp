/*
 * Without a worker object the answer is false, not a crash.
 */
#include "app/serial_data_logger_app.h"

#include "serial/reader_worker.h"

bool SerialDataLoggerApp::_worker_alive() const
{
    return worker_thread && worker_thread->is_alive();
}

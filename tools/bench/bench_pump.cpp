#include "bench_pump.h"

#include "app/serial_data_logger_app.h"

// The program's own pump, as Connect starts it: the flag up, then the first tick at once. Each
// tick re-arms itself while the flag is up; the tick after the clear is the last.
void start_pump(SerialDataLoggerApp &app)
{
    app.is_running = true;
    app.process_queue();
}

void stop_pump(SerialDataLoggerApp &app)
{
    app.is_running = false;
}

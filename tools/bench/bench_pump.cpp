#include "bench_pump.h"

#include "app/serial_data_logger_app.h"

#include <QTimer>

namespace {

// Until the program's own pump is built: what a 100 ms tick sees at 150,000 lines/s, handled in
// one go and flushed to the panes at the end, as the pump does.
constexpr int TICK_BATCH = 15000;
constexpr int PERIOD_MS = 100;
bool running = false;

void tick(SerialDataLoggerApp &app)
{
    for (int taken = 0; taken < TICK_BATCH; ++taken) {
        std::optional<QueueItem> item = app.data_queue.take();
        if (!item)
            break;
        if (!item->is_lost_marker())
            app._parse_packet(*item->packet);
    }
    app._flush_panes();
    if (running)
        QTimer::singleShot(app.data_queue.empty() ? PERIOD_MS : 0, &app, [&app] { tick(app); });
}

} // namespace

void start_pump(SerialDataLoggerApp &app)
{
    running = true;
    tick(app);
}

void stop_pump(SerialDataLoggerApp &)
{
    running = false;
}

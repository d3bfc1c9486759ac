#include "bench_pump.h"

#include "gui/app/serial_data_logger_app.h"
#include "support/app_test_access.h"

// The program's own pump, as Connect starts it: the journal's session, the flag up, then the
// first tick at once. Each tick re-arms itself while the flag is up; the tick after the clear is
// the last.
void start_pump(SerialDataLoggerApp &app, bool journal)
{
    if (journal)
        AppTestAccess::begin_journal_session(app);
    else
        AppTestAccess::silence_journal(app);
    AppTestAccess::set_running(app, true);
    app.process_queue();
}

void stop_pump(SerialDataLoggerApp &app)
{
    AppTestAccess::set_running(app, false);
    AppTestAccess::end_journal_session(app);
}

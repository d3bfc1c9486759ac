#pragma once

#include "gui/app/app_journal.h"
#include "gui/app/serial_data_logger_app.h"

// Sets up state that the public flows would need a port or a long run to reach. Reading goes
// through the application object's own accessors.
struct AppTestAccess
{
    static MeasurementCache &data_cache(SerialDataLoggerApp &app)
    {
        return app.instrument_.session_.data_cache_;
    }
    static PackedText &debug_log_cache(SerialDataLoggerApp &app)
    {
        return app.instrument_.session_.debug_log_cache_;
    }
    static void set_dirty(SerialDataLoggerApp &app, bool dirty) { app.instrument_.session_.is_dirty_ = dirty; }
    static void set_records_received(SerialDataLoggerApp &app, qint64 count)
    {
        app.instrument_.session_.records_received_ = count;
    }
    // Acquisition "running" without a port: the pump keeps ticking and the controls follow.
    static void set_running(SerialDataLoggerApp &app, bool running)
    {
        app.instrument_.acquisition_.set_running(running);
    }
    // The journal's session as Connect and Disconnect begin and end it, without a port.
    static void begin_journal_session(SerialDataLoggerApp &app) { app._journal_begin_session(); }
    static void end_journal_session(SerialDataLoggerApp &app) { app._journal_end_session(); }
    // Waits until what the pump handed to the journal is committed.
    static bool flush_journal(SerialDataLoggerApp &app)
    {
        return app.journal_->off || app.instrument_.journal().flush();
    }
    // The journal off without a word, as if it had never been opened.
    static void silence_journal(SerialDataLoggerApp &app)
    {
        app.journal_->off = true;
        app.instrument_.journal().turn_off();
    }
    static bool journal_off(SerialDataLoggerApp &app) { return app.journal_->off; }
    // The sessions whose rows the caches read back from the journal.
    static std::vector<qint64> sessions_read_back(SerialDataLoggerApp &app)
    {
        return app.instrument_.journal().sessions_read_back();
    }
    static HandoffQueue &data_queue(SerialDataLoggerApp &app)
    {
        return app.instrument_.acquisition_.data_queue;
    }
    static QJsonObject &config_data(SerialDataLoggerApp &app) { return app.config_data_; }
    // A lost port is tried again this often instead of every second.
    static void set_retry_period(SerialDataLoggerApp &app, int ms)
    {
        app.instrument_.acquisition_.retry_period_ms_ = ms;
    }
    // The reconnection attempt under way, if any.
    static std::shared_ptr<SerialConnection> reopen_attempt(SerialDataLoggerApp &app)
    {
        return app.instrument_.acquisition_.attempt_.connection;
    }
};

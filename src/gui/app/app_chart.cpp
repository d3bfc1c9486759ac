#include "gui/app/serial_data_logger_app.h"

#include "gui/chart/chart_window.h"

#include <QMainWindow>

void SerialDataLoggerApp::show_live_chart()
{
    if (!chart_window_) {
        chart_window_ = new ChartWindow(
            instrument_.chart_model(), *services_.prompts, [this] { return epoch_ms_of(services_.clock()); },
            root_);
        // Closing frees the window; the data stays in the model for the next opening.
        chart_window_->setAttribute(Qt::WA_DeleteOnClose);
        ChartFeed &feed = instrument_.chart_feed();
        feed.set_watched(true);
        connect(chart_window_, &QObject::destroyed, &feed, [&feed] { feed.set_watched(false); });
    }
    chart_window_->show();
    chart_window_->raise();
    chart_window_->activateWindow();
}

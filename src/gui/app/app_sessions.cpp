#include "gui/app/serial_data_logger_app.h"

#include "gui/app/app_journal.h"
#include "gui/dialogs/sessions_window.h"

#include <QMainWindow>

void SerialDataLoggerApp::show_sessions()
{
    if (!journal_->store) {
        services_.prompts->show_error(root_, tr("Sessions"),
                                      tr("The session journal is off: ") + journal_->off_reason);
        return;
    }
    // What the window lists is what has reached the disk: the tick's lines and a session just
    // ended go first. Should the disk be slow, the window opens anyway after a moment.
    const InstrumentJournal &session = instrument_.journal();
    instrument_.journal().send_batch();
    if (journal_->writing())
        journal_->writer->flush(std::chrono::seconds(2));
    SessionsWindow window(*journal_->store, services_.prompts,
                          session.in_session() ? session.session_id() : 0, root_,
                          session.sessions_read_back());
    services_.prompts->exec_dialog(window);
}

#pragma once

#include "core/util/progress_report.h"

#include <memory>

class QWidget;

// What a pane asks of the window it sits in when a copy is large: the pane shows no boxes of
// its own, and without a host it copies everything at once.
class LargeCopyHost
{
public:
    virtual ~LargeCopyHost() = default;
    // Before copying `lines` lines; false leaves the clipboard as it was.
    virtual bool confirm_copy(QWidget *pane, qsizetype lines) = 0;
    // Shown while the text is put together, `lines` steps in all.
    virtual std::unique_ptr<ProgressReport> show_copy_progress(QWidget *pane, qsizetype lines) = 0;
};

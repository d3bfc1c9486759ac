#pragma once

#include "gui/panes/large_copy_host.h"
#include "gui/widgets/prompts.h"

#include <QCoreApplication>

#include <memory>

// The window's side of a large copy from either pane: a Yes/No question with the line count,
// then a progress dialog that can be cancelled, both through the prompts.
class PaneCopyPrompts final : public LargeCopyHost
{
    Q_DECLARE_TR_FUNCTIONS(PaneCopyPrompts)

public:
    explicit PaneCopyPrompts(std::shared_ptr<Prompts> prompts) : prompts_(std::move(prompts)) {}

    bool confirm_copy(QWidget *pane, qsizetype lines) override;
    std::unique_ptr<ProgressReport> show_copy_progress(QWidget *pane, qsizetype lines) override;

private:
    std::shared_ptr<Prompts> prompts_;
};

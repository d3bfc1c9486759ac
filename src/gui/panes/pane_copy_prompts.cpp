/*
 * Words the question and the progress message of a large copy and passes both to the shared
 * prompts with the pane's top-level window.
 */
#include "gui/panes/pane_copy_prompts.h"

#include <QLocale>
#include <QWidget>

bool PaneCopyPrompts::confirm_copy(QWidget *pane, qsizetype lines)
{
    // In an English locale 1500000 lines read as 1,500,000.
    const QString text = tr("Copy %1 lines to the clipboard?\n\nThis may take a while.")
                             .arg(QLocale().toString(lines));
    return prompts_->ask_yes_no(pane->window(), tr("Copy"), text);
}

std::unique_ptr<ProgressReport> PaneCopyPrompts::show_copy_progress(QWidget *pane, qsizetype lines)
{
    return prompts_->show_progress(
        pane->window(), tr("Copy"),
        tr("Copying %1 lines to the clipboard...").arg(QLocale().toString(lines)), lines);
}

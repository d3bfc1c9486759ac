/*
 * Gives secondary windows application-wide modality and lets a handler stand in for closing; a
 * free function sets their icon from a file.
 */
#include "gui/dialogs/secondary_window.h"

#include "gui/widgets/window_placement.h"

#include <QIcon>

SecondaryWindow::SecondaryWindow(QWidget *parent, const QString &title) : QDialog(parent)
{
    setWindowTitle(title);
    // Parented to the main window, so it is transient for it; the whole application waits.
    setWindowModality(Qt::ApplicationModal);
}

void SecondaryWindow::reject()
{
    if (close_handler_)
        close_handler_();
    else
        QDialog::reject();
}

void set_secondary_window_icon(QWidget *window, const QString &icon_path,
                               const QString &failure_line,
                               const std::function<void(const QString &)> &print)
{
    QIcon icon;
    // A true result means the load failed here: the window is left untouched, and an empty failure
    // line keeps the failure silent.
    if (load_icon_file(icon_path, icon)) {
        if (!failure_line.isEmpty())
            print(failure_line);
        return;
    }
    window->setWindowIcon(icon);
}

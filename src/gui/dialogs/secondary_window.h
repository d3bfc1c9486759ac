#pragma once

#include <QDialog>

#include <functional>

// A window over the main window. When a close handler is set, a close request from the title bar
// (or Escape, its keyboard equivalent) runs the handler instead of closing; the handler decides
// and finishes the window with done().
class SecondaryWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SecondaryWindow(QWidget *parent, const QString &title);

    void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }

    // QDialog routes both the title bar's close and Escape through here.
    void reject() override;

private:
    std::function<void()> close_handler_;
};

// Loads the icon file for a secondary window; on failure prints the given line, if any, and the
// window keeps the default icon.
void set_secondary_window_icon(QWidget *window, const QString &icon_path,
                               const QString &failure_line,
                               const std::function<void(const QString &)> &print);

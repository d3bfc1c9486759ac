#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class LinePane;
class QLabel;

// Appends reach the panes at once (they only count the lines); scrolling and the status line of
// the latest measurement wait for flush(), since each costs a layout and only the last can be
// seen. flush() runs on the next turn of the event loop after an append, and whenever the
// caller needs the panes up to date (the end of a pump tick, before a box).
class PaneBatcher : public QObject
{
    Q_OBJECT
public:
    using ShowStatus = std::function<void(const QString &message, const QString &style)>;

    PaneBatcher(LinePane *console, LinePane *display, QLabel *status_label, ShowStatus show_status,
                QObject *parent = nullptr);

    // The panes read the caches: `line` is the console cache's newest entry, already added,
    // and each display line is that of the measurement cache's newest record, one per call.
    void append_console(const QString &line);
    // auto_scroll: whether this line should bring the display to its end at the flush.
    void append_display(const QString &line, bool auto_scroll);
    // The status line "Receiving data... Last: {value} {unit}", shown at the flush unless
    // something else set the status line meanwhile.
    void defer_status(const QString &value, const QString &unit);
    // From Disconnect until the next connection the status line keeps Disconnect's message:
    // lines still queued then are recorded and shown in the panes, but "Receiving data..."
    // would claim that a closed port still sends. Their count still reaches the status line.
    void hold_status(const QString &message, const QString &style);
    void release_status();
    void flush();
    // Empties both panes and forgets anything waiting for the flush.
    void clear();

signals:
    // After each flush: the panes, the caches and the status line agree.
    void flushed();

private:
    void schedule();

    LinePane *console_;
    LinePane *display_;
    QLabel *status_label_;
    ShowStatus show_status_;
    bool flush_scheduled_ = false;
    bool console_needs_scroll_ = false;
    bool scroll_display_ = false; // Auto-scroll was on for a line since the last flush

    struct StatusMessage
    {
        QString message;
        QString style;
    };
    struct DeferredStatus
    {
        bool pending = false;
        QString value;
        QString unit;
        QString text_before; // the status line's text when it was deferred
    };
    DeferredStatus status_;
    std::optional<StatusMessage> held_;
};

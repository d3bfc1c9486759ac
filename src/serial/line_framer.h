#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts a received byte stream into lines ended by CR LF. Only the pair ends a line: a lone CR or
// LF stays inside the line. Bytes after the last CR LF wait for more input; whoever drops the
// framer drops them.
class LineFramer
{
public:
    // A device that never sends CR LF would make the buffer grow without end. Beyond the cap the
    // first max_line bytes go out as a packet of their own, so nothing is lost and memory stays
    // bounded; a CR at the cut is kept back in case its LF follows.
    static constexpr qsizetype DEFAULT_MAX_LINE = 64 * 1024;

    explicit LineFramer(qsizetype max_line = DEFAULT_MAX_LINE);

    // Appends the bytes and returns every packet they complete, in order, without the CR LF.
    QList<QByteArray> feed(QByteArrayView bytes);

    qsizetype buffered() const { return buffer_.size(); }

private:
    void cut_at_cap(QList<QByteArray> &packets);
    // Sends out pieces of the cap from buffer_[start, end) while more than the cap is left;
    // returns where the rest begins.
    qsizetype cut_pieces(QList<QByteArray> &packets, qsizetype start, qsizetype end) const;

    qsizetype max_line_;
    QByteArray buffer_;
};

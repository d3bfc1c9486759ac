#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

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

    using Take = std::function<void(QByteArray &&packet)>;

    explicit LineFramer(qsizetype max_line = DEFAULT_MAX_LINE);

    // Appends the bytes and returns every packet they complete, in order, without the CR LF.
    QList<QByteArray> feed(QByteArrayView bytes);
    // The same packets, each handed to `take` as it is cut, with no list in between.
    void feed(QByteArrayView bytes, const Take &take);

    qsizetype buffered() const { return buffer_.size(); }

private:
    // Completes the line waiting in the buffer with the new bytes up to its end; returns how
    // many of them it used.
    qsizetype finish_buffered(QByteArrayView bytes, const Take &take);
    // Cuts the lines in `bytes`, then the cap's pieces of what follows the last of them; returns
    // where the unfinished rest begins. Line ends are looked for from `search_from` on.
    qsizetype cut(QByteArrayView bytes, qsizetype search_from, const Take &take) const;
    // Sends out pieces of the cap from bytes[start, end) while more than the cap is left;
    // returns where the rest begins.
    qsizetype cut_pieces(QByteArrayView bytes, qsizetype start, qsizetype end,
                         const Take &take) const;

    qsizetype max_line_;
    // The unfinished line, at most the cap and a CR; lines that end within one read never pass
    // through it.
    QByteArray buffer_;
};

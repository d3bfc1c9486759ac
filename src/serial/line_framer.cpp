#include "serial/line_framer.h"

#include <algorithm>

LineFramer::LineFramer(qsizetype max_line) : max_line_(std::max<qsizetype>(max_line, 2)) {}

QList<QByteArray> LineFramer::feed(QByteArrayView bytes)
{
    QList<QByteArray> packets;
    if (bytes.isEmpty())
        return packets;

    // Everything before the old end has been searched already, except a CR as its last byte,
    // which may pair with the first new byte.
    const qsizetype search_from = std::max<qsizetype>(buffer_.size() - 1, 0);
    buffer_.append(bytes.data(), bytes.size());

    qsizetype start = 0;
    qsizetype pos = buffer_.indexOf("\r\n", search_from);
    while (pos >= 0) {
        // A line over the cap is cut as if it had waited for its CR LF in the buffer, so the
        // packets never depend on how the reads happened to fall.
        start = cut_pieces(packets, start, pos);
        packets.append(buffer_.mid(start, pos - start));
        start = pos + 2;
        pos = buffer_.indexOf("\r\n", start);
    }
    if (start > 0)
        buffer_.remove(0, start);

    cut_at_cap(packets);
    return packets;
}

void LineFramer::cut_at_cap(QList<QByteArray> &packets)
{
    // A line of exactly the cap, or one waiting only for its LF, is still one packet.
    const qsizetype end = buffer_.size() - (buffer_.endsWith('\r') ? 1 : 0);
    buffer_.remove(0, cut_pieces(packets, 0, end));
}

qsizetype LineFramer::cut_pieces(QList<QByteArray> &packets, qsizetype start, qsizetype end) const
{
    while (end - start > max_line_) {
        qsizetype cut = max_line_;
        // Holding back a final CR keeps a CR LF that straddles the cut intact.
        if (buffer_.at(start + cut - 1) == '\r')
            --cut;
        packets.append(buffer_.mid(start, cut));
        start += cut;
    }
    return start;
}

#include "core/serial/line_framer.h"

#include <algorithm>
#include <cstring>

namespace {

// Where the next CR LF starts, from `from` on; -1 when there is none. Most bytes are not a CR,
// so memchr skips them far faster than a two-byte search.
qsizetype find_line_end(QByteArrayView bytes, qsizetype from)
{
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    for (const char *p = begin + from; p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '\r', std::size_t(end - p)));
        if (!p)
            return -1;
        if (p + 1 < end && p[1] == '\n')
            return p - begin;
    }
    return -1;
}

} // namespace

LineFramer::LineFramer(qsizetype max_line) : max_line_(std::max<qsizetype>(max_line, 2)) {}

QList<QByteArray> LineFramer::feed(QByteArrayView bytes)
{
    QList<QByteArray> packets;
    feed(bytes, [&packets](QByteArray &&packet) { packets.append(std::move(packet)); });
    return packets;
}

void LineFramer::feed(QByteArrayView bytes, const Take &take)
{
    if (bytes.isEmpty())
        return;
    if (!buffer_.isEmpty())
        bytes = bytes.sliced(finish_buffered(bytes, take));
    // The lines that start in this read go out straight from it.
    const qsizetype rest = cut(bytes, 0, take);
    buffer_.append(bytes.sliced(rest));
}

qsizetype LineFramer::finish_buffered(QByteArrayView bytes, const Take &take)
{
    // The buffer holds no CR LF, but a CR as its last byte may pair with the first new byte.
    const qsizetype search_from = buffer_.size() - 1;
    qsizetype used = bytes.size();
    if (buffer_.endsWith('\r') && bytes.front() == '\n')
        used = 1;
    else if (const qsizetype end = find_line_end(bytes, 0); end >= 0)
        used = end + 2;
    buffer_.append(bytes.first(used));
    // Once its line is out the buffer is empty; its room is kept for the next unfinished line.
    buffer_.remove(0, cut(buffer_, search_from, take));
    return used;
}

qsizetype LineFramer::cut(QByteArrayView bytes, qsizetype search_from, const Take &take) const
{
    qsizetype start = 0;
    for (qsizetype pos = find_line_end(bytes, search_from); pos >= 0;
         pos = find_line_end(bytes, start)) {
        // A line over the cap is cut as if it had waited for its CR LF in the buffer, so the
        // packets never depend on how the reads happened to fall.
        start = cut_pieces(bytes, start, pos, take);
        take(QByteArray(bytes.data() + start, pos - start));
        start = pos + 2;
    }
    // A line of exactly the cap, or one waiting only for its LF, is still one packet.
    const qsizetype end = bytes.size() - (bytes.endsWith('\r') ? 1 : 0);
    return cut_pieces(bytes, start, end, take);
}

qsizetype LineFramer::cut_pieces(QByteArrayView bytes, qsizetype start, qsizetype end,
                                 const Take &take) const
{
    while (end - start > max_line_) {
        qsizetype cut = max_line_;
        // Holding back a final CR keeps a CR LF that straddles the cut intact.
        if (bytes[start + cut - 1] == '\r')
            --cut;
        take(QByteArray(bytes.data() + start, cut));
        start += cut;
    }
    return start;
}

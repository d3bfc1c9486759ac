// Framing: one byte stream, cut into reads at random, must give exactly the packets of the
// stream delivered in one piece, in order, and leave the same bytes waiting. Byte 0 picks the
// line cap (0: the program's own, which these short inputs never reach), bytes 1 to 4 seed the
// cutting, the rest is the stream.

#include "fuzz_check.h"

#include "core/serial/line_framer.h"

#include <cstddef>
#include <cstdint>

namespace {

// The stream cut at every CR LF, the unfinished end left over: what framing means without a cap.
QList<QByteArray> split_at_crlf(const QByteArray &stream, qsizetype *rest)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < stream.size(); ++i) {
        if (stream[i] == '\r' && stream[i + 1] == '\n') {
            out.append(stream.mid(start, i - start));
            start = i + 2;
            ++i;
        }
    }
    *rest = stream.size() - start;
    return out;
}

struct Framed
{
    QList<QByteArray> packets;
    qsizetype buffered = 0;
};

Framed feed_in_reads(const QByteArray &stream, qsizetype cap, std::uint32_t seed)
{
    LineFramer framer(cap);
    Framed out;
    std::uint32_t x = seed | 1;
    for (qsizetype at = 0; at < stream.size();) {
        // xorshift32: reads of 0 to 16 bytes, empty reads included.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const qsizetype n = std::min<qsizetype>(x % 17, stream.size() - at);
        out.packets += framer.feed(QByteArrayView(stream).sliced(at, n));
        at += n;
    }
    out.buffered = framer.buffered();
    return out;
}

Framed feed_bytewise(const QByteArray &stream, qsizetype cap)
{
    LineFramer framer(cap);
    Framed out;
    for (qsizetype at = 0; at < stream.size(); ++at)
        out.packets += framer.feed(QByteArrayView(stream).sliced(at, 1));
    out.buffered = framer.buffered();
    return out;
}

Framed feed_whole(const QByteArray &stream, qsizetype cap)
{
    LineFramer framer(cap);
    Framed out;
    out.packets = framer.feed(stream);
    out.buffered = framer.buffered();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    const qsizetype cap = data[0] == 0 ? LineFramer::DEFAULT_MAX_LINE : 2 + data[0] % 64;
    const std::uint32_t seed =
        data[1] | data[2] << 8 | data[3] << 16 | std::uint32_t(data[4]) << 24;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 5, qsizetype(size - 5));

    const Framed whole = feed_whole(stream, cap);
    const Framed cut = feed_in_reads(stream, cap, seed);
    fuzz_check(cut.packets == whole.packets, "cutting the stream into reads changed the packets");
    fuzz_check(cut.buffered == whole.buffered, "cutting the stream into reads changed the rest");
    const Framed bytewise = feed_bytewise(stream, cap);
    fuzz_check(bytewise.packets == whole.packets, "reading byte by byte changed the packets");
    fuzz_check(bytewise.buffered == whole.buffered, "reading byte by byte changed the rest");

    // Nothing is lost or made up: every byte is in a packet, a CR LF or the rest.
    qsizetype accounted = whole.buffered;
    for (const QByteArray &p : whole.packets)
        accounted += p.size();
    qsizetype rest = 0;
    const QList<QByteArray> reference = split_at_crlf(stream, &rest);
    const qsizetype line_ends = reference.size();
    fuzz_check(accounted == stream.size() - 2 * line_ends, "bytes lost or made up");
    if (cap == LineFramer::DEFAULT_MAX_LINE || stream.size() <= cap) {
        fuzz_check(whole.packets == reference, "the packets are not the lines between CR LFs");
        fuzz_check(whole.buffered == rest, "the waiting bytes are not the unfinished line");
    } else {
        for (const QByteArray &p : whole.packets)
            fuzz_check(p.size() <= cap, "a packet longer than the cap");
        fuzz_check(whole.buffered <= cap + 1, "more than the cap left waiting");
    }
    return 0;
}

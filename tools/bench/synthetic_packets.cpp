/*
 * Makes one pseudo-random instrument line per call, without a line end. next() rolls for one of
 * four makers, and each maker draws its own fields from the same generator, so adding or dropping
 * a draw anywhere shifts the lines that follow.
 */
#include "synthetic_packets.h"

#include <array>
#include <cstdio>

namespace {

QByteArray printed(const char *format, auto... args)
{
    // snprintf returns the length the whole text needs, even when it had to cut it, so the size is
    // capped at the 95 characters the buffer can hold.
    char buffer[96];
    const int size = std::snprintf(buffer, sizeof buffer, format, args...);
    return QByteArray(buffer, std::min<int>(size, int(sizeof buffer) - 1));
}

} // namespace

QByteArray PacketMix::next()
{
    const int roll = below(100);
    if (roll < 70)
        return measurement();
    if (roll < 90)
        return other_text();
    if (roll < 95)
        return header_or_separator();
    return undecodable();
}

QByteArray PacketMix::measurement()
{
    static constexpr std::array signs = {'+', '-', ' '};
    static constexpr std::array units = {"g", "kg", "lb", "oz", "ct"};
    // With whole 7 and cents 5 the first three forms print 7.05, 007.05 and 7.5.
    const int whole = below(1000);
    const int cents = below(100);
    const char *unit = units[size_t(below(int(units.size())))];
    switch (below(4)) {
    case 0: // a balance's print-out
        return printed("%c %3d.%02d %s", signs[size_t(below(3))], whole, cents, unit);
    case 1: // stable/gross with the sign and zeros of a fixed-width field
        return printed("ST,GS,%c%03d.%02dkg", below(2) ? '+' : '-', whole, cents);
    case 2: // net weight with a label
        return printed("N.W. %d.%d %s", whole, cents % 10, unit);
    default: // gross weight with a label and padding
        return printed("G.W.:  %d.%03d kg", whole, below(1000));
    }
}

QByteArray PacketMix::other_text()
{
    static constexpr std::array texts = {"OK",          "Scale ready",  "PRINT",
                                         "TARE",        "ZERO SET",     "Battery low",
                                         "Model: WX-A", "Overload!",    "Calibration required",
                                         "Unstable",    "Printer busy", "ID: ABCD-EF"};
    return QByteArray(texts[size_t(below(int(texts.size())))]);
}

QByteArray PacketMix::header_or_separator()
{
    if (below(2))
        return printed("25-08-%02d %02d:%02d:%02d", 1 + below(28), below(24), below(60), below(60));
    // Gives 10 to 29 dashes.
    return QByteArray(10 + below(20), '-');
}

QByteArray PacketMix::undecodable()
{
    // Each form holds at least one byte above 7F, which ASCII cannot contain.
    switch (below(3)) {
    case 0:
        return printed("%d.%d kg \xB0", below(100), below(10));
    case 1:
        return QByteArray("\xA1\xA1\xA1\xA1");
    default:
        return printed("W: \xFF\xFE %d g", below(100));
    }
}

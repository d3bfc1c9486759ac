#pragma once

#include <QByteArray>

#include <cstdint>
#include <random>

// The lines an instrument and its surroundings send, in a fixed, repeatable mix:
// 70 % measurements ("+  12.50 g", "ST,GS,-012.50kg"...), 20 % other text, 5 % date headers and
// separator lines, 5 % bytes the default "ascii" decoding refuses. Every line is non-empty after
// stripping, so each one makes exactly one Debug Console entry.
class PacketMix
{
public:
    explicit PacketMix(std::uint32_t seed = 20250815) : random_(seed) {}

    QByteArray next();

private:
    QByteArray measurement();
    QByteArray other_text();
    QByteArray header_or_separator();
    QByteArray undecodable();
    int below(int bound) { return int(random_() % std::uint32_t(bound)); }

    std::minstd_rand random_;
};

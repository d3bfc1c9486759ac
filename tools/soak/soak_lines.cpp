/*
 * Generates a seeded stream of test lines and works out, as each is made, what the program should
 * show for it. next() draws a packet, lets expect() update the counts and the two running
 * fingerprints, and adds the line ending to what it returns. The expectation uses the program's
 * core text functions, so comparing it with what was received tests delivery and order, not
 * whether those functions parse correctly.
 */
#include "soak_lines.h"

#include "core/text/decoders.h"
#include "core/text/line_patterns.h"
#include "core/text/line_texts.h"
#include "core/text/measurement_extraction.h"

#include <array>

namespace {

template <std::size_t N>
QByteArray pick(std::mt19937_64 &random, const std::array<const char *, N> &choices)
{
    return QByteArray(choices[random() % N]);
}

QByteArray digits(std::mt19937_64 &random, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += char('0' + random() % 10);
    return out;
}

} // namespace

// A sequence starts from 0 and passes each result back in, so both sides must feed the same texts
// in the same order. The closing 0x1F keeps "ab", "c" apart from "a", "bc".
std::uint64_t fingerprint_step(std::uint64_t so_far, const QString &text)
{
    // FNV-1a over the UTF-16 units and a separator, so that order and boundaries count.
    std::uint64_t h = so_far ^ 0xcbf29ce484222325ULL;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 0x100000001b3ULL;
    }
    h ^= 0x1F;
    h *= 0x100000001b3ULL;
    return h;
}

SoakLines::SoakLines(std::uint64_t seed)
    : random_(seed), weight_(make_weight_pattern()), date_(make_date_pattern()),
      separator_(make_separator_pattern())
{}

QByteArray SoakLines::random_line()
{
    static const std::array<const char *, 6> signs{"", "+", "-", "+  ", "-  ", " "};
    static const std::array<const char *, 6> leads{"",        "ST,GS,", "N.W. ", "\xE2\x97\x86 ",
                                                   "G.W.:  ", "W: "};
    static const std::array<const char *, 7> units{"g",   " g",      " kg",  "kg",
                                                   " lb", " kg net", " KG  "};
    static const std::array<const char *, 8> others{"OK",
                                                    "25-08-15 10:30:00",
                                                    "----------",
                                                    "12.5%",
                                                    "kg 12",
                                                    "Zero",
                                                    "2025-08-15 10:30:00",
                                                    "12 \xE5\x85\xAC\xE6\x96\xA4"};
    // Each breaks UTF-8 differently: a byte that never occurs in it, an overlong form, an encoded
    // surrogate and a sequence cut short.
    static const std::array<const char *, 4> broken{"12.5 kg \xFF", "\xC0\xAF 5 g", "\xED\xA0\x80",
                                                    "5 g \xE2\x97"};
    static const std::array<const char *, 3> blanks{"", "   \t", "\x0B\x0C"};

    const unsigned kind = random_() % 100;
    if (kind < 60) {
        QByteArray line = pick(random_, leads) + pick(random_, signs);
        line += digits(random_, 1 + random_() % 5);
        // The fraction may have no digits, so "12." occurs as well as "12" and "12.345".
        if (random_() % 2)
            line += '.' + digits(random_, random_() % 4);
        return line + pick(random_, units);
    }
    if (kind < 75)
        return pick(random_, others);
    if (kind < 80)
        return pick(random_, broken);
    if (kind < 85)
        return pick(random_, blanks);
    // The bare LF does not end the packet: expect() counts the whole as one line.
    if (kind < 88)
        return "ab\ncd " + digits(random_, 2) + " g";
    if (kind < 90)
        return "\xEF\xBC\x91\xEF\xBC\x92." + digits(random_, 2) + " kg"; // fullwidth digits
    // Printable noise of any length up to a long line.
    QByteArray noise;
    const int length = 1 + random_() % 200;
    for (int i = 0; i < length; ++i)
        noise += char(0x20 + random_() % 95);
    return noise;
}

void SoakLines::expect(const QByteArray &packet)
{
    const std::optional<QString> decoded =
        decode_strict(packet, QString::fromLatin1(SOAK_ENCODING));
    if (!decoded) {
        // A packet that fails to decode still yields one console line, its error message, but no
        // measurement.
        ++console_lines_;
        console_fingerprint_ = fingerprint_step(console_fingerprint_, undecodable_message(packet));
        return;
    }
    const QString text = strip_whitespace(*decoded);
    // A blank line raises lines_ but not console_lines_, and the report takes the number of blank
    // lines from that difference.
    if (text.isEmpty())
        return;
    ++console_lines_;
    console_fingerprint_ = fingerprint_step(console_fingerprint_, text);
    if (const auto found = extract_measurement(text, weight_, date_, separator_)) {
        ++measurements_;
        // The receiving side joins value and unit with the same 0x1F, so changing it here alone
        // would make intact records differ.
        measurement_fingerprint_ =
            fingerprint_step(measurement_fingerprint_, found->value + QChar(0x1F) + found->unit);
    }
}

QByteArray SoakLines::next()
{
    const QByteArray packet = random_line();
    expect(packet);
    ++lines_;
    bytes_ += packet.size() + 2;
    return packet + "\r\n";
}

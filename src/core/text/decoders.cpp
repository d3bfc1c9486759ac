/*
 * Turns raw bytes into text under a named character set, or fails as a whole when a sequence does
 * not fit. decode_strict finds the name in a table and calls that row's decoder; the same table
 * gives the list of names. The two Chinese sets share one walk and differ in how they map a byte
 * pair. Nothing is carried from one call to the next, so a character split between two calls fails
 * in the multi-byte sets.
 */
#include "core/text/decoders.h"

#include "core/text/generated/gb_tables.h"

namespace {

struct Encoding
{
    const char16_t *name;
    // decode_latin1 returns a plain QString, so its row wraps it in a lambda to fit this type.
    std::optional<QString> (*decode)(QByteArrayView);
};

// The character sets in the order the Encoding box offers them.
constexpr Encoding ENCODINGS[] = {
    {u"ascii", decode_ascii},
    {u"utf-8", decode_utf8},
    {u"gbk", decode_gbk},
    {u"gb2312", decode_gb2312},
    {u"latin-1", [](QByteArrayView b) -> std::optional<QString> { return decode_latin1(b); }},
};

} // namespace

QStringList supported_encodings()
{
    QStringList names;
    for (const Encoding &encoding : ENCODINGS)
        names << QString::fromUtf16(encoding.name);
    return names;
}

std::optional<QString> decode_strict(QByteArrayView bytes, QStringView encoding)
{
    for (const Encoding &known : ENCODINGS) {
        if (encoding == QStringView(known.name))
            return known.decode(bytes);
    }
    if (bytes.isEmpty())
        return QString();
    return std::nullopt;
}

std::optional<QString> decode_ascii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the comparison
        // without the cast.
        if (static_cast<unsigned char>(c) > 0x7F)
            return std::nullopt;
    }
    return QString::fromLatin1(bytes);
}

QString decode_latin1(QByteArrayView bytes)
{
    // Each byte is its own code point, U+0000 to U+00FF, so this cannot fail.
    return QString::fromLatin1(bytes);
}

namespace {

bool is_continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

// Well-formed UTF-8 as Unicode's table 3-7 gives it: the second byte's range depends on the
// lead byte, which is what rules out overlong forms, surrogates and values above U+10FFFF.
std::optional<QString> decode_utf8(QByteArrayView bytes)
{
    QString out;
    // Enough for any input: up to three bytes give one unit and four bytes give two.
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            out += QChar(b0);
            ++i;
            continue;
        }
        int length = 0;
        // The range allowed for the second byte, narrowed below for four of the lead bytes.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t cp = 0;
        // 0xC0 and 0xC1 could only start overlong forms, so they fall through to the failure.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
            // Without the upper limit after 0xED, ED A0 80 would decode to the surrogate U+D800.
            if (b0 == 0xE0)
                low = 0xA0;
            else if (b0 == 0xED)
                high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
            if (b0 == 0xF0)
                low = 0x90;
            else if (b0 == 0xF4)
                high = 0x8F;
        } else {
            return std::nullopt;
        }
        // Must come before the reads below, which would otherwise run past the end on a cut-off
        // character.
        if (n - i < length)
            return std::nullopt;
        const unsigned char b1 = p[i + 1];
        if (b1 < low || b1 > high)
            return std::nullopt;
        // Each further byte adds six bits: E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
        cp = (cp << 6) | (b1 & 0x3F);
        for (int k = 2; k < length; ++k) {
            const unsigned char b = p[i + k];
            if (!is_continuation(b))
                return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp > 0xFFFF) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

namespace {

// The walk shared by both Chinese sets: bytes below 0x80 stand for themselves, every other
// character is a pair that `pair_unit` maps to its code unit (0 when the pair is not valid).
template <typename PairUnit>
std::optional<QString> decode_double_byte(QByteArrayView bytes, PairUnit pair_unit)
{
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out += QChar(lead);
            continue;
        }
        if (i + 1 == n)
            return std::nullopt;
        // The increment here steps onto the trail byte, and the loop's own then steps to the next
        // character.
        const char16_t unit = pair_unit(lead, p[++i]);
        // Zero is free to mean "not valid", since a NUL byte was already handled as a single byte
        // above.
        if (unit == 0)
            return std::nullopt;
        out += QChar(unit);
    }
    return out;
}

} // namespace

std::optional<QString> decode_gbk(QByteArrayView bytes)
{
    return decode_double_byte(bytes, [](unsigned char lead, unsigned char trail) -> char16_t {
        // A lone 0x80 is no euro sign here, and 0xFF never starts a pair.
        if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail == 0x7F || trail > 0xFE)
            return 0;
        // The columns close the gap at 0x7F: 0x7E is column 62, 0x80 is 63 and 0xFE is 189.
        const int column = trail < 0x7F ? trail - 0x40 : trail - 0x41;
        return GBK_TABLE[lead - 0x81][column];
    });
}

std::optional<QString> decode_gb2312(QByteArrayView bytes)
{
    return decode_double_byte(bytes, [](unsigned char lead, unsigned char trail) -> char16_t {
        if (lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE)
            return 0;
        // Both bytes run from 0xA1 to 0xFE, so both indices run from 0 to 93.
        return GB2312_TABLE[lead - 0xA1][trail - 0xA1];
    });
}

/*
 * Writes one feed row as a JSON object straight into a byte array. feed_payload reserves room for
 * the worst case first, so the helpers write without checking for space; each takes the write
 * position and returns the position after what it wrote, which is why the calls nest. put_string
 * turns UTF-16 into UTF-8 and escapes on the way. At the end the array is cut to the bytes really
 * written.
 */
#include "core/publish/feed_payload.h"

#include <charconv>
#include <cstring>

namespace {

// At most what one UTF-16 unit becomes: "\uXXXX".
constexpr qsizetype MOST_PER_UNIT = 6;

char hex_digit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

char *put_escape(char *out, char16_t u)
{
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = hex_digit((u >> shift) & 0xf);
    return out;
}

char *put(char *out, const char *text)
{
    const std::size_t size = std::strlen(text);
    std::memcpy(out, text, size);
    return out + size;
}

// A JSON string as QJsonDocument writes it: UTF-8, the two-character escapes where JSON has them,
// \u00XX for the other control characters, and \uXXXX for a surrogate without its partner.
char *put_string(char *out, const QString &text)
{
    *out++ = '"';
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    for (; p != end; ++p) {
        const char16_t u = *p;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            *out++ = char(u);
        } else if (u < 0x80) {
            switch (u) {
            case '"':
                out = put(out, "\\\"");
                break;
            case '\\':
                out = put(out, "\\\\");
                break;
            case '\b':
                out = put(out, "\\b");
                break;
            case '\f':
                out = put(out, "\\f");
                break;
            case '\n':
                out = put(out, "\\n");
                break;
            case '\r':
                out = put(out, "\\r");
                break;
            case '\t':
                out = put(out, "\\t");
                break;
            default:
                // Control characters below 0x20 without a short escape, such as 0x01; 0x7f went
                // out unescaped above.
                out = put_escape(out, u);
            }
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = char(0xe0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
            // A pair makes one code point and four bytes: 0xd83d 0xde00 is U+1F600, written f0 9f
            // 98 80. The extra step over the low half keeps the loop from escaping it as a lone
            // surrogate.
            const char32_t c = QChar::surrogateToUcs4(u, p[1]);
            ++p;
            *out++ = char(0xf0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3f));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else {
            out = put_escape(out, u);
        }
    }
    *out++ = '"';
    return out;
}

char *put_number(char *out, qint64 number)
{
    // Nineteen digits and a sign always fit.
    return std::to_chars(out, out + 20, number).ptr;
}

} // namespace

QByteArray feed_payload(const FeedRow &row)
{
    const bool measurement = row.kind == FeedRow::Kind::Measurement;
    // Counts just the strings the branches below write. A string added there has to be counted
    // here too, or put_string could run past the end of the buffer.
    const qsizetype units = row.port.size() + row.time.size() +
                            (measurement ? row.value.size() + row.unit.size() : row.text.size());
    // The names, punctuation and two numbers take under 128 bytes.
    QByteArray bytes(128 + MOST_PER_UNIT * units, Qt::Uninitialized);
    char *out = bytes.data();
    out = put_string(put(out, "{\"port\":"), row.port);
    out = put_number(put(out, ",\"seq\":"), row.number);
    out = put_number(put(out, ",\"session\":"), row.session);
    if (measurement) {
        out = put_string(put(out, ",\"time\":"), row.time);
        out = put_string(put(out, ",\"unit\":"), row.unit);
        out = put_string(put(out, ",\"value\":"), row.value);
    } else {
        out = put_string(put(out, ",\"text\":"), row.text);
        out = put_string(put(out, ",\"time\":"), row.time);
    }
    *out++ = '}';
    // What lies beyond `out` was never initialised, so it must not leave with the result.
    bytes.truncate(out - bytes.constData());
    return bytes;
}

/*
 * Writes a feed row as one compact JSON object straight into a byte array, without building a
 * document first. Both kinds of row share the first three members and then differ, with the keys
 * in alphabetical order. Texts go through the escaping writer, while member names are copied as
 * they are.
 */
#include "publish/feed_payload.h"

#include <charconv>

namespace {

// The value must be 0 to 15; 10 gives 'a'.
char hex_digit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void append_escape(QByteArray &out, char16_t u)
{
    out.append("\\u", 2);
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(hex_digit((u >> shift) & 0xf));
}

// A JSON string as QJsonDocument writes it: UTF-8, the two-character escapes where JSON has them,
// \u00XX for the other control characters, and \uXXXX for a surrogate without its partner.
void append_string(QByteArray &out, const QString &text)
{
    out.append('"');
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    for (; p != end; ++p) {
        const char16_t u = *p;
        // Plain ASCII takes the short way; 0x7F goes through unescaped as well.
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            out.append(char(u));
            continue;
        }
        if (u < 0x80) {
            switch (u) {
            case '"':
                out.append("\\\"", 2);
                break;
            case '\\':
                out.append("\\\\", 2);
                break;
            case '\b':
                out.append("\\b", 2);
                break;
            case '\f':
                out.append("\\f", 2);
                break;
            case '\n':
                out.append("\\n", 2);
                break;
            case '\r':
                out.append("\\r", 2);
                break;
            case '\t':
                out.append("\\t", 2);
                break;
            default:
                append_escape(out, u);
            }
            continue;
        }
        if (u < 0x800) {
            // Two bytes: U+00E9 becomes C3 A9.
            out.append(char(0xc0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3f)));
        } else if (!QChar::isSurrogate(u)) {
            // Three bytes: U+20AC becomes E2 82 AC.
            out.append(char(0xe0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3f)));
            out.append(char(0x80 | (u & 0x3f)));
        } else if (QChar::isHighSurrogate(u) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
            // Both halves make one four-byte character: U+1F600 becomes F0 9F 98 80. The extra
            // step keeps the loop from meeting the low half again as a lone surrogate.
            const char32_t c = QChar::surrogateToUcs4(u, p[1]);
            ++p;
            out.append(char(0xf0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3f)));
            out.append(char(0x80 | ((c >> 6) & 0x3f)));
            out.append(char(0x80 | (c & 0x3f)));
        } else {
            append_escape(out, u);
        }
    }
    out.append('"');
}

// The name is written unescaped and must bring its own brace or comma, quotes and colon.
void append_member(QByteArray &out, const char *name, const QString &text)
{
    out.append(name);
    append_string(out, text);
}

void append_member(QByteArray &out, const char *name, qint64 number)
{
    out.append(name);
    // A qint64 needs at most 20 characters with its sign, so the conversion cannot run out of
    // room. No terminator is written; the length comes from the returned pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end - digits);
}

} // namespace

QByteArray feed_payload(const FeedRow &row)
{
    QByteArray out;
    // Only an estimate to save reallocations; a text that needs more than two bytes per unit still
    // fits, as the array grows.
    out.reserve(96 + 2 * (row.port.size() + row.time.size() + row.value.size() + row.unit.size() +
                          row.text.size()));
    append_member(out, "{\"port\":", row.port);
    append_member(out, ",\"seq\":", row.number);
    append_member(out, ",\"session\":", row.session);
    if (row.kind == FeedRow::Kind::Measurement) {
        append_member(out, ",\"time\":", row.time);
        append_member(out, ",\"unit\":", row.unit);
        append_member(out, ",\"value\":", row.value);
    } else {
        append_member(out, ",\"text\":", row.text);
        append_member(out, ",\"time\":", row.time);
    }
    out.append('}');
    return out;
}

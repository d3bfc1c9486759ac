// Line handling: the first byte picks the character set, the rest is one received packet. It goes
// through decoding, stripping and extraction exactly as the line handler does, and the outcome is
// checked against rules written here independently of the code under test.

#include "fuzz_check.h"

#include "core/text/decoders.h"
#include "core/text/line_patterns.h"
#include "core/text/line_texts.h"
#include "core/text/measurement_extraction.h"

#include <QChar>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

namespace {

// The last name is none of the five: everything non-empty must come out as hex.
const char16_t *const ENCODINGS[] = {u"ascii", u"utf-8", u"gbk", u"gb2312", u"latin-1", u"cp1252"};
constexpr std::size_t ENCODING_COUNT = sizeof(ENCODINGS) / sizeof(ENCODINGS[0]);

// Built once and used by both sides of the comparison, the program's extraction and
// extract_plainly(), so a difference between them comes from the steps around the patterns and not
// from the patterns.
struct Patterns
{
    QRegularExpression weight = make_weight_pattern();
    QRegularExpression date = make_date_pattern();
    QRegularExpression separator = make_separator_pattern();
};

// The white-space set, listed again here so that a slip in the program's own table shows.
bool is_space(char32_t c)
{
    // The range 1C to 20 takes in four control characters as well as the blank. U+200B, the
    // zero-width space, is just outside the 2000 to 200A range and does not count.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_ascii_letter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_decimal_digit(char32_t c)
{
    // Takes a whole code point, so callers convert with toUcs4() first; a digit above U+FFFF would
    // otherwise arrive as two surrogates and not be recognised.
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

QString hex_of(QByteArrayView bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString hex;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // char may be signed. Without the cast, byte B0 would be negative and the shift below
        // would index before the table.
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Blanks go between bytes only: 41 B0 gives "41 B0", with nothing at either end.
        if (i > 0)
            hex += QLatin1Char(' ');
        hex += QLatin1Char(digits[b >> 4]);
        hex += QLatin1Char(digits[b & 0xF]);
    }
    return hex;
}

// Every high surrogate followed by a low one and no low one on its own.
bool is_valid_utf16(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            // The end is tested before the next unit is read. A complete pair is then skipped as a
            // whole, or its low half would be taken for a lone one.
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

bool all_ascii(QByteArrayView bytes)
{
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) > 0x7F)
            return false;
    }
    return true;
}

// Runs when decode_strict() refused the packet. For ascii and utf-8 the refusal itself is checked
// against a second opinion; for gbk and gb2312 only the packet being non-empty and the message are
// checked.
void check_failure(QByteArrayView packet, QStringView encoding)
{
    fuzz_check(encoding != u"latin-1", "latin-1 failed to decode");
    fuzz_check(!packet.isEmpty(), "an empty packet failed to decode");
    if (encoding == u"ascii")
        fuzz_check(!all_ascii(packet), "ascii refused a packet of bytes 00 to 7F");
    if (encoding == u"utf-8") {
        // Stateless makes a sequence cut short at the end, such as a lone E2, an error at once
        // instead of a state kept for a next call.
        QStringDecoder qt_utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder is lazy: only the conversion to a text runs it.
        const QString replaced = qt_utf8.decode(packet);
        fuzz_check(!replaced.isNull(), "Qt's decoder gave nothing");
        fuzz_check(qt_utf8.hasError(), "utf-8 refused a packet Qt's decoder accepts");
    }
    const QString message = undecodable_message(packet);
    fuzz_check(message == QStringLiteral("UnicodeDecodeError. Raw Hex: ") + hex_of(packet),
               "the undecodable message is not the hex form of the packet");
}

// GBK holds every pair of GB 2312 with the same character, except two punctuation marks it
// maps anew: A1 A4 (U+30FB there, U+00B7 in GBK) and A1 AA (U+2015 there, U+2014 in GBK).
void check_gbk_agrees(QByteArrayView packet, const QString &gb2312)
{
    const std::optional<QString> gbk = decode_gbk(packet);
    // The sizes must agree before the loop, which reads both texts with one index; a failed check
    // aborts, so gbk holds a value from here on.
    fuzz_check(gbk && gbk->size() == gb2312.size(), "gbk refused a line that gb2312 decodes");
    for (qsizetype i = 0; i < gb2312.size(); ++i) {
        const char16_t a = gb2312[i].unicode();
        const char16_t b = (*gbk)[i].unicode();
        // The two exceptions hold in one direction only: U+30FB from gb2312 may be U+00B7 from
        // gbk, but not the reverse.
        fuzz_check(a == b || (a == 0x30FB && b == 0x00B7) || (a == 0x2015 && b == 0x2014),
                   "gbk disagrees with gb2312");
    }
}

void check_decoded(QByteArrayView packet, QStringView encoding, const QString &text)
{
    fuzz_check(is_valid_utf16(text), "decoding produced a lone surrogate");
    if (encoding == u"latin-1") {
        // Checked first because the loop below runs over the text and indexes the packet with the
        // same position.
        fuzz_check(text.size() == packet.size(), "latin-1 changed the length");
        for (qsizetype i = 0; i < text.size(); ++i)
            fuzz_check(text[i].unicode() == static_cast<unsigned char>(packet[i]),
                       "latin-1 is not byte for character");
    } else if (encoding == u"ascii") {
        fuzz_check(all_ascii(packet), "ascii accepted a byte above 7F");
        fuzz_check(text == QString::fromLatin1(packet), "ascii changed a character");
    } else if (encoding == u"utf-8") {
        // toUtf8() writes the shortest form, so an overlong C0 80 accepted as U+0000 would come
        // back as the single byte 00 and fail. A dropped byte order mark at the start would show
        // too.
        fuzz_check(text.toUtf8() == packet, "utf-8 does not give back its bytes");
    } else if (encoding == u"gbk" || encoding == u"gb2312") {
        fuzz_check(text.size() <= packet.size(), "a two-byte set made more characters than bytes");
        fuzz_check(!text.contains(QChar::ReplacementCharacter), "decoding replaced a character");
        if (encoding == u"gb2312")
            check_gbk_agrees(packet, text);
    } else {
        // Of the names in ENCODINGS only cp1252 gets here, and only an empty packet may decode
        // under it.
        fuzz_check(packet.isEmpty(), "an unknown character set decoded something");
    }
    // Plain ASCII reads the same in every known set.
    if (all_ascii(packet) && encoding != u"cp1252")
        fuzz_check(text == QString::fromLatin1(packet), "ASCII bytes decoded differently");
}

void check_stripped(const QString &decoded, const QString &text)
{
    // The first match is the right one: the text starts with a character that is no white space,
    // so it cannot begin inside the stripped head. For "\t 12 g\n" it is found at 2, leaving "\t "
    // as head and "\n" as tail. An empty text is found at 0, which makes the whole decoded line
    // the tail, so all of it must be white space.
    const qsizetype at = decoded.indexOf(text);
    fuzz_check(at >= 0, "the stripped text is not part of the decoded one");
    fuzz_check(text.isEmpty() ||
                   (!is_space(text.front().unicode()) && !is_space(text.back().unicode())),
               "white space left at an end");
    const QList<uint> head = QStringView(decoded).first(at).toUcs4();
    const QList<uint> tail = QStringView(decoded).sliced(at + text.size()).toUcs4();
    for (const uint c : head)
        fuzz_check(is_space(c), "stripping took a character that is no white space");
    for (const uint c : tail)
        fuzz_check(is_space(c), "stripping took a character that is no white space");
}

// -?\d+(\.\d*)? with \d any Unicode decimal digit.
bool is_value(const QString &value)
{
    const QList<uint> chars = value.toUcs4();
    qsizetype i = 0;
    if (i < chars.size() && chars[i] == '-')
        ++i;
    // Refuses an empty value, a lone "-" and ".5", since a digit has to come before any stop.
    if (i == chars.size() || !is_decimal_digit(chars[i]))
        return false;
    bool stop_seen = false;
    for (; i < chars.size(); ++i) {
        // Only the first stop is let through. In "1.2.3" the second one falls to the digit test
        // and fails, while "12." passes.
        if (chars[i] == '.' && !stop_seen)
            stop_seen = true;
        else if (!is_decimal_digit(chars[i]))
            return false;
    }
    return true;
}

bool is_unit(const QString &unit)
{
    // A number without a unit is allowed; returning here also keeps front() and back() below from
    // being called on an empty string.
    if (unit.isEmpty())
        return true;
    for (const QChar c : unit) {
        if (!is_ascii_letter(c.unicode()) && !is_space(c.unicode()))
            return false;
    }
    return is_ascii_letter(unit.front().unicode()) && is_ascii_letter(unit.back().unicode());
}

// The three patterns applied plainly, without the shortcuts the program takes before them.
std::optional<ValueAndUnit> extract_plainly(const QString &text, const Patterns &patterns)
{
    // These two come first: a line that looks like a date or a separator gives no measurement,
    // even if the weight pattern would match it.
    if (patterns.date.match(text).hasMatch() || patterns.separator.match(text).hasMatch())
        return std::nullopt;
    const QRegularExpressionMatch match = patterns.weight.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Only a minus is kept; a plus, a blank or no sign at all gives a bare number. Captures "-",
    // "12.50" and " kg" become "-12.50" and "kg".
    const QString sign = match.captured(1) == u"-" ? QStringLiteral("-") : QString();
    return ValueAndUnit{sign + match.captured(2), strip_whitespace(match.captured(3))};
}

void check_measurement(const QString &text, const std::optional<ValueAndUnit> &found)
{
    bool has_digit = false;
    for (const uint c : text.toUcs4())
        has_digit = has_digit || is_decimal_digit(c);
    if (!found)
        return;
    fuzz_check(has_digit, "a measurement in a line without digits");
    fuzz_check(is_value(found->value), "the value is not a signed decimal number");
    fuzz_check(is_unit(found->unit), "the unit holds more than ASCII letters and inner spaces");
    // The minus is taken off before the search because the sign and the digits are captured
    // separately and may stand apart in the line: "-12.50" does not occur in "-  12.50", but
    // "12.50" does.
    const QString number = found->value.startsWith(u'-') ? found->value.sliced(1) : found->value;
    fuzz_check(text.contains(number), "the number is not in the line as received");
    fuzz_check(text.contains(found->unit), "the unit is not in the line as received");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Static, so the patterns are built on the first call and reused for every later input.
    static const Patterns patterns;
    if (size == 0)
        return 0;
    // The remainder keeps any first byte inside the table: 8 % 6 is 2, which picks gbk.
    const QStringView encoding(ENCODINGS[data[0] % ENCODING_COUNT]);
    // A view into the fuzzer's buffer, not a copy. An input of one byte gives an empty packet,
    // which still has to decode.
    const QByteArrayView packet(reinterpret_cast<const char *>(data) + 1,
                                static_cast<qsizetype>(size - 1));

    const std::optional<QString> decoded = decode_strict(packet, encoding);
    if (!decoded) {
        check_failure(packet, encoding);
        return 0;
    }
    check_decoded(packet, encoding, *decoded);

    const QString text = strip_whitespace(*decoded);
    check_stripped(*decoded, text);
    if (text.isEmpty())
        return 0;

    // Extraction gets the stripped, non-empty text, the same string that both checks below compare
    // its result with.
    const std::optional<ValueAndUnit> found =
        extract_measurement(text, patterns.weight, patterns.date, patterns.separator);
    check_measurement(text, found);
    // Compares the optionals themselves, so a measurement found by one side only is a difference
    // too.
    fuzz_check(found == extract_plainly(text, patterns),
               "the extraction differs from the patterns applied plainly");
    return 0;
}

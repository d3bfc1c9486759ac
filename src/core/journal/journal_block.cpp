#include "core/journal/journal_block.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace {

enum Flag : quint8 {
    MEASUREMENT = 0x01,
    HAS_RAW = 0x02,
    // Bits 2 to 4: the line's first, second and third text is UTF-16.
    FIRST_UTF16 = 0x04,
};

class Reader
{
public:
    explicit Reader(QByteArrayView data) : data_(data) {}

    bool at_end() const { return at_ == data_.size(); }
    std::optional<quint8> byte()
    {
        if (at_ >= data_.size())
            return std::nullopt;
        return quint8(data_[at_++]);
    }
    std::optional<quint64> number()
    {
        quint64 n = 0;
        for (int shift = 0;; shift += 7) {
            const std::optional<quint8> b = byte();
            if (!b || shift > 56)
                return std::nullopt;
            n |= quint64(*b & 0x7F) << shift;
            if (!(*b & 0x80))
                return n;
        }
    }
    std::optional<QByteArrayView> bytes()
    {
        const std::optional<quint64> length = number();
        if (!length || *length > quint64(data_.size() - at_))
            return std::nullopt;
        const quint64 n = *length;
        const QByteArrayView out = data_.sliced(at_, qsizetype(n));
        at_ += qsizetype(n);
        return out;
    }
    // Passes over the next text, checked as text() checks it.
    bool skip_text(bool utf16)
    {
        const std::optional<QByteArrayView> b = bytes();
        return b && (!utf16 || b->size() % 2 == 0);
    }
    // The next text, decoded into `scratch`; the view lasts until the scratch is used again.
    std::optional<QStringView> text(bool utf16, QString &scratch)
    {
        const std::optional<QByteArrayView> b = bytes();
        if (!b)
            return std::nullopt;
        if (utf16) {
            if (b->size() % 2 != 0)
                return std::nullopt;
            scratch.resize(b->size() / 2);
            std::memcpy(scratch.data(), b->data(), std::size_t(b->size()));
            return QStringView(scratch);
        }
        // Most texts are ASCII: each byte is its unit, and the scratch's memory is reused.
        scratch.resize(b->size());
        char16_t *const out = reinterpret_cast<char16_t *>(scratch.data());
        uchar seen = 0;
        for (qsizetype i = 0; i < b->size(); ++i) {
            const uchar c = uchar((*b)[i]);
            seen |= c;
            out[i] = c;
        }
        if (seen >= 0x80)
            scratch = QString::fromUtf8(*b);
        return QStringView(scratch);
    }

private:
    QByteArrayView data_;
    qsizetype at_ = 0;
};

// Bytes of n as LEB128.
int length_size(quint64 n)
{
    int size = 1;
    for (; n >= 0x80; n >>= 7)
        ++size;
    return size;
}

// Writes n as LEB128 at out; returns the end.
char *write_length(char *out, quint64 n)
{
    for (; n >= 0x80; n >>= 7)
        *out++ = char(quint8(n) | 0x80);
    *out++ = char(n);
    return out;
}

} // namespace

void JournalBlockEncoder::put_length(quint64 n)
{
    char bytes[10];
    data_.append(bytes, write_length(bytes, n) - bytes);
}

bool JournalBlockEncoder::put_text(QStringView text)
{
    // Most texts are ASCII: their UTF-8 is their units. They are copied and checked in one pass
    // without branches, which the compiler vectorises; any other text is then written over.
    const char16_t *const units = text.utf16();
    const qsizetype size = text.size();
    const qsizetype start = data_.size();
    const int ascii_room = length_size(quint64(size));
    data_.resize(start + ascii_room + size);
    char *const ascii_at = data_.data() + start + ascii_room;
    char16_t seen = 0;
    for (qsizetype i = 0; i < size; ++i) {
        seen |= units[i];
        ascii_at[i] = char(units[i]);
    }
    if (seen < 0x80) {
        write_length(data_.data() + start, quint64(size));
        return false;
    }
    // Room for the length as the longest UTF-8 could need, then the text; the rare length that
    // comes out shorter moves the text down.
    const qsizetype most = 3 * size;
    const int room = length_size(quint64(most));
    data_.resize(start + room + most);
    char *const text_at = data_.data() + start + room;
    const qsizetype length = utf8_.appendToBuffer(text_at, text) - text_at;
    if (utf8_.hasError()) {
        // A lone surrogate, which UTF-8 cannot carry: the text goes in as its UTF-16 units.
        utf8_.resetState();
        data_.resize(start);
        put_length(quint64(size) * 2);
        data_.append(reinterpret_cast<const char *>(units), size * 2);
        return true;
    }
    const int used = length_size(quint64(length));
    if (used < room)
        std::memmove(text_at - (room - used), text_at, std::size_t(length));
    write_length(data_.data() + start, quint64(length));
    data_.resize(start + used + length);
    return false;
}

void JournalBlockEncoder::add(const JournalConsoleRow &entry)
{
    const qsizetype flags_at = data_.size();
    data_.append(char(0));
    quint8 flags = entry.undecodable ? HAS_RAW : 0;
    if (put_text(entry.text))
        flags |= FIRST_UTF16;
    if (entry.undecodable) {
        put_length(quint64(entry.raw.size()));
        data_.append(entry.raw);
    }
    data_[flags_at] = char(flags);
    ++console_;
}

void JournalBlockEncoder::add(const JournalMeasurementRow &m)
{
    const qsizetype flags_at = data_.size();
    data_.append(char(0));
    quint8 flags = MEASUREMENT;
    const QStringView texts[] = {m.timestamp, m.value, m.unit};
    for (int i = 0; i < 3; ++i) {
        if (put_text(texts[i]))
            flags |= quint8(FIRST_UTF16 << i);
    }
    // Times before 1970 are not a clock reading this program makes.
    put_length(quint64(std::max<qint64>(m.epoch_ms, 0)));
    data_[flags_at] = char(flags);
    ++measurements_;
}

void JournalBlockEncoder::clear()
{
    // Keeps the allocation for the next block.
    data_.resize(0);
    console_ = measurements_ = 0;
}

namespace {

bool decode(QByteArrayView data, JournalBatch &batch, bool console, bool measurements)
{
    Reader in(data);
    QString scratch[3];
    while (!in.at_end()) {
        const quint8 flags = *in.byte();
        if (flags & MEASUREMENT) {
            if (!measurements) {
                for (int i = 0; i < 3; ++i) {
                    if (!in.skip_text(flags & (FIRST_UTF16 << i)))
                        return false;
                }
                const std::optional<quint64> epoch = in.number();
                if (!epoch || *epoch > quint64(std::numeric_limits<qint64>::max()))
                    return false;
                continue;
            }
            const std::optional<QStringView> t = in.text(flags & FIRST_UTF16, scratch[0]);
            const std::optional<QStringView> v =
                t ? in.text(flags & (FIRST_UTF16 << 1), scratch[1]) : std::nullopt;
            const std::optional<QStringView> u =
                v ? in.text(flags & (FIRST_UTF16 << 2), scratch[2]) : std::nullopt;
            const std::optional<quint64> epoch = u ? in.number() : std::nullopt;
            if (!epoch || *epoch > quint64(std::numeric_limits<qint64>::max()))
                return false;
            batch.add_measurement(*t, *v, *u, qint64(*epoch));
        } else {
            std::optional<QStringView> text;
            if (console)
                text = in.text(flags & FIRST_UTF16, scratch[0]);
            if (console ? !text : !in.skip_text(flags & FIRST_UTF16))
                return false;
            QByteArrayView raw;
            if (flags & HAS_RAW) {
                const std::optional<QByteArrayView> b = in.bytes();
                if (!b)
                    return false;
                raw = *b;
            }
            if (console)
                batch.add_console(*text, raw, flags & HAS_RAW);
        }
    }
    return true;
}

} // namespace

bool decode_journal_block(QByteArrayView data, JournalBatch &batch)
{
    return decode(data, batch, true, true);
}

bool decode_journal_block(QByteArrayView data, JournalBatch &batch, JournalBatch::Kind only)
{
    return decode(data, batch, only == JournalBatch::Kind::Console,
                  only == JournalBatch::Kind::Measurement);
}

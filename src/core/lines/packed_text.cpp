/*
 * Packs texts into large blocks, each in the smallest form that gives it back unchanged. An append
 * reserves worst-case room at the end of the last block, writes the text, hands back the unused
 * tail and pushes one slot holding offset and form. Reads go through stored(), which finds the
 * bytes in a block here or in a chunk read back, and then decode by form. No entry stores its
 * length: it follows from the next slot's offset or the block's fill, so entries must lie back to
 * back in slot order.
 */
#include "core/lines/packed_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

// Large enough that the allocator hands it straight back to the system on clear().
constexpr std::size_t BLOCK_BYTES = std::size_t(1) << 20;
// Two bits tell the four forms apart and leave 30 for the offset: offset 100 in form Hex is stored
// as 100 * 4 + 3 = 403.
constexpr std::uint32_t FORM_BITS = 2;
constexpr std::uint32_t FORM_MASK = (1u << FORM_BITS) - 1;
// Offsets share their 32 bits with the form.
constexpr std::size_t MOST_BLOCK_BYTES = std::size_t(1) << (32 - FORM_BITS);

// A run of fewer byte pairs is kept as text: it saves little, and ordinary lines are short.
constexpr qsizetype HEX_MIN_PAIRS = 32;
// Characters after the run that stay text (the console entry's line feed).
constexpr qsizetype HEX_MOST_AFTER = 2;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Lower case is refused on purpose: reading writes the digits from HEX_DIGITS, so "0a" would come
// back as "0A".
bool is_hex_digit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Expects a character that is_hex_digit() accepted; 'B' gives 11.
int hex_value(char16_t c)
{
    return c <= u'9' ? c - u'0' : c - u'A' + 10;
}

std::uint32_t get_u32(const char *at)
{
    std::uint32_t value = 0;
    // Copied rather than read through a pointer, since a size can lie at any byte offset and need
    // not be aligned.
    std::memcpy(&value, at, sizeof value);
    return value;
}

void put_u32(char *at, std::size_t value)
{
    const auto narrow = std::uint32_t(value);
    std::memcpy(at, &narrow, sizeof narrow);
}

// UTF-16 units of valid UTF-8: one per sequence, two for those beyond the BMP.
qsizetype utf16_length(const char *data, qsizetype bytes)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < bytes; ++i) {
        const uchar c = uchar(data[i]);
        // Counts the bytes that start a sequence and skips continuation bytes (10xxxxxx). A lead
        // byte from 0xF0 up starts a four-byte sequence, which is a surrogate pair in UTF-16, so
        // the next line adds one more.
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;
    }
    return units;
}

// A text kept in the hex form, in its three parts.
struct HexParts
{
    QByteArrayView before;
    QByteArrayView bytes;
    QByteArrayView after;

    explicit HexParts(QByteArrayView stored)
    {
        // Layout: four bytes of size, the text before, four bytes of count, the run's bytes, then
        // the text after up to the entry's end. With 2 bytes before and 40 in the run, the count
        // is at 4 + 2 = 6, the run at 10 and the rest at 50.
        const qsizetype before_size = get_u32(stored.data());
        before = stored.sliced(4, before_size);
        const qsizetype count = get_u32(stored.data() + 4 + before_size);
        bytes = stored.sliced(8 + before_size, count);
        after = stored.sliced(8 + before_size + count);
    }
    qsizetype length() const
    {
        // Two digits per byte and a blank between neighbours: 32 bytes make 3 * 32 - 1 = 95
        // characters.
        const qsizetype hex = bytes.isEmpty() ? 0 : 3 * bytes.size() - 1;
        return utf16_length(before.data(), before.size()) + hex +
               utf16_length(after.data(), after.size());
    }
};

// Writes text as Latin-1 and returns true, or false when a character does not fit.
bool put_latin1(QStringView text, char *out)
{
    const char16_t *in = text.utf16();
    const qsizetype size = text.size();
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // ORing all units together needs just one test at the end: a single unit above 0xFF leaves
        // a high bit set. On failure `out` holds cut-off characters, which the caller must
        // overwrite.
        high |= in[i];
        out[i] = char(in[i]);
    }
    return high < 0x100;
}

} // namespace

char *PackedText::reserve(std::size_t bytes, Slot &slot)
{
    // An entry never spans two blocks; what is left of the old one stays unused. A text larger
    // than BLOCK_BYTES gets a block of its own size.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < bytes) {
        Block block;
        block.capacity = std::max(bytes, BLOCK_BYTES);
        Q_ASSERT(block.capacity < MOST_BLOCK_BYTES);
        block.data = std::make_unique_for_overwrite<char[]>(block.capacity);
        // The new block's first entry is the one about to be pushed, so each reserve() must be
        // followed by exactly one slots_.push_back().
        block.first_slot = slots_.size();
        blocks_.push_back(std::move(block));
    }
    Block &block = blocks_.back();
    slot = Slot(block.used << FORM_BITS);
    char *out = block.data.get() + block.used;
    block.used += bytes;
    return out;
}

// Returns false before anything is reserved, so the caller can go on to store the text in another
// form.
bool PackedText::append_hex(QStringView text)
{
    if (text.size() < 3 * HEX_MIN_PAIRS)
        return false;
    const char16_t *t = text.utf16();
    qsizetype end = text.size();
    for (qsizetype k = 0; k < HEX_MOST_AFTER && end > 0 && !is_hex_digit(t[end - 1]); ++k)
        --end;
    // From the end back: pairs, one blank between two of them.
    qsizetype start = end;
    qsizetype pairs = 0;
    // In "RX 0A FF" the walk takes FF, steps over the blank because 0A stands before it, takes 0A
    // and stops at "RX ", which stays text with its blank. Two blanks in a row end the run as
    // well, since reading puts back exactly one.
    while (start >= 2 && is_hex_digit(t[start - 1]) && is_hex_digit(t[start - 2])) {
        start -= 2;
        ++pairs;
        if (start >= 3 && t[start - 1] == u' ' && is_hex_digit(t[start - 2]) &&
            is_hex_digit(t[start - 3]))
            --start;
        else
            break;
    }
    const QStringView before = text.first(start);
    const QStringView after = text.sliced(end);
    // A lone surrogate has no UTF-8 encoding and would be lost here; append_joined() keeps such a
    // text as UTF-16.
    if (pairs < HEX_MIN_PAIRS || !before.isValidUtf16() || !after.isValidUtf16())
        return false;

    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const std::size_t room = 8 + std::size_t(encoder.requiredSpace(before.size())) +
                             std::size_t(pairs) + std::size_t(encoder.requiredSpace(after.size()));
    Slot slot = 0;
    char *const stored = reserve(room, slot);
    // The size goes in afterwards, because the encoded length is known only once the text is
    // written.
    char *out = encoder.appendToBuffer(stored + 4, before);
    put_u32(stored, std::size_t(out - stored - 4));
    put_u32(out, std::size_t(pairs));
    out += 4;
    // Steps over two digits and a blank; "3C" becomes 3 << 4 | 12 = 0x3C.
    for (qsizetype at = start; at < end; at += 3)
        *out++ = char(hex_value(t[at]) << 4 | hex_value(t[at + 1]));
    out = encoder.appendToBuffer(out, after);
    // Not just thrift: the next entry's offset marks where this one ends, so room left over would
    // be read as part of the text.
    blocks_.back().used -= room - std::size_t(out - stored);
    slots_.push_back(slot | Slot(Form::Hex));
    return true;
}

void PackedText::append_joined(std::initializer_list<QStringView> parts)
{
    // Only a single text is tried as hex, so an entry joined from several parts never takes that
    // form.
    if (parts.size() == 1 && append_hex(*parts.begin()))
        return;
    qsizetype chars = 0;
    for (QStringView part : parts)
        chars += part.size();
    Slot slot = 0;
    Form form = Form::Latin1;
    // Room for the largest form; what the chosen form does not use is handed back.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const std::size_t room =
        std::max(std::size_t(encoder.requiredSpace(chars)), std::size_t(chars) * sizeof(char16_t));
    char *const start = reserve(room, slot);
    char *end = start;
    for (QStringView part : parts) {
        if (!put_latin1(part, end)) {
            form = Form::Utf8;
            break;
        }
        end += part.size();
    }
    if (form == Form::Utf8) {
        // Starts over from the front, overwriting whatever the Latin-1 attempt left behind.
        end = start;
        for (QStringView part : parts)
            end = encoder.appendToBuffer(end, part);
        // Each part is encoded whole, so a pair split between parts is an error too: a lone
        // surrogate keeps the UTF-16 as it is.
        if (encoder.hasError()) {
            form = Form::Utf16;
            end = start;
            for (QStringView part : parts) {
                const std::size_t bytes = std::size_t(part.size()) * sizeof(char16_t);
                // An empty part may have a null pointer, which memcpy must not be given even for
                // zero bytes.
                if (bytes != 0)
                    std::memcpy(end, part.utf16(), bytes);
                end += bytes;
            }
        }
    }
    blocks_.back().used -= room - std::size_t(end - start);
    slot |= Slot(form);
    slots_.push_back(slot);
}

PackedText::Stored PackedText::stored(qsizetype index) const
{
    if (index >= dropped_)
        return stored_here(index);
    std::size_t first = 0;
    const PackedText *chunk = back_->chunk_for(std::size_t(index), std::size_t(dropped_), first);
    // Failure looks like an empty Latin-1 text, so the callers need no branch of their own for it;
    // the literal outlives the call.
    if (!chunk)
        return {"", 0, Form::Latin1};
    return chunk->stored_here(index - qsizetype(first));
}

PackedText::Stored PackedText::stored_here(qsizetype index) const
{
    const std::size_t at = std::size_t(index);
    // Finds the first block that starts after the entry; the one before it holds the entry. With
    // blocks starting at entries 0, 1000 and 2500, entry 1700 stops at the third and lies in the
    // second. The search begins at first_block_ because earlier blocks have no data left.
    const auto after = std::upper_bound(
        blocks_.begin() + std::ptrdiff_t(first_block_), blocks_.end(), at,
        [](std::size_t wanted, const Block &block) { return wanted < block.first_slot; });
    const Block &block = *(after - 1);
    const std::size_t block_end = after == blocks_.end() ? slots_.size() : after->first_slot;
    const Slot here = slots_[at];
    const std::size_t start = here >> FORM_BITS;
    // The last entry of a block, 2499 in that case, ends at the block's fill, since the next
    // slot's offset counts from another block.
    const std::size_t end = at + 1 < block_end ? slots_[at + 1] >> FORM_BITS : block.used;
    return {block.data.get() + start, qsizetype(end - start), Form(here & FORM_MASK)};
}

QString PackedText::at(qsizetype index) const
{
    const Stored text = stored(index);
    switch (text.form) {
    case Form::Hex: {
        QString rebuilt;
        read(index, rebuilt);
        return rebuilt;
    }
    case Form::Latin1:
        return QString::fromLatin1(text.data, text.bytes);
    case Form::Utf8:
        return QString::fromUtf8(text.data, text.bytes);
    case Form::Utf16:
        break;
    }
    QString decoded(text.bytes / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    // The bytes may lie at an odd address, so they are copied instead of being read as char16_t.
    std::memcpy(decoded.data(), text.data, std::size_t(text.bytes));
    return decoded;
}

void PackedText::read(qsizetype index, QString &into) const
{
    const Stored text = stored(index);
    switch (text.form) {
    case Form::Hex: {
        const HexParts parts(QByteArrayView(text.data, text.bytes));
        // This length is exact, unlike the UTF-8 case below, so nothing is cut off afterwards.
        into.resize(parts.length());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar *out = decoder.appendToBuffer(into.data(), parts.before);
        for (qsizetype i = 0; i < parts.bytes.size(); ++i) {
            if (i > 0)
                *out++ = u' ';
            const uchar byte = uchar(parts.bytes[i]);
            *out++ = QLatin1Char(HEX_DIGITS[byte >> 4]);
            *out++ = QLatin1Char(HEX_DIGITS[byte & 0xF]);
        }
        decoder.appendToBuffer(out, parts.after);
        return;
    }
    case Form::Latin1: {
        into.resize(text.bytes);
        QChar *out = into.data();
        for (qsizetype i = 0; i < text.bytes; ++i)
            out[i] = QChar(uchar(text.data[i]));
        return;
    }
    case Form::Utf8: {
        // Never more UTF-16 units than UTF-8 bytes.
        into.resize(text.bytes);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QChar *end =
            decoder.appendToBuffer(into.data(), QByteArrayView(text.data, text.bytes));
        into.truncate(end - into.constData());
        return;
    }
    case Form::Utf16:
        break;
    }
    into.resize(text.bytes / qsizetype(sizeof(char16_t)));
    if (text.bytes != 0)
        std::memcpy(into.data(), text.data, std::size_t(text.bytes));
}

qsizetype PackedText::length(qsizetype index) const
{
    const Stored text = stored(index);
    switch (text.form) {
    case Form::Latin1:
        return text.bytes;
    case Form::Utf8:
        return utf16_length(text.data, text.bytes);
    case Form::Utf16:
        return text.bytes / qsizetype(sizeof(char16_t));
    case Form::Hex:
        break;
    }
    return HexParts(QByteArrayView(text.data, text.bytes)).length();
}

QLatin1StringView PackedText::latin1(qsizetype index) const
{
    const Stored text = stored(index);
    if (text.form != Form::Latin1)
        return {};
    // An empty text still gives a non-null view of size 0, so callers must test isNull(), not
    // isEmpty(), to detect another form.
    return {text.data, text.bytes};
}

QByteArrayView PackedText::utf8(qsizetype index) const
{
    const Stored text = stored(index);
    switch (text.form) {
    case Form::Utf8:
        return {text.data, text.bytes};
    case Form::Latin1:
        if (std::all_of(text.data, text.data + text.bytes,
                        [](char c) { return (uchar(c) & 0x80) == 0; }))
            return {text.data, text.bytes};
        return {};
    case Form::Utf16:
    case Form::Hex:
        break;
    }
    return {};
}

void PackedText::clear()
{
    slots_.clear();
    std::vector<Block>().swap(blocks_);
    dropped_ = 0;
    dropped_bytes_ = 0;
    first_block_ = 0;
    if (back_)
        back_->forget();
}

void PackedText::set_reader(Reader reader)
{
    if (!back_)
        back_ = std::make_unique<ReadBack<PackedText>>();
    back_->set_reader(std::move(reader));
}

qsizetype PackedText::drop_before(qsizetype limit)
{
    // A block goes when the next one starts at or below the limit; the last one is still filled.
    std::size_t keep = first_block_;
    // With blocks starting at 0, 1000 and 2500 and a limit of 1800, only the first goes and 1000
    // entries are dropped.
    while (keep + 1 < blocks_.size() && blocks_[keep + 1].first_slot <= std::size_t(limit))
        ++keep;
    if (keep == first_block_)
        return dropped_;
    if (!back_)
        back_ = std::make_unique<ReadBack<PackedText>>();
    // Freed blocks stay in the vector as empty shells, so block positions and first_block_ remain
    // valid.
    for (std::size_t b = first_block_; b < keep; ++b) {
        dropped_bytes_ += blocks_[b].used;
        blocks_[b].data.reset();
        blocks_[b].capacity = blocks_[b].used = 0;
    }
    first_block_ = keep;
    dropped_ = qsizetype(blocks_[keep].first_slot);
    slots_.release_before(std::size_t(dropped_));
    // An average for the reader's use; dropped_ is above zero here, because each freed block held
    // at least one entry.
    back_->set_entry_bytes(dropped_bytes_ / std::size_t(dropped_));
    return dropped_;
}

const QString &PackedText::read_error() const
{
    // Gives the returned reference something lasting to point to while there is no back_.
    static const QString none;
    return back_ ? back_->error() : none;
}

void PackedText::clear_read_error() const
{
    if (back_)
        back_->clear_error();
}

std::size_t PackedText::memory_used() const
{
    std::size_t total = slots_.memory_used() + blocks_.capacity() * sizeof(Block);
    for (const Block &block : blocks_)
        total += block.capacity;
    if (back_)
        total += sizeof(*back_) + back_->memory_used();
    return total;
}

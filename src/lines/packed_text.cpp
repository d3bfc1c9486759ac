/*
 * Appending encodes a text at the end of the newest block and pushes one slot with its offset and
 * form. Reading goes the other way: a binary search over the blocks' first_slot finds the block,
 * the following slot tells where the text ends, and the form picks the decoder. Space must be
 * reserved before the slot is pushed, because a new block records the current slot count as its
 * first entry.
 */
#include "lines/packed_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

// Large enough that the allocator hands it straight back to the system on clear().
constexpr std::size_t BLOCK_BYTES = std::size_t(1) << 20;
// Two bits tell four forms apart and leave 30 bits for the offset.
constexpr std::uint32_t FORM_BITS = 2;
constexpr std::uint32_t FORM_MASK = (1u << FORM_BITS) - 1;
// Offsets share their 32 bits with the form.
constexpr std::size_t MOST_BLOCK_BYTES = std::size_t(1) << (32 - FORM_BITS);

// Writes text as Latin-1 and returns true, or false when a character does not fit.
bool put_latin1(QStringView text, char *out)
{
    const char16_t *in = text.utf16();
    const qsizetype size = text.size();
    // Collects the bits of all characters, so one test at the end replaces a branch per character.
    // On failure the output has already been overwritten with cut-off characters, and the caller
    // must write the text again.
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i) {
        high |= in[i];
        out[i] = char(in[i]);
    }
    return high < 0x100;
}

} // namespace

// Returns room for the bytes in the last block and sets the slot to their offset, with the form
// bits still zero. The caller adds the form and pushes the slot.
char *PackedText::reserve(std::size_t bytes, Slot &slot)
{
    // A text never spans two blocks: when it does not fit, the rest of the old block stays unused.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < bytes) {
        Block block;
        block.capacity = std::max(bytes, BLOCK_BYTES);
        Q_ASSERT(block.capacity < MOST_BLOCK_BYTES);
        block.data = std::make_unique_for_overwrite<char[]>(block.capacity);
        // The entry now being added will get this index.
        block.first_slot = slots_.size();
        blocks_.push_back(std::move(block));
    }
    Block &block = blocks_.back();
    slot = Slot(block.used << FORM_BITS);
    char *out = block.data.get() + block.used;
    block.used += bytes;
    return out;
}

void PackedText::append_joined(std::initializer_list<QStringView> parts)
{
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
        // The first part that does not fit Latin-1 ends this attempt; all parts are then encoded
        // again from the start, so an entry has a single form.
        if (!put_latin1(part, end)) {
            form = Form::Utf8;
            break;
        }
        end += part.size();
    }
    if (form == Form::Utf8) {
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
                if (bytes != 0)
                    std::memcpy(end, part.utf16(), bytes);
                end += bytes;
            }
        }
    }
    // With used at 100, room 30 and 10 bytes written, used goes from 130 back to 110. The next
    // text must start exactly there, since its offset is also this text's end.
    blocks_.back().used -= room - std::size_t(end - start);
    // Offset 100 stored as UTF-8 becomes 100 << 2 | 1 = 401.
    slot |= Slot(form);
    slots_.push_back(slot);
}

// The index must be below size(); it is not checked here.
PackedText::Stored PackedText::stored(qsizetype index) const
{
    const std::size_t at = std::size_t(index);
    // Finds the first block that starts after the index; the one before it holds the entry. With
    // first slots 0, 5000 and 9000, index 5000 gives the third block here and so the second below.
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), at,
        [](std::size_t wanted, const Block &block) { return wanted < block.first_slot; });
    const Block &block = *(after - 1);
    const std::size_t block_end = after == blocks_.end() ? slots_.size() : after->first_slot;
    const Slot here = slots_[at];
    const std::size_t start = here >> FORM_BITS;
    // The last entry of a block ends at the block's used mark, because the next slot's offset
    // counts from another block's start.
    const std::size_t end = at + 1 < block_end ? slots_[at + 1] >> FORM_BITS : block.used;
    return {block.data.get() + start, qsizetype(end - start), Form(here & FORM_MASK)};
}

QString PackedText::at(qsizetype index) const
{
    const Stored text = stored(index);
    switch (text.form) {
    case Form::Latin1:
        return QString::fromLatin1(text.data, text.bytes);
    case Form::Utf8:
        return QString::fromUtf8(text.data, text.bytes);
    case Form::Utf16:
        break;
    }
    QString decoded(text.bytes / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    // Copied bytewise, since the text may start at an odd offset where char16_t must not be read
    // directly.
    std::memcpy(decoded.data(), text.data, std::size_t(text.bytes));
    return decoded;
}

void PackedText::read(qsizetype index, QString &into) const
{
    const Stored text = stored(index);
    switch (text.form) {
    case Form::Latin1: {
        into.resize(text.bytes);
        QChar *out = into.data();
        // Going through uchar keeps bytes from 0x80 up positive, so 0xE9 becomes U+00E9.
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

QLatin1StringView PackedText::latin1(qsizetype index) const
{
    const Stored text = stored(index);
    // An empty text is stored as Latin-1 and gives an empty view with a real pointer, unlike the
    // null one here.
    if (text.form != Form::Latin1)
        return {};
    return {text.data, text.bytes};
}

QByteArrayView PackedText::utf8(qsizetype index) const
{
    const Stored text = stored(index);
    switch (text.form) {
    case Form::Utf8:
        return {text.data, text.bytes};
    case Form::Latin1:
        // Only pure ASCII has the same bytes in both encodings; a single byte from 0x80 up rules
        // the text out.
        if (std::all_of(text.data, text.data + text.bytes,
                        [](char c) { return (uchar(c) & 0x80) == 0; }))
            return {text.data, text.bytes};
        return {};
    case Form::Utf16:
        break;
    }
    return {};
}

void PackedText::clear()
{
    slots_.clear();
    // The swap frees the vector's own storage too, which clear() would keep.
    std::vector<Block>().swap(blocks_);
}

std::size_t PackedText::memory_used() const
{
    std::size_t total = slots_.memory_used() + blocks_.capacity() * sizeof(Block);
    for (const Block &block : blocks_)
        total += block.capacity;
    return total;
}

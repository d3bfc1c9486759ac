#include "lines/packed_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

// Large enough that the allocator hands it straight back to the system on clear().
constexpr std::size_t BLOCK_BYTES = std::size_t(1) << 20;
constexpr std::uint32_t FORM_BITS = 2;
constexpr std::uint32_t FORM_MASK = (1u << FORM_BITS) - 1;
// Offsets share their 32 bits with the form.
constexpr std::size_t MOST_BLOCK_BYTES = std::size_t(1) << (32 - FORM_BITS);

bool fits_latin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

} // namespace

char *PackedText::reserve(std::size_t bytes, Slot &slot)
{
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < bytes) {
        Block block;
        block.capacity = std::max(bytes, BLOCK_BYTES);
        Q_ASSERT(block.capacity < MOST_BLOCK_BYTES);
        block.data = std::make_unique_for_overwrite<char[]>(block.capacity);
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
    Form form;
    if (std::all_of(parts.begin(), parts.end(), fits_latin1)) {
        form = Form::Latin1;
        char *out = reserve(std::size_t(chars), slot);
        for (QStringView part : parts) {
            for (QChar c : part)
                *out++ = char(c.unicode());
        }
    } else if (std::all_of(parts.begin(), parts.end(),
                           [](QStringView part) { return part.isValidUtf16(); })) {
        form = Form::Utf8;
        QStringEncoder encoder(QStringEncoder::Utf8);
        const std::size_t most = std::size_t(encoder.requiredSpace(chars));
        char *const start = reserve(most, slot);
        char *end = start;
        for (QStringView part : parts)
            end = encoder.appendToBuffer(end, part);
        blocks_.back().used -= most - std::size_t(end - start); // the worst case was not needed
    } else {
        form = Form::Utf16;
        char *out = reserve(std::size_t(chars) * sizeof(char16_t), slot);
        for (QStringView part : parts) {
            const std::size_t bytes = std::size_t(part.size()) * sizeof(char16_t);
            if (bytes != 0)
                std::memcpy(out, part.utf16(), bytes);
            out += bytes;
        }
    }
    slot |= Slot(form);
    slots_.push_back(slot);
}

PackedText::Stored PackedText::stored(qsizetype index) const
{
    const std::size_t at = std::size_t(index);
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), at,
        [](std::size_t wanted, const Block &block) { return wanted < block.first_slot; });
    const Block &block = *(after - 1);
    const std::size_t block_end = after == blocks_.end() ? slots_.size() : after->first_slot;
    const Slot slot = slots_[at];
    const std::size_t start = slot >> FORM_BITS;
    const std::size_t end = at + 1 < block_end ? slots_[at + 1] >> FORM_BITS : block.used;
    return {block.data.get() + start, qsizetype(end - start), Form(slot & FORM_MASK)};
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
    std::vector<Slot>().swap(slots_);
    std::vector<Block>().swap(blocks_);
}

std::size_t PackedText::memory_used() const
{
    std::size_t total = slots_.capacity() * sizeof(Slot) + blocks_.capacity() * sizeof(Block);
    for (const Block &block : blocks_)
        total += block.capacity;
    return total;
}

#include "lines/packed_text.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

// Large enough that the allocator hands it straight back to the system on clear().
constexpr std::size_t BLOCK_BYTES = std::size_t(1) << 20;
constexpr std::uint32_t FORM_BITS = 2;
constexpr std::uint32_t FORM_MASK = (1u << FORM_BITS) - 1;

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
        block.data = std::make_unique_for_overwrite<char[]>(block.capacity);
        blocks_.push_back(std::move(block));
    }
    Block &block = blocks_.back();
    slot.block = std::uint32_t(blocks_.size() - 1);
    slot.offset = std::uint32_t(block.used);
    char *out = block.data.get() + block.used;
    block.used += bytes;
    return out;
}

void PackedText::append(QStringView text)
{
    Slot slot{};
    Form form;
    std::size_t bytes;
    if (fits_latin1(text)) {
        form = Form::Latin1;
        bytes = std::size_t(text.size());
        char *out = reserve(bytes, slot);
        for (QChar c : text)
            *out++ = char(c.unicode());
    } else if (text.isValidUtf16()) {
        form = Form::Utf8;
        QStringEncoder encoder(QStringEncoder::Utf8);
        const std::size_t most = std::size_t(encoder.requiredSpace(text.size()));
        char *out = reserve(most, slot);
        char *end = encoder.appendToBuffer(out, text);
        bytes = std::size_t(end - out);
        blocks_.back().used -= most - bytes; // hand back what the worst case did not need
    } else {
        form = Form::Utf16;
        bytes = std::size_t(text.size()) * sizeof(char16_t);
        std::memcpy(reserve(bytes, slot), text.utf16(), bytes);
    }
    Q_ASSERT(bytes < (std::size_t(1) << (32 - FORM_BITS)));
    slot.bytes_and_form = std::uint32_t(bytes << FORM_BITS) | std::uint32_t(form);
    slots_.push_back(slot);
}

QString PackedText::at(qsizetype index) const
{
    const Slot &slot = slots_[std::size_t(index)];
    const char *data = blocks_[slot.block].data.get() + slot.offset;
    const qsizetype bytes = qsizetype(slot.bytes_and_form >> FORM_BITS);
    switch (Form(slot.bytes_and_form & FORM_MASK)) {
    case Form::Latin1:
        return QString::fromLatin1(data, bytes);
    case Form::Utf8:
        return QString::fromUtf8(data, bytes);
    case Form::Utf16:
        break;
    }
    QString text(bytes / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), data, std::size_t(bytes));
    return text;
}

QByteArrayView PackedText::utf8(qsizetype index) const
{
    const Slot &slot = slots_[std::size_t(index)];
    const char *data = blocks_[slot.block].data.get() + slot.offset;
    const qsizetype bytes = qsizetype(slot.bytes_and_form >> FORM_BITS);
    switch (Form(slot.bytes_and_form & FORM_MASK)) {
    case Form::Utf8:
        return {data, bytes};
    case Form::Latin1:
        if (std::all_of(data, data + bytes, [](char c) { return (uchar(c) & 0x80) == 0; }))
            return {data, bytes};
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

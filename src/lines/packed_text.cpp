#include "lines/packed_text.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

// Large enough that the allocator hands it straight back to the system on clear().
constexpr std::size_t BLOCK_BYTES = std::size_t(1) << 20;
constexpr std::uint32_t FORM_BITS = 2;
constexpr std::uint32_t FORM_MASK = (1u << FORM_BITS) - 1;

// Writes text as Latin-1 and returns true, or stops at the first character that does not fit.
bool put_latin1(QStringView text, char *out)
{
    const char16_t *in = text.utf16();
    const qsizetype size = text.size();
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i) {
        high |= in[i];
        out[i] = char(in[i]);
    }
    return high < 0x100;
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
    // Room for the largest form; what the chosen form does not use is handed back.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const std::size_t characters = std::size_t(text.size());
    const std::size_t room =
        std::max(std::size_t(encoder.requiredSpace(text.size())), characters * sizeof(char16_t));
    char *out = reserve(room, slot);
    if (put_latin1(text, out)) {
        form = Form::Latin1;
        bytes = characters;
    } else {
        char *end = encoder.appendToBuffer(out, text);
        form = Form::Utf8;
        bytes = std::size_t(end - out);
        if (encoder.hasError()) { // a lone surrogate: keep the UTF-16 as it is
            form = Form::Utf16;
            bytes = characters * sizeof(char16_t);
            std::memcpy(out, text.utf16(), bytes);
        }
    }
    blocks_.back().used -= room - bytes;
    Q_ASSERT(bytes < (std::size_t(1) << (32 - FORM_BITS)));
    slot.bytes_and_form = std::uint32_t(bytes << FORM_BITS) | std::uint32_t(form);
    if ((std::size_t(size_) & SLOT_PAGE_MASK) == 0)
        slot_pages_.push_back(std::make_unique_for_overwrite<Slot[]>(SLOT_PAGE_MASK + 1));
    slot_pages_.back()[std::size_t(size_) & SLOT_PAGE_MASK] = slot;
    ++size_;
}

QString PackedText::at(qsizetype index) const
{
    const Slot &slot = this->slot(index);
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
    const Slot &slot = this->slot(index);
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
    std::vector<std::unique_ptr<Slot[]>>().swap(slot_pages_);
    size_ = 0;
    std::vector<Block>().swap(blocks_);
}

std::size_t PackedText::memory_used() const
{
    std::size_t total = slot_pages_.size() * (SLOT_PAGE_MASK + 1) * sizeof(Slot) +
                        slot_pages_.capacity() * sizeof(void *) + blocks_.capacity() * sizeof(Block);
    for (const Block &block : blocks_)
        total += block.capacity;
    return total;
}

#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// An append-only list of texts kept in a few large blocks instead of one allocation per text:
// a long run holds millions of short lines. Each text is stored as Latin-1 when every character
// fits, else as UTF-8, and as raw UTF-16 only when it is not valid UTF-16 (so nothing is ever
// altered). Reading a text back decodes it into a fresh QString. Each text must stay under
// 256 MiB once encoded; received lines are capped far below that.
class PackedText
{
public:
    PackedText() = default;
    PackedText(PackedText &&other) noexcept
        : slot_pages_(std::move(other.slot_pages_)), size_(std::exchange(other.size_, 0)),
          blocks_(std::move(other.blocks_))
    {
    }
    PackedText &operator=(PackedText &&other) noexcept
    {
        slot_pages_ = std::move(other.slot_pages_);
        size_ = std::exchange(other.size_, 0);
        blocks_ = std::move(other.blocks_);
        return *this;
    }
    PackedText(const PackedText &) = delete;
    PackedText &operator=(const PackedText &) = delete;

    void append(QStringView text);
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    QString at(qsizetype index) const;
    QString operator[](qsizetype index) const { return at(index); }
    // The stored text in UTF-8, without decoding, when it was stored that way (or as ASCII);
    // null otherwise. Lets writers that want UTF-8 skip a round trip through UTF-16.
    QByteArrayView utf8(qsizetype index) const;
    // Empties the list and gives its memory back.
    void clear();
    // Bytes held, blocks and index included.
    std::size_t memory_used() const;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QString;
        const_iterator() = default;
        const_iterator(const PackedText *owner, qsizetype index) : owner_(owner), index_(index) {}
        QString operator*() const { return owner_->at(index_); }
        const_iterator &operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        const PackedText *owner_ = nullptr;
        qsizetype index_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    enum class Form : std::uint32_t { Latin1 = 0, Utf8 = 1, Utf16 = 2 };
    struct Slot
    {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t bytes_and_form; // byte count << 2 | form
    };
    struct Block
    {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    char *reserve(std::size_t bytes, Slot &slot);
    const Slot &slot(qsizetype index) const
    {
        return slot_pages_[std::size_t(index) >> SLOT_PAGE_BITS][std::size_t(index) & SLOT_PAGE_MASK];
    }

    // The index grows by fixed pages, never by copying it whole: a growing array of millions
    // of entries would stall the window for as long as it takes to copy and fault in.
    static constexpr std::size_t SLOT_PAGE_BITS = 15;
    static constexpr std::size_t SLOT_PAGE_MASK = (std::size_t(1) << SLOT_PAGE_BITS) - 1;
    std::vector<std::unique_ptr<Slot[]>> slot_pages_;
    qsizetype size_ = 0;
    std::vector<Block> blocks_;
};

#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <iterator>
#include <memory>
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
    PackedText(PackedText &&) noexcept = default;
    PackedText &operator=(PackedText &&) noexcept = default;
    PackedText(const PackedText &) = delete;
    PackedText &operator=(const PackedText &) = delete;

    void append(QStringView text);
    qsizetype size() const { return qsizetype(slots_.size()); }
    bool isEmpty() const { return slots_.empty(); }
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

    std::vector<Slot> slots_;
    std::vector<Block> blocks_;
};

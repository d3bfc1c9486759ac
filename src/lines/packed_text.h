#pragma once

#include "lines/index_iterator.h"
#include "lines/paged_vector.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

// An append-only list of texts kept in a few large blocks instead of one allocation per text:
// a long run holds millions of short lines. Each text is stored as Latin-1 when every character
// fits, else as UTF-8, and as raw UTF-16 only when it is not valid UTF-16 (so nothing is ever
// altered). A text that ends in a long run of upper-case hexadecimal byte pairs ("0A FF 3C", what
// the console shows for a packet it could not decode) keeps those bytes as bytes, a third of the
// text, and its hex is written out again when it is read. Reading a text back decodes it into a
// fresh QString. Each text must stay under 256 MiB once encoded; received lines are capped far
// below that.
class PackedText
{
public:
    void append(QStringView text) { append_joined({text}); }
    // One entry holding the parts one after the other, without a temporary string for the whole.
    void append_joined(std::initializer_list<QStringView> parts);
    qsizetype size() const { return qsizetype(slots_.size()); }
    bool isEmpty() const { return slots_.empty(); }
    QString at(qsizetype index) const;
    QString operator[](qsizetype index) const { return at(index); }
    // Decodes into a string the caller keeps, so a loop over many entries allocates only once.
    void read(qsizetype index, QString &into) const;
    // The text's length in UTF-16 units, without decoding it.
    qsizetype length(qsizetype index) const;
    // The stored bytes when the text was kept as Latin-1; null otherwise.
    QLatin1StringView latin1(qsizetype index) const;
    // The stored text in UTF-8, without decoding, when it was stored that way (or as ASCII);
    // null otherwise. Lets writers that want UTF-8 skip a round trip through UTF-16.
    QByteArrayView utf8(qsizetype index) const;
    // Empties the list and gives its memory back.
    void clear();
    // Bytes held, blocks and index included.
    std::size_t memory_used() const;

    using const_iterator = IndexIterator<PackedText, QString, qsizetype>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // Hex: the UTF-8 text before the run, the run's bytes, and the UTF-8 text after it, each
    // part's size in front of it (see append_hex).
    enum class Form : std::uint32_t { Latin1 = 0, Utf8 = 1, Utf16 = 2, Hex = 3 };
    // Each entry costs four bytes besides its text: its offset in its block and its form. The
    // byte count is not kept (a text ends where the next one in its block starts, or at the
    // block's end) and the block is found from the first entry each block holds. That matters
    // when the entries are a few dozen bytes long.
    using Slot = std::uint32_t; // offset in the block << 2 | form
    struct Stored
    {
        const char *data;
        qsizetype bytes;
        Form form;
    };
    struct Block
    {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::size_t first_slot = 0;
    };
    char *reserve(std::size_t bytes, Slot &slot);
    bool append_hex(QStringView text);
    Stored stored(qsizetype index) const;

    PagedVector<Slot> slots_;
    std::vector<Block> blocks_;
};

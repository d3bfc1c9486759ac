#pragma once

#include "core/lines/read_back.h"
#include "core/util/index_iterator.h"
#include "core/util/paged_vector.h"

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
//
// A long run can give up its oldest entries once they are kept elsewhere (drop_before): they are
// then read back through a reader the owner supplies, a chunk at a time, and every call answers as
// before. Views handed out (latin1, utf8) stay valid until the next call on this object. When
// reading back fails the call answers with an empty text and read_error() says why.
class PackedText
{
public:
    using Reader = ReadBack<PackedText>::Reader;

    PackedText() = default;
    PackedText(PackedText &&) noexcept = default;
    PackedText &operator=(PackedText &&) noexcept = default;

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
    // Empties the list and gives its memory back; the entries dropped, the chunks read back and
    // the error are forgotten, the reader stays.
    void clear();

    // Where dropped entries come from: appends entries [first, first + count) to the list it is
    // given, or says why it cannot.
    void set_reader(Reader reader);
    // Gives up the memory of entries below `limit`, in whole blocks (never the one being filled);
    // returns how many entries are dropped now, at most `limit`.
    qsizetype drop_before(qsizetype limit);
    qsizetype dropped() const { return dropped_; }
    // The bytes the dropped entries took in memory.
    std::size_t dropped_bytes() const { return dropped_bytes_; }
    // The reason the last failed read-back gave, since the last clear_read_error().
    const QString &read_error() const;
    void clear_read_error() const;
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
    Stored stored_here(qsizetype index) const;

    PagedVector<Slot> slots_;
    std::vector<Block> blocks_;
    // Entries below this are no longer in memory; blocks below first_block_ are freed.
    qsizetype dropped_ = 0;
    std::size_t dropped_bytes_ = 0;
    std::size_t first_block_ = 0;
    // Made when the first entry is dropped (a read-back chunk never needs one).
    mutable std::unique_ptr<ReadBack<PackedText>> back_;
};

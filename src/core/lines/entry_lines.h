#pragma once

#include "core/lines/line_source.h"

#include <vector>

// Lines over a cache whose entries each end in a line feed. Almost every entry is one line; an
// entry with a break inside (a received line holding a lone CR or LF) is several, and only those
// rare entries are listed, so that the pane's lines map to entries without a table per line.
// The entries are never kept from one call to the next: a cache may hand each one out afresh.
class EntryLines : public LineSource
{
public:
    void appended(QStringView text, qsizetype first_line, qsizetype breaks) override;
    void cleared() override;
    qsizetype length(qsizetype line) const override;
    void read(qsizetype line, QString &into) const override;
    QLatin1StringView latin1(qsizetype line) const override;

protected:
    // Entries the cache holds now: a line is never read past them.
    virtual qsizetype entries() const = 0;
    // An entry of one line, without its line feed.
    virtual qsizetype single_length(qsizetype entry) const = 0;
    virtual void read_single(qsizetype entry, QString &into) const = 0;
    virtual QLatin1StringView single_latin1(qsizetype entry) const = 0;
    // An entry with all its breaks.
    virtual void read_entry(qsizetype entry, QString &into) const = 0;

private:
    // An entry that is not a single line ending in LF.
    struct Split
    {
        qsizetype entry;
        qsizetype first_line;
        qsizetype lines; // the breaks it holds
    };
    struct Place
    {
        qsizetype entry;
        qsizetype part; // of a split entry
        const Split *split = nullptr;
    };
    Place place_of(qsizetype line) const;
    // Valid until the next call.
    QStringView part_of(const Split &split, qsizetype part) const;

    qsizetype entry_count_ = 0;
    std::vector<Split> splits_; // by entry, ascending
    // The split entry read last and where its parts start: a page of a long entry full of
    // breaks reads it once, not once per line.
    mutable qsizetype read_entry_ = -1;
    mutable QString entry_text_;
    mutable std::vector<qsizetype> part_starts_;
};

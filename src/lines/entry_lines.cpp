/*
 * Finds the entry and part that a line number refers to, when an entry may hold several lines.
 * Entries of exactly one line leave no record; the others are kept as splits, from which
 * place_of() works out the position of everything between them. The readers then fetch a single
 * line directly or cut the wanted part out of its entry. They share entry_buffer_ as scratch
 * space, so even const calls change state.
 */
#include "lines/entry_lines.h"

#include <algorithm>

void EntryLines::appended(QStringView text, qsizetype first_line, qsizetype breaks)
{
    const qsizetype entry = entry_count_++;
    // A final CR LF is two units to drop, not one: such an entry is read the slow way too.
    const bool single = breaks == 1 && text.endsWith(u'\n') && !text.endsWith(u"\r\n");
    if (!single)
        splits_.push_back({entry, first_line, breaks});
}

void EntryLines::cleared()
{
    entry_count_ = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<Split>().swap(splits_);
    entry_buffer_ = QString();
}

EntryLines::Place EntryLines::place_of(qsizetype line) const
{
    // Finds the first split starting after the line, so the one before it is the last that can
    // hold it. This relies on splits being added in line order.
    const auto after = std::upper_bound(
        splits_.begin(), splits_.end(), line,
        [](qsizetype wanted, const Split &split) { return wanted < split.first_line; });
    if (after == splits_.begin())
        return {line, 0};
    const Split &split = *std::prev(after);
    const qsizetype into_split = line - split.first_line;
    if (into_split < split.lines)
        return {split.entry, into_split, &split};
    // Every entry between this split one and the next is a single line.
    return {split.entry + 1 + (into_split - split.lines), 0};
}

void EntryLines::read_part(const Split &split, qsizetype part, QString &into) const
{
    read_entry(split.entry, entry_buffer_);
    qsizetype index = 0;
    bool pending_cr = false;
    into.resize(0);
    split_lines(entry_buffer_, pending_cr, [&](QStringView piece, bool) {
        if (index++ == part)
            into.append(piece);
    });
}

qsizetype EntryLines::length(qsizetype line) const
{
    const Place place = place_of(line);
    if (place.entry >= std::min(entry_count_, entries()))
        return 0;
    if (!place.split)
        return single_length(place.entry);
    QString part;
    read_part(*place.split, place.part, part);
    return part.size();
}

void EntryLines::read(qsizetype line, QString &into) const
{
    const Place place = place_of(line);
    if (place.entry >= std::min(entry_count_, entries()))
        into.resize(0);
    else if (!place.split)
        read_single(place.entry, into);
    else
        read_part(*place.split, place.part, into);
}

QLatin1StringView EntryLines::latin1(qsizetype line) const
{
    const Place place = place_of(line);
    // A split entry gives a null view too, so the caller must fall back on read().
    if (place.split || place.entry >= std::min(entry_count_, entries()))
        return {};
    return single_latin1(place.entry);
}

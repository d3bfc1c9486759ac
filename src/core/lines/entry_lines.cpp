/*
 * Finds the cache entry behind a line number while storing only the entries that are not one plain
 * line. appended() numbers entries by counting its calls, so it has to be told of them in cache
 * order. place_of() searches the stored exceptions, and the reads then go to the single-entry
 * functions or to part_of().
 */
#include "core/lines/entry_lines.h"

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
    std::vector<Split>().swap(splits_);
    // Entry numbers start again at 0, so a number remembered from before could match a new entry
    // and bring back the old text.
    read_entry_ = -1;
    entry_text_ = QString();
    std::vector<qsizetype>().swap(part_starts_);
}

EntryLines::Place EntryLines::place_of(qsizetype line) const
{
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

QStringView EntryLines::part_of(const Split &split, qsizetype part) const
{
    if (read_entry_ != split.entry) {
        read_entry(split.entry, entry_text_);
        part_starts_.clear();
        bool pending_cr = false;
        split_lines(entry_text_, pending_cr, [&](QStringView piece, bool) {
            part_starts_.push_back(piece.data() - entry_text_.constData());
        });
        read_entry_ = split.entry;
    }
    if (part >= qsizetype(part_starts_.size()))
        return {};
    const qsizetype start = part_starts_[std::size_t(part)];
    // The part ends at its break: a CR, an LF, or the entry's end.
    qsizetype end = start;
    while (end < entry_text_.size() && entry_text_[end] != u'\n' && entry_text_[end] != u'\r')
        ++end;
    return QStringView(entry_text_).sliced(start, end - start);
}

qsizetype EntryLines::length(qsizetype line) const
{
    const Place place = place_of(line);
    // The smaller count is the limit, so an entry that either side does not have is not read.
    if (place.entry >= std::min(entry_count_, entries()))
        return 0;
    if (!place.split)
        return single_length(place.entry);
    return part_of(*place.split, place.part).size();
}

void EntryLines::read(qsizetype line, QString &into) const
{
    const Place place = place_of(line);
    if (place.entry < std::min(entry_count_, entries()) && !place.split) {
        read_single(place.entry, into);
        return;
    }
    // Emptied first, so that a line past the end leaves no text from an earlier read.
    into.resize(0);
    if (place.entry < std::min(entry_count_, entries()))
        into += part_of(*place.split, place.part);
}

QLatin1StringView EntryLines::latin1(qsizetype line) const
{
    const Place place = place_of(line);
    if (place.split || place.entry >= std::min(entry_count_, entries()))
        return {};
    return single_latin1(place.entry);
}

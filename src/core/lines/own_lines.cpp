/*
 * Packs each line once its break arrives and keeps the last, unfinished one apart as a plain
 * string, so line number lines_.size() is the open line.
 */
#include "core/lines/own_lines.h"

void OwnLines::appended(QStringView text, qsizetype, qsizetype)
{
    // Given "ab" and then "c\nd", the open line grows to "abc", is packed at the break, and "d"
    // becomes the new open line.
    split_lines(text, pending_cr_, [this](QStringView piece, bool ended) {
        if (!ended) {
            open_line_ += piece;
        } else if (open_line_.isEmpty()) {
            lines_.append(piece);
        } else {
            open_line_ += piece;
            lines_.append(open_line_);
            open_line_.clear();
        }
    });
}

void OwnLines::cleared()
{
    lines_.clear();
    open_line_ = QString();
    pending_cr_ = false;
}

qsizetype OwnLines::length(qsizetype line) const
{
    return line < lines_.size() ? lines_.length(line) : open_line_.size();
}

void OwnLines::read(qsizetype line, QString &into) const
{
    if (line < lines_.size())
        lines_.read(line, into);
    else
        into = open_line_;
}

QLatin1StringView OwnLines::latin1(qsizetype line) const
{
    return line < lines_.size() ? lines_.latin1(line) : QLatin1StringView();
}

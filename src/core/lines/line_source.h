#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

// Where a LinePane reads its lines from. The pane counts the lines itself from the text it is
// given (appendText); the source only has to hand back the text of a line the pane knows of.
// Lines are numbered from 0 and never include their break.
class LineSource
{
public:
    virtual ~LineSource() = default;

    // The pane was given `text`, which starts on its line `first_line` and holds `breaks` line
    // breaks. For a source over a cache, `text` is the cache's newest entry, told once, in order.
    virtual void appended(QStringView text, qsizetype first_line, qsizetype breaks) = 0;
    // The pane was emptied.
    virtual void cleared() = 0;

    // The line's length in UTF-16 units.
    virtual qsizetype length(qsizetype line) const = 0;
    // The line's text, into a string the caller keeps, so a loop over many lines allocates once.
    virtual void read(qsizetype line, QString &into) const = 0;
    // The line's text when it is at hand as Latin-1, valid only until the next call on the
    // source; null otherwise (then read() it).
    virtual QLatin1StringView latin1(qsizetype) const { return {}; }
};

// Cuts text into lines at LF, CR and CR LF. `on_piece(piece, ended)` gets each piece in order;
// `ended` says a break follows it. `pending_cr` carries a CR that ended the previous text, so
// that a CR LF split across two texts counts once.
template <typename OnPiece> void split_lines(QStringView text, bool &pending_cr, OnPiece &&on_piece)
{
    qsizetype start = 0;
    if (pending_cr && !text.isEmpty() && text.front() == u'\n')
        start = 1; // the LF of a CR LF split across two texts: the break is already counted
    if (!text.isEmpty())
        pending_cr = false;
    const QChar *data = text.data();
    const qsizetype size = text.size();
    // Lines from the instrument rarely hold a CR: then the breaks are found by the library's
    // vectorised search instead of a loop over every character.
    const bool has_cr = text.indexOf(u'\r', start) >= 0;
    for (qsizetype i = start; i < size; ++i) {
        if (!has_cr) {
            i = text.indexOf(u'\n', i);
            if (i < 0)
                break;
        }
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        on_piece(text.sliced(start, i - start), true);
        if (c == u'\r') {
            if (i + 1 == size)
                pending_cr = true;
            else if (data[i + 1] == u'\n')
                ++i;
        }
        start = i + 1;
    }
    on_piece(text.sliced(start), false);
}

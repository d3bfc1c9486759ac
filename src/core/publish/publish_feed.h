#pragma once

#include "core/journal/journal_store.h"

#include <QString>

#include <optional>
#include <vector>

// A place in the journal: the last row handed on (its session and its seq among both kinds) and
// where each kind goes on from. A session's rows are numbered from 0 in arrival order (seq), and
// each kind's rows from 0 in their own order (index).
struct FeedPosition
{
    qint64 session = 0;
    qint64 seq = -1;
    qint64 next_measurement = 0;
    qint64 next_console = 0;

    bool operator==(const FeedPosition &) const = default;
};

// One row to publish. `number` is the row's place among its kind in the session, from 1: the
// n-th measurement (or console line) of session `session`.
struct FeedRow
{
    enum class Kind { Measurement, Console } kind = Kind::Measurement;
    qint64 session = 0;
    qint64 number = 0;
    QString time;
    QString value;
    QString unit;
    QString text;
    QString port;
    // Where the feed stands once this row is handed on.
    FeedPosition after;
};

// Reads the journal's committed rows in arrival order from a position, across sessions: a
// session is left only once it is over (ended, cleared, or its writer gone) and all its rows
// were read, so nothing committed later is skipped.
class PublishFeed
{
public:
    PublishFeed(const JournalStore &store, bool console) : store_(store), console_(console) {}

    // The position just after `progress`. Session 0 with seq 0 is before the first session;
    // with seq -1 (nothing stored yet) it is the end of the journal as it stands: publishing
    // starts with what arrives from now on.
    std::optional<FeedPosition> position_after(const JournalStore::Progress &progress) const;
    void seek(const FeedPosition &position)
    {
        position_ = position;
        cursor_.reset();
        caught_up_ = false;
    }
    const FeedPosition &position() const { return position_; }

    // Up to `max_rows` further rows of the published kinds: fewer only once every committed
    // row was read (caught_up()). None on a read error (see error()).
    std::optional<std::vector<FeedRow>> next(int max_rows);
    // The last next() stopped at the end of what is committed, not at a full batch.
    bool caught_up() const { return caught_up_; }
    // Rows of the published kinds committed beyond the position.
    std::optional<qint64> rows_ahead() const;
    const QString &error() const { return error_; }

private:
    // Up to `wanted` further rows of the current session, of both kinds, adding those of the
    // published kinds to `rows`; whether the session's committed rows ran out. None on an error.
    std::optional<bool> read_session(std::size_t wanted, std::vector<FeedRow> &rows);
    // The next session after the current one, once the current one is over; 0 when there is
    // none or the current one may still grow.
    std::optional<qint64> next_session() const;
    QString port_of(qint64 session);

    const JournalStore &store_;
    bool console_;
    FeedPosition position_;
    bool caught_up_ = false;
    // Kept between reads while it has more: a read decodes whole blocks of thousands of rows,
    // and a new cursor for every few hundred rows decoded each block many times over.
    std::optional<JournalCursor> cursor_;
    FeedPosition cursor_at_;
    qint64 port_session_ = 0;
    QString port_;
    mutable QString error_;
};

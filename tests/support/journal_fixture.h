#pragma once

#include "core/journal/journal_store.h"
#include "core/journal/journal_writer.h"

#include <QSignalSpy>
#include <QTest>

// Numbered lines as the pump would hand them over: each packet gives a console entry, and
// every second one a measurement too.
inline JournalBatch numbered_batch(int first, int count)
{
    JournalBatch batch;
    for (int n = first; n < first + count; ++n) {
        const QString number = QString::number(n);
        batch.add_console(QStringLiteral("[10:30:00.123] RAW \u2192 +  %1 g\n").arg(number));
        if (n % 2 == 0)
            batch.add_measurement(QStringLiteral("10:30:00.123"), number, QStringLiteral("g"));
    }
    return batch;
}

inline void append_rows(JournalBatch &into, const JournalBatch &from)
{
    std::size_t c = 0;
    std::size_t m = 0;
    for (const JournalBatch::Kind kind : from.order()) {
        if (kind == JournalBatch::Kind::Console) {
            const JournalConsoleEntry &e = from.console()[c++];
            into.add_console(e.text, e.raw);
        } else {
            const JournalMeasurement &r = from.measurements()[m++];
            into.add_measurement(r.timestamp, r.value, r.unit);
        }
    }
}

// Every row of a session in arrival order, read through the cursor in chunks of `chunk`.
inline std::optional<JournalBatch> read_session(const JournalStore &store, qint64 session,
                                                std::size_t chunk = 4096)
{
    JournalCursor cursor(store, session);
    JournalBatch all;
    for (;;) {
        const std::optional<JournalBatch> part = cursor.next(chunk);
        if (!part)
            return std::nullopt;
        if (part->empty())
            return all;
        append_rows(all, *part);
    }
}

// A writer on `folder` whose session ids and failures are recorded.
struct WriterUnderTest
{
    explicit WriterUnderTest(const QString &folder,
                             std::chrono::milliseconds interval = std::chrono::milliseconds(50))
        : writer(interval)
    {
        open_error = writer.open(folder);
    }
    // The id of the n-th session begun (waits for it).
    qint64 session(int n)
    {
        if (!QTest::qWaitFor([&] { return begun.size() > n; }, 5000))
            return 0;
        return begun.at(n).at(0).toLongLong();
    }

    JournalWriter writer;
    std::optional<QString> open_error;
    QSignalSpy begun{&writer, &JournalWriter::session_begun};
    QSignalSpy committed{&writer, &JournalWriter::committed};
    QSignalSpy failed{&writer, &JournalWriter::failed};
};

inline std::unique_ptr<JournalStore> open_store(const QString &folder)
{
    JournalOpenResult result;
    std::unique_ptr<JournalStore> store = JournalStore::open(folder, &result);
    if (!store)
        qWarning("journal store: %s", qPrintable(result.error));
    return store;
}

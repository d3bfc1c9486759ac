// Journal reader: whatever the files on disk hold, opening, listing, the recovery question and
// reading every session must never crash. Two kinds of input, chosen by the first byte:
//  - even: the rest is the database file itself (seeded with a real journal);
//  - odd: the rest damages the write-ahead log of a known journal (a truncation length, then
//    offset/byte pairs), as a torn or corrupted last write would. Every transaction whose log
//    frames lie wholly before the first damaged byte must come back, and what comes back must
//    be an exact prefix of what was written, ending at a transaction's end.
// JOURNAL_FUZZ_WRITE_SEED=<file> writes the known journal's database file as a seed and exits.

#include "fuzz_check.h"

#include "core/journal/journal_store.h"
#include "core/journal/journal_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int TRANSACTIONS = 6;
constexpr int LINES_PER_TRANSACTION = 40;

QString line_text(int n)
{
    return QStringLiteral("[10:30:00.%1] RAW \u2192 +  %2 g\n").arg(n % 1000).arg(n);
}

struct Reference
{
    QByteArray database; // checkpointed: holds the first transaction
    QByteArray wal;      // the later transactions
    // Console rows committed once the WAL holds this many bytes; [0] is the checkpointed base.
    std::vector<std::pair<qint64, qint64>> boundaries;
};

QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_file(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), bytes.size()) == bytes.size();
}

void wait_for_count(const JournalStore &store, qint64 session, qint64 count)
{
    for (int i = 0; i < 500; ++i) {
        const auto s = store.session(session);
        if (s && s->console_count == count)
            return;
        QThread::msleep(5);
    }
    fuzz_check(false, "the reference journal was not written");
}

// A journal whose first transaction is checkpointed into the database file and whose later
// ones sit in the WAL, copied while the writer still has it open.
Reference build_reference()
{
    Reference ref;
    QTemporaryDir dir;
    JournalWriter writer(std::chrono::milliseconds(0));
    fuzz_check(!writer.open(dir.path()), "the reference journal could not be opened");
    JournalOpenResult opened;
    const auto store = JournalStore::open(dir.path(), &opened);
    fuzz_check(store != nullptr, "the reference journal could not be read");
    writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("fuzz"), {}, false});
    qint64 written = 0;
    for (int t = 0; t < TRANSACTIONS; ++t) {
        JournalBatch batch;
        for (int i = 0; i < LINES_PER_TRANSACTION; ++i, ++written) {
            batch.add_console(line_text(int(written)));
            if (written % 2 == 0)
                batch.add_measurement(QStringLiteral("10:30"), QString::number(written), {});
        }
        writer.append(std::move(batch));
        wait_for_count(*store, 1, written);
        if (t == 0) {
            QSqlQuery(store->database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            ref.boundaries.push_back({0, written});
        } else {
            const qint64 wal =
                QFileInfo(dir.filePath(QStringLiteral("journal.sqlite3-wal"))).size();
            ref.boundaries.push_back({wal, written});
        }
    }
    ref.database = read_file(dir.filePath(QStringLiteral("journal.sqlite3")));
    ref.wal = read_file(dir.filePath(QStringLiteral("journal.sqlite3-wal")));
    return ref;
}

const Reference &reference()
{
    static const Reference ref = build_reference();
    return ref;
}

// Opens the journal in `folder` and reads everything it offers; returns the console rows of
// session 1 when it could be read whole.
std::optional<std::vector<QString>> read_everything(const QString &folder)
{
    JournalOpenResult opened;
    const auto store = JournalStore::open(folder, &opened);
    if (!store) {
        fuzz_check(!opened.error.isEmpty(), "a refused journal came without a reason");
        return std::nullopt;
    }
    store->last_unclean_session();
    const auto sessions = store->list_sessions();
    std::optional<std::vector<QString>> first;
    for (const JournalSessionInfo &s : sessions.value_or(std::vector<JournalSessionInfo>{})) {
        JournalCursor cursor(*store, s.id);
        std::vector<QString> console;
        bool read_whole = false;
        // Bounded: a damaged count must not make one input run for minutes.
        for (int chunk = 0; chunk < 64; ++chunk) {
            const auto part = cursor.next(512);
            if (!part || part->empty()) {
                read_whole = part.has_value();
                break;
            }
            for (const JournalConsoleEntry &e : part->console())
                console.push_back(e.text);
        }
        // The exports read a block at a time, one kind of line only: the same lines come back.
        std::vector<QString> by_block;
        const bool blocks_whole =
            store->for_each_block(s.id, JournalBatch::Kind::Console, [&](const JournalBatch &b) {
                for (const JournalConsoleRow &e : b.console())
                    by_block.push_back(e.text.toString());
                return by_block.size() <= 64 * 512;
            });
        store->for_each_block(s.id, JournalBatch::Kind::Measurement,
                              [](const JournalBatch &) { return true; });
        if (read_whole && blocks_whole)
            fuzz_check(by_block == console, "a block read by kind gave other lines");
        if (s.id == 1)
            first = std::move(console);
    }
    return first;
}

void check_damaged_log(const std::uint8_t *data, std::size_t size)
{
    const Reference &ref = reference();
    QByteArray wal = ref.wal;
    qint64 first_damage = wal.size();
    if (size >= 2) {
        const qint64 keep = (qint64(data[0]) | qint64(data[1]) << 8) * 8;
        if (keep < wal.size()) {
            wal.truncate(keep);
            first_damage = keep;
        }
    }
    for (std::size_t i = 2; i + 2 < size && !wal.isEmpty(); i += 3) {
        const qint64 offset = (qint64(data[i]) | qint64(data[i + 1]) << 8) * 7 % wal.size();
        if (wal[offset] != char(data[i + 2])) {
            wal[offset] = char(data[i + 2]);
            first_damage = std::min(first_damage, offset);
        }
    }
    QTemporaryDir dir;
    fuzz_check(write_file(dir.filePath(QStringLiteral("journal.sqlite3")), ref.database) &&
                   write_file(dir.filePath(QStringLiteral("journal.sqlite3-wal")), wal),
               "the damaged journal could not be written");
    const std::optional<std::vector<QString>> console = read_everything(dir.path());
    fuzz_check(console.has_value(), "a journal with a damaged log could not be read");
    qint64 required = 0;
    bool at_boundary = false;
    for (const auto &[wal_end, rows] : ref.boundaries) {
        if (wal_end <= first_damage)
            required = rows;
        at_boundary = at_boundary || qint64(console->size()) == rows;
    }
    fuzz_check(at_boundary, "rows came back that end inside a transaction");
    fuzz_check(qint64(console->size()) >= required, "an intact committed row was lost");
    for (std::size_t n = 0; n < console->size(); ++n)
        fuzz_check((*console)[n] == line_text(int(n)), "a row came back changed");
}

void check_database_bytes(const std::uint8_t *data, std::size_t size)
{
    QTemporaryDir dir;
    fuzz_check(write_file(dir.filePath(QStringLiteral("journal.sqlite3")),
                          QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))),
               "the input could not be written");
    read_everything(dir.path());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    if (const char *seed = std::getenv("JOURNAL_FUZZ_WRITE_SEED")) {
        write_file(QString::fromLocal8Bit(seed), reference().database);
        std::exit(0);
    }
    reference();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1)
        check_damaged_log(data + 1, size - 1);
    else
        check_database_bytes(data + 1, size - 1);
    return 0;
}

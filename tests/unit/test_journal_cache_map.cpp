#include "core/journal/journal_cache_map.h"

#include <QTest>

using Kind = JournalBatch::Kind;

namespace {

void batch(JournalCacheMap &map, Kind kind, std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i)
        map.batched(kind, i);
}

QString pieces_text(const std::optional<std::vector<JournalCacheMap::Piece>> &pieces)
{
    if (!pieces)
        return QStringLiteral("none");
    QStringList out;
    for (const JournalCacheMap::Piece &p : *pieces)
        out << QStringLiteral("%1:%2+%3").arg(p.session).arg(p.row).arg(p.count);
    return out.join(u' ');
}

} // namespace

class TestJournalCacheMap : public QObject
{
    Q_OBJECT
private slots:
    // Lines handled before Connect wait for its session; a reconnect's session continues the
    // caches; only what each session committed counts.
    void rows_follow_the_sessions_they_went_to()
    {
        JournalCacheMap map;
        batch(map, Kind::Console, 0, 5); // no session yet: they wait
        map.begin_session();
        map.batch_sent();
        batch(map, Kind::Console, 5, 10);
        batch(map, Kind::Measurement, 0, 4);
        map.batch_sent();
        QCOMPARE(map.committed_end(Kind::Console), std::size_t(0));
        map.session_begun(7);
        map.committed({7, 12, 4});
        QCOMPARE(map.committed_end(Kind::Console), std::size_t(12));
        QCOMPARE(map.committed_end(Kind::Measurement), std::size_t(4));
        // Reconnect.
        map.begin_session();
        batch(map, Kind::Console, 15, 6);
        map.batch_sent();
        map.session_begun(9);
        map.committed({7, 15, 4});
        map.committed({9, 6, 0});
        QCOMPARE(map.committed_end(Kind::Console), std::size_t(21));
        QCOMPARE(pieces_text(map.locate(Kind::Console, 13, 5)), QStringLiteral("7:13+2 9:0+3"));
        QCOMPARE(pieces_text(map.locate(Kind::Measurement, 1, 3)), QStringLiteral("7:1+3"));
        QCOMPARE(pieces_text(map.locate(Kind::Console, 20, 2)), QStringLiteral("none"));
        QCOMPARE(map.sessions_holding(16, 0), (std::vector<qint64>{7, 9}));
        QCOMPARE(map.sessions_holding(15, 4), (std::vector<qint64>{7}));
    }

    // Clear Data before the writer said which id its session got: that id is not the new
    // session's, which waits for its own.
    void an_id_reported_after_a_clear_belongs_to_the_cleared_session()
    {
        JournalCacheMap map;
        map.begin_session();
        batch(map, Kind::Console, 0, 3);
        map.batch_sent();
        map.clear();
        map.begin_session();
        batch(map, Kind::Console, 0, 2);
        map.batch_sent();
        map.session_begun(4);
        map.committed({4, 3, 0});
        QCOMPARE(map.committed_end(Kind::Console), std::size_t(0));
        map.session_begun(5);
        map.committed({5, 2, 0});
        QCOMPARE(map.committed_end(Kind::Console), std::size_t(2));
        QCOMPARE(pieces_text(map.locate(Kind::Console, 0, 2)), QStringLiteral("5:0+2"));
    }

    // An entry that never reached the journal ends what can be found there.
    void an_entry_outside_the_journal_stops_the_map()
    {
        JournalCacheMap map;
        map.begin_session();
        batch(map, Kind::Console, 0, 4);
        batch(map, Kind::Console, 5, 4); // entry 4 was not handed over
        map.batch_sent();
        map.session_begun(1);
        map.committed({1, 8, 0});
        QCOMPARE(map.committed_end(Kind::Console), std::size_t(4));
    }

    // Restored sessions come first, all on disk; the next session continues them.
    void restored_rows_then_new_ones()
    {
        JournalCacheMap map;
        map.restored(3, 10, 2);
        map.restored(6, 5, 1);
        QCOMPARE(map.committed_end(Kind::Console), std::size_t(15));
        QCOMPARE(map.committed_end(Kind::Measurement), std::size_t(3));
        map.begin_session();
        batch(map, Kind::Console, 15, 2);
        map.batch_sent();
        map.session_begun(8);
        map.committed({8, 1, 0});
        QCOMPARE(map.committed_end(Kind::Console), std::size_t(16));
        QCOMPARE(pieces_text(map.locate(Kind::Console, 8, 9)), QStringLiteral("3:8+2 6:0+5 8:0+2"));
        QCOMPARE(pieces_text(map.locate(Kind::Measurement, 2, 1)), QStringLiteral("6:0+1"));
    }
};

QTEST_GUILESS_MAIN(TestJournalCacheMap)
#include "test_journal_cache_map.moc"

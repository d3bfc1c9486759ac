/*
 * Feeds packets to a Session whose clock is a lambda returning one fixed instant, so each stamp is
 * known in advance, and compares the returned outcome with what the session has stored. Each table
 * row gives the bytes, the encoding, and the console and record lists to expect. A second test
 * makes its calls in sequence on one session, because saving, restarting the count and clearing
 * each reset a different part of the shared state.
 */
#include "core/lines/session.h"

#include "support/cache_contents.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The last field is in microseconds: 123456 appears as .123 in the console line and in the record.
const LocalDateTime AT{2025, 8, 15, 10, 30, 0, 123456};

} // namespace

// One packet through the session alone: what reaches each cache, the count and the unsaved mark.
class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void packet_outcome_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QStringList>("console");
        QTest::addColumn<QStringList>("record"); // timestamp, value, unit; empty for none

        const QString stamp = u"2025-08-15 10:30:00.123"_s;
        QTest::newRow("measurement") << QByteArray("+  12.50 g") << u"ascii"_s
                                     << QStringList{u"[10:30:00.123] RAW \u2192 +  12.50 g\n"_s}
                                     << QStringList{stamp, u"12.50"_s, u"g"_s};
        // U+212A lower-cases to a plain k, so a match that ignores case could take it for a unit.
        // The value must still be recorded, with an empty unit.
        QTest::newRow("kelvin sign is no unit letter")
            << QByteArray("  12 \xE2\x84\xAA ") << u"utf-8"_s
            << QStringList{u"[10:30:00.123] RAW \u2192 12 \u212a\n"_s}
            << QStringList{stamp, u"12"_s, QString()};
        // Unlike the row above, nothing follows the number here, so the packet is logged but makes
        // no record.
        QTest::newRow("number without unit")
            << QByteArray("-7") << u"ascii"_s << QStringList{u"[10:30:00.123] RAW \u2192 -7\n"_s}
            << QStringList{};
        // The text begins with digits, yet 25 must not be recorded as a value.
        QTest::newRow("date header")
            << QByteArray("25-08-15 10:30:00") << u"ascii"_s
            << QStringList{u"[10:30:00.123] RAW \u2192 25-08-15 10:30:00\n"_s} << QStringList{};
        QTest::newRow("blank") << QByteArray(" \t ") << u"ascii"_s << QStringList{}
                               << QStringList{};
        // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so the line shows the
        // bytes in hex.
        QTest::newRow("undecodable")
            << QByteArray("\xC3\x28") << u"utf-8"_s
            << QStringList{u"[10:30:00.123] RAW \u2192 UnicodeDecodeError. Raw Hex: C3 28\n"_s}
            << QStringList{};
    }

    void packet_outcome()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QString, encoding);
        QFETCH(QStringList, console);
        QFETCH(QStringList, record);

        Session session([] { return AT; });
        const QString label = session.time_format_options().front().label;
        const PacketOutcome outcome = session.take_packet(packet, encoding, label);

        QCOMPARE(entries_in(session.debug_log_cache()), console);
        QCOMPARE(outcome.console_line.has_value(), !console.isEmpty());
        if (outcome.console_line)
            QCOMPARE(*outcome.console_line, console.front());
        QCOMPARE(outcome.record.has_value(), !record.isEmpty());
        // A console line alone must not mark the session as unsaved; a record must.
        QCOMPARE(session.is_dirty(), !record.isEmpty());
        QCOMPARE(session.records_received(), record.isEmpty() ? 0 : 1);
        // Leave before record[0] to record[2] are read, as an empty list has none of them.
        if (record.isEmpty()) {
            QVERIFY(session.data_cache().empty());
            return;
        }
        const MeasurementRecord expected{record[0], record[1], record[2]};
        QCOMPARE(*outcome.record, expected);
        QCOMPARE(records_in(session.data_cache()), std::vector<MeasurementRecord>{expected});
    }

    void count_save_and_clear()
    {
        Session session([] { return AT; });
        const QString label = session.time_format_options().front().label;
        session.take_packet("1 g", u"ascii"_s, label);
        session.take_packet("2 g", u"ascii"_s, label);
        session.mark_saved();
        QVERIFY(!session.is_dirty());
        QCOMPARE(session.records_received(), 2);
        session.restart_count();
        QCOMPARE(session.records_received(), 0);
        QCOMPARE(session.data_cache().size(), size_t(2)); // a new count keeps the data

        // The count and the unsaved mark are already reset here, so clear() needs a new record to
        // have something to undo.
        session.take_packet("3 g", u"ascii"_s, label);
        session.clear();
        QVERIFY(session.data_cache().empty());
        QVERIFY(session.debug_log_cache().isEmpty());
        QCOMPARE(session.records_received(), 0);
        QVERIFY(!session.is_dirty());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"

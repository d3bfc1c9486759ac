/*
 * Stores measurement records in the cache and checks that each text comes back unchanged through
 * every access path: by index, as a view, as ASCII bytes where offered, and through iterators. One
 * test puts awkward records between ordinary neighbours, so damage to the records around them
 * shows too. The other fills the cache with 150000 records, checks order and memory use, then
 * clears it and starts again. A plain vector of the same records serves as the reference there.
 */
#include "core/lines/measurement_cache.h"

#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const MeasurementRecord TYPICAL{u"2026-12-17 10:30:00.123"_s, u"-612.34"_s, u"g"_s};

// Every way the cache hands a record out gives the same texts.
void check_record(const MeasurementCache &cache, std::size_t index,
                  const MeasurementRecord &expected)
{
    QCOMPARE(cache.at(index), expected);
    // The buffer starts full of 'x', so leftover characters would show in the comparison. Its 200
    // characters are more than a typical record needs and fewer than the 1000-digit value.
    QString buffer(200, u'x');
    const MeasurementView view = cache.view(index, buffer);
    QCOMPARE(view.timestamp, expected.timestamp);
    QCOMPARE(view.value, expected.value);
    QCOMPARE(view.unit, expected.unit);
    // ASCII bytes are optional, so this helper compares them where present. Whether they should be
    // present is checked by the calling test.
    if (const std::optional<MeasurementBytes> ascii = cache.ascii(index)) {
        QCOMPARE(QString::fromLatin1(ascii->timestamp), expected.timestamp);
        QCOMPARE(QString::fromLatin1(ascii->value), expected.value);
        QCOMPARE(QString::fromLatin1(ascii->unit), expected.unit);
    }
}

} // namespace

class TestMeasurementCache : public QObject
{
    Q_OBJECT
private slots:
    // Whatever the three texts hold, each comes back exactly, and its neighbours too.
    void round_trips_data()
    {
        QTest::addColumn<MeasurementRecord>("record");
        QTest::addColumn<bool>("ascii");
        QTest::newRow("typical") << TYPICAL << true;
        QTest::newRow("empty unit")
            << MeasurementRecord{TYPICAL.timestamp, u"5"_s, QString()} << true;
        QTest::newRow("all empty") << MeasurementRecord{} << true;
        QTest::newRow("unit with line feed")
            << MeasurementRecord{TYPICAL.timestamp, u"5"_s, u"k\ng"_s} << true;
        // U+00B5 fits into one Latin-1 byte but lies above 127, so the record must not be offered
        // as ASCII.
        QTest::newRow("latin-1 unit")
            << MeasurementRecord{TYPICAL.timestamp, u"5"_s, u"\u00b5g"_s} << false;
        QTest::newRow("unit beyond latin-1")
            << MeasurementRecord{TYPICAL.timestamp, u"5"_s, u"\u516c\u65a4"_s} << false;
        QTest::newRow("non-ASCII digits")
            << MeasurementRecord{u"10:30:00.123"_s, u"\u0661\u0662.\u0665"_s, u"g"_s} << false;
        QTest::newRow("lone surrogate in unit")
            << MeasurementRecord{TYPICAL.timestamp, u"5"_s, QString(QChar(0xD800))} << false;
        // Placed side by side, the two halves would form the valid character U+1F600. The border
        // between value and unit must still fall between them.
        QTest::newRow("surrogate pair cut between value and unit")
            << MeasurementRecord{TYPICAL.timestamp, u"5"_s + QChar(0xD83D), QString(QChar(0xDE00))}
            << false;
        QTest::newRow("value of 254 digits")
            << MeasurementRecord{TYPICAL.timestamp, QString(254, u'9'), u"g"_s} << true;
        // 255 is the largest number one byte can hold, so this row and the one before it sit at
        // the edge of a one-byte length.
        QTest::newRow("value of 255 digits")
            << MeasurementRecord{TYPICAL.timestamp, QString(255, u'9'), u"g"_s} << true;
        // With its minus the value has 70001 characters, more than a 16-bit length can count.
        QTest::newRow("long value")
            << MeasurementRecord{TYPICAL.timestamp, u"-"_s + QString(70000, u'1'), u"kg"_s} << true;
        QTest::newRow("long unit")
            << MeasurementRecord{TYPICAL.timestamp, u"5"_s, QString(300, u'\u00e9')} << false;
    }
    void round_trips()
    {
        QFETCH(MeasurementRecord, record);
        QFETCH(bool, ascii);
        // A long record and a typical one come before the tested record and a short one follows,
        // so a wrong length or offset would also spoil a neighbour.
        const MeasurementRecord long_one{u"10:30"_s, QString(1000, u'7'), u"g"_s};
        MeasurementCache cache;
        cache.push_back(long_one);
        cache.push_back(TYPICAL);
        cache.push_back(record);
        cache.append(u"2026-12-17 10:30:00.124", u"1", u"kg");
        QCOMPARE(cache.size(), std::size_t(4));
        check_record(cache, 0, long_one);
        check_record(cache, 1, TYPICAL);
        check_record(cache, 2, record);
        check_record(cache, 3, {u"2026-12-17 10:30:00.124"_s, u"1"_s, u"kg"_s});
        QCOMPARE(cache.ascii(2).has_value(), ascii);
    }

    // A long run: records spill over many blocks, some long ones among them; order holds,
    // typical records stay small, and clearing gives everything back for a fresh start.
    void many_records_across_blocks_then_clear()
    {
        MeasurementCache cache;
        std::vector<MeasurementRecord> expected;
        for (int i = 0; i < 150000; ++i) {
            // For i = 61017 this gives "2026-12-17 10:01:01.017", value "17.34" and unit "g".
            MeasurementRecord r{u"2026-12-17 10:%1:%2.%3"_s.arg(i / 60000 % 60, 2, 10, QChar(u'0'))
                                    .arg(i / 1000 % 60, 2, 10, QChar(u'0'))
                                    .arg(i % 1000, 3, 10, QChar(u'0')),
                                QString::number(i % 2000 - 1000) + u".34"_s,
                                i % 2 ? u"g"_s : u"kg"_s};
            // 30 of the records get a long value, and below 22 get a unit outside Latin-1, so
            // unusual records are scattered through the run.
            if (i % 5000 == 17)
                r.value = QString(300, u'8');
            if (i % 7000 == 3)
                r.unit = u"\u516c\u65a4"_s;
            cache.push_back(r);
            expected.push_back(r);
        }
        QCOMPARE(cache.size(), expected.size());
        QCOMPARE(std::vector<MeasurementRecord>(cache.begin(), cache.end()), expected);
        QCOMPARE(cache.back(), expected.back());
        // The limit is an average of 50 bytes per record. A typical record has up to 33
        // characters, which as UTF-16 would already take 66 bytes.
        QVERIFY2(cache.memory_used() < 50 * expected.size(),
                 qPrintable(QString::number(cache.memory_used() / expected.size())));

        cache.clear();
        QVERIFY(cache.empty());
        QCOMPARE(cache.memory_used(), std::size_t(0));
        // A long record goes in first after clearing, then a typical one, so both kinds are tried
        // on the emptied cache.
        cache.push_back({u"10:30:00.000"_s, QString(400, u'1'), u"g"_s});
        cache.push_back(TYPICAL);
        QCOMPARE(cache.size(), std::size_t(2));
        QCOMPARE(cache.front(), (MeasurementRecord{u"10:30:00.000"_s, QString(400, u'1'), u"g"_s}));
        QCOMPARE(cache[1], TYPICAL);
    }
};

QTEST_APPLESS_MAIN(TestMeasurementCache)
#include "test_measurement_cache.moc"

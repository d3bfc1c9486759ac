/*
 * Checks that PackedText gives back each text exactly as it went in while storing it compactly.
 * The form chosen for an entry shows only indirectly: latin1() and utf8() return a null view when
 * the entry is not kept that way, and memory_used() shows whether hex runs shrank to bytes. The
 * texts therefore sit on both sides of each choice, with characters a form cannot hold and hex
 * runs that are almost regular. Entries under test are stored between neighbours, so a wrong
 * boundary shows up there too.
 */
#include "core/lines/packed_text.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The console's text for bytes it could not decode: two upper-case digits a byte, a blank
// between.
QString hex_of(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Gives 256 * repeats bytes, each value in turn. hex_of() makes 3n - 1 characters of n bytes, so
// every_byte(4), which is 1,024 bytes, becomes 3,071 characters.
QByteArray every_byte(int repeats)
{
    QByteArray bytes;
    for (int r = 0; r < repeats; ++r)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    return bytes;
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot of
// the same name without that ending.
class TestPackedText : public QObject
{
    Q_OBJECT
private slots:
    // Whatever goes in comes back unchanged, whichever form it was kept in.
    void round_trips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << u"+  12.50 g"_s;
        QTest::newRow("latin-1") << u"caf\u00e9 \u00b0C \u00ff"_s;
        QTest::newRow("arrow") << u"[10:30:00.123] RAW \u2192 ST,GS,-012.50kg\n"_s;
        QTest::newRow("beyond the BMP") << u"\U0001F600 g"_s;
        // The _s literal carries its length, so the zero character after "a" does not end the
        // text.
        QTest::newRow("control characters") << u"a\0b\r\n\t\u0085"_s;
        // A surrogate without its partner has no valid UTF-8 encoding, and converting it would put
        // a replacement character in its place.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + u"x"_s;
        QTest::newRow("lone low surrogate") << u"x"_s + QChar(0xDC00);
        QTest::newRow("high surrogate at the end") << u"\u2192"_s + QChar(0xD800);
        // U+4E2D takes three bytes in UTF-8, so this text needs 900,000 bytes and the next one
        // 1,200,000, one on each side of 1 MiB.
        QTest::newRow("long") << QString(300000, u'\u4e2d');
        QTest::newRow("longer than a block") << QString(400000, u'\u4e2d');
        QTest::newRow("latin-1 longer than a block") << QString(1 << 21, u'\u00e9');
        const QString entry = u"[10:30:00.123] RAW \u2192 UnicodeDecodeError. Raw Hex: "_s;
        QTest::newRow("undecodable entry") << entry + hex_of(every_byte(4)) + u'\n';
        QTest::newRow("undecodable entry, no line feed") << entry + hex_of(every_byte(1));
        QTest::newRow("hex longer than a block") << entry + hex_of(every_byte(2000)) + u'\n';
        // The text begins "ABC00 01": the letters are hex digits too, yet they must not be lost or
        // merged into the first pair.
        QTest::newRow("hex digits right before the run") << u"ABC"_s + hex_of(every_byte(1));
        QTest::newRow("hex run alone") << hex_of(QByteArray(100, '\0'));
        QTest::newRow("31 pairs") << entry + hex_of(QByteArray(31, '\x7f')) + u'\n';
        // Bytes do not remember the case of their digits, so "0a" must not come back as "0A".
        QTest::newRow("lower-case hex") << entry + hex_of(every_byte(1)).toLower() + u'\n';
        QTest::newRow("two blanks in the run")
            << hex_of(every_byte(1)) + u"  "_s + hex_of(every_byte(1));
        QTest::newRow("three characters after the run") << hex_of(every_byte(1)) + u"\r\n."_s;
        QTest::newRow("CR LF after the run") << hex_of(every_byte(1)) + u"\r\n"_s;
        QTest::newRow("lone surrogate before the run")
            << QString(QChar(0xDC00)) + hex_of(every_byte(1));
        // first(1) cuts the surrogate pair, leaving its high half alone after the run.
        QTest::newRow("beyond the BMP around the run")
            << u"\U0001F600 "_s + hex_of(every_byte(1)) + u"\U0001F600"_s.first(1);
    }
    void round_trips()
    {
        QFETCH(QString, text);
        PackedText list;
        list.append(u"before");
        list.append(text);
        list.append(u"after \u2192");
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0), u"before"_s);
        QCOMPARE(list.at(1), text);
        QCOMPARE(list.length(1), text.size());
        QCOMPARE(list.at(2), u"after \u2192"_s);
        const QByteArrayView utf8 = list.utf8(1);
        if (!utf8.isNull())
            QCOMPARE(QString::fromUtf8(utf8), text);
        const QLatin1StringView latin1 = list.latin1(1);
        if (!latin1.isNull())
            QCOMPARE(QString(latin1), text);
        // Reading into a string that held something longer leaves nothing of it behind.
        QString buffer(400001, u'x');
        // Entry 1 is read once after entry 2 and once after the short "before", so the buffer must
        // take its length from the entry just read, whether it grows or shrinks.
        for (qsizetype i : {2, 1, 0, 1}) {
            list.read(i, buffer);
            QCOMPARE(buffer, list.at(i));
        }
    }

    // Parts stored as one entry come back as their concatenation; the weakest part decides the
    // form, and a surrogate pair cut between two parts survives.
    void joined_parts_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<bool>("kept_as_latin1");
        QTest::newRow("all latin-1")
            << QStringList{u"2026-12-17 10:30:00.123"_s, u"-612.34"_s, u"\u00b5g"_s} << true;
        QTest::newRow("empty parts") << QStringList{QString(), u"5"_s, QString()} << true;
        QTest::newRow("one part beyond latin-1")
            << QStringList{u"10:30"_s, u"5"_s, u"\u516c\u65a4"_s} << false;
        QTest::newRow("lone surrogate in one part")
            << QStringList{u"10:30"_s, QString(QChar(0xDC00)), u"\u2192"_s} << false;
        // D83D and DE00 together are U+1F600. Each half alone is unencodable in UTF-8, so the
        // parts cannot be converted one by one.
        QTest::newRow("surrogate pair cut between parts")
            << QStringList{u"a"_s, QString(QChar(0xD83D)), QString(QChar(0xDE00)) + u"g"_s}
            << false;
    }
    void joined_parts()
    {
        QFETCH(QStringList, parts);
        QFETCH(bool, kept_as_latin1);
        PackedText list;
        list.append(u"before \u2192");
        // The parts are indexed directly, so each row has to supply three, empty ones included.
        list.append_joined({parts[0], parts[1], parts[2]});
        list.append(u"after");
        QCOMPARE(list.at(1), parts.join(QString()));
        QCOMPARE(!list.latin1(1).isNull(), kept_as_latin1);
        QCOMPARE(list.at(0), u"before \u2192"_s);
        QCOMPARE(list.at(2), u"after"_s);
    }

    // Texts spill over many blocks; order, iteration and clearing still hold.
    void many_texts_across_blocks()
    {
        PackedText list;
        QStringList expected;
        for (int i = 0; i < 120000; ++i) {
            QString text = u"[10:30:00.123] RAW \u2192 line "_s + QString::number(i);
            if (i % 7 == 0)
                text = QString::number(i);
            // Comes last so that it wins over the shorter text: 5999 is divisible by 7 but still
            // ends up empty.
            if (i % 1000 == 999)
                text.clear();
            list.append(text);
            expected.append(text);
        }
        QCOMPARE(list.size(), expected.size());
        QStringList back(list.begin(), list.end());
        QCOMPARE(back, expected);
        QVERIFY(list.memory_used() > std::size_t(1) << 20);
        list.clear();
        QVERIFY(list.isEmpty());
        QCOMPARE(list.memory_used(), std::size_t(0));
        list.append(u"again");
        QCOMPARE(list.at(0), u"again"_s);
    }

    // Bytes shown as hex cost about a byte each (blocks are filled in whole entries), not the
    // three characters of their text.
    void hex_kept_as_bytes()
    {
        PackedText list;
        const QByteArray packet = every_byte(256); // 64 KiB
        const QString entry =
            u"[10:30:00.123] RAW \u2192 UnicodeDecodeError. Raw Hex: "_s + hex_of(packet) + u'\n';
        constexpr int ENTRIES = 64;
        for (int i = 0; i < ENTRIES; ++i)
            list.append(entry);
        // The limit is 64 * 65,536 * 3 / 2 = 6,291,456 bytes. The packets alone are 4,194,304
        // bytes, while their hex text would take about 12.6 million even at one byte a character.
        // Multiplying first matters, as 3 / 2 by itself is 1 in integers.
        QVERIFY2(list.memory_used() < std::size_t(ENTRIES) * std::size_t(packet.size()) * 3 / 2,
                 QByteArray::number(quint64(list.memory_used())));
        QCOMPARE(list.at(ENTRIES - 1), entry);
        QVERIFY(list.utf8(0).isNull());
    }

    // Only texts kept as UTF-8 or as ASCII can be handed out as UTF-8 bytes.
    void utf8_view()
    {
        PackedText list;
        list.append(u"ascii");
        list.append(u"caf\u00e9");
        list.append(u"\u2192");
        list.append(QString(QChar(0xD800)));
        QCOMPARE(list.utf8(0), "ascii");
        // In Latin-1 the accented letter is the single byte E9, which is not valid UTF-8 here, so
        // no view may be given.
        QVERIFY(list.utf8(1).isNull());
        QCOMPARE(list.utf8(2), "\xe2\x86\x92");
        QVERIFY(list.utf8(3).isNull());
    }
};

QTEST_APPLESS_MAIN(TestPackedText)
#include "test_packed_text.moc"

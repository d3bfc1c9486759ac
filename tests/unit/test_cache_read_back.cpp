#include "core/lines/measurement_cache.h"
#include "core/lines/packed_text.h"

#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

enum class Kind { Ascii, Latin1, Utf8, Utf16, Hex, Long, Mixed };

// Entries that differ from one another, in the form a row asks for.
QString entry(Kind kind, int i)
{
    const QString n = QString::number(i);
    switch (kind == Kind::Mixed ? Kind(i % 6) : kind) {
    case Kind::Ascii:
        return u"[10:30:00.123] RAW \u2192 +  "_s.first(19) + n + u" g\n"_s;
    case Kind::Latin1:
        return u"caf\u00e9 "_s + n + u" \u00b0C\n"_s;
    case Kind::Utf8:
        return u"[10:30:00.123] RAW \u2192 "_s + n + u" \u4e2d\n"_s;
    case Kind::Utf16:
        return QString(QChar(0xD800)) + n;
    case Kind::Hex: {
        QByteArray bytes(40, char(i));
        bytes.append(n.toLatin1());
        return u"[10:30:00.123] RAW \u2192 UnicodeDecodeError. Raw Hex: "_s +
               QString::fromLatin1(bytes.toHex(' ').toUpper()) + u'\n';
    }
    case Kind::Long:
    case Kind::Mixed:
        break;
    }
    return QString(3000 + i % 7, QChar(u'a' + i % 26)) + n;
}

// A list of texts that reads its entries back from `source`, counting what it is asked for.
struct Source
{
    QStringList texts;
    int reads = 0;
    std::size_t most = 0;
    std::size_t dropped_when_read = 0;
    bool fail = false;

    PackedText::Reader reader()
    {
        return [this](std::size_t first, std::size_t count,
                      PackedText &into) -> std::optional<QString> {
            ++reads;
            most = std::max(most, count);
            if (fail || first + count > std::size_t(texts.size()))
                return u"the journal cannot be read"_s;
            for (std::size_t i = first; i < first + count; ++i)
                into.append(texts[qsizetype(i)]);
            return std::nullopt;
        };
    }
};

// Every way of reading entry i gives the same answer in both lists.
void compare_entry(const PackedText &reference, const PackedText &dropped, qsizetype i)
{
    QString a;
    QString b;
    QCOMPARE(dropped.length(i), reference.length(i));
    QCOMPARE(dropped.at(i), reference.at(i));
    dropped.read(i, b);
    reference.read(i, a);
    QCOMPARE(b, a);
    QCOMPARE(dropped.latin1(i).isNull(), reference.latin1(i).isNull());
    QCOMPARE(dropped.latin1(i), reference.latin1(i));
    QCOMPARE(dropped.utf8(i).isNull(), reference.utf8(i).isNull());
    QCOMPARE(dropped.utf8(i).toByteArray(), reference.utf8(i).toByteArray());
}

MeasurementRecord record(Kind kind, int i)
{
    const QString n = QString::number(i);
    switch (kind == Kind::Mixed ? Kind(i % 4) : kind) {
    case Kind::Ascii:
        return {u"2025-08-15 10:30:00.123"_s, u"-"_s + n, u"kg"_s};
    case Kind::Latin1:
        return {u"15.08.2025 10:30:00"_s, n, u"\u00b5g"_s.first(i % 2 + 1)};
    case Kind::Utf8:
        return {u"\u4e2d 10:30"_s, u"\u0661\u0662"_s + n, QString()};
    default:
        break;
    }
    return {u"10:30:00.123"_s, QString(300 + i % 5, u'7') + n, QString(260, u'g')};
}

} // namespace

class TestCacheReadBack : public QObject
{
    Q_OBJECT
private slots:
    // Entries dropped from memory read back exactly as they were, through every call, and those
    // at or above the limit never need the reader.
    void dropped_entries_read_back_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("at_boundary");
        QTest::newRow("ascii, mid-block") << Kind::Ascii << 120000 << 70000 << false;
        QTest::newRow("ascii, at a block boundary") << Kind::Ascii << 120000 << 70000 << true;
        QTest::newRow("latin-1") << Kind::Latin1 << 150000 << 100000 << false;
        QTest::newRow("utf-8") << Kind::Utf8 << 100000 << 99000 << false;
        QTest::newRow("utf-16") << Kind::Utf16 << 150000 << 150000 << false;
        QTest::newRow("hex packets") << Kind::Hex << 40000 << 30000 << true;
        QTest::newRow("long entries") << Kind::Long << 2000 << 1500 << false;
        QTest::newRow("mixed, all of it") << Kind::Mixed << 100000 << 100000 << false;
        QTest::newRow("below the first block") << Kind::Ascii << 100000 << 10 << false;
    }
    void dropped_entries_read_back()
    {
        QFETCH(Kind, kind);
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(bool, at_boundary);
        Source source;
        PackedText reference;
        PackedText dropped;
        for (int i = 0; i < count; ++i) {
            source.texts << entry(kind, i);
            reference.append(source.texts.back());
            dropped.append(source.texts.back());
        }
        dropped.set_reader(source.reader());
        if (at_boundary) {
            // Where the blocks end, as a first drop finds it.
            PackedText probe;
            for (const QString &text : std::as_const(source.texts))
                probe.append(text);
            limit = int(probe.drop_before(limit));
            QVERIFY(limit > 0);
        }
        const std::size_t before = dropped.memory_used();
        const qsizetype done = dropped.drop_before(limit);
        QVERIFY(done <= limit);
        QCOMPARE(dropped.dropped(), done);
        QCOMPARE(dropped.size(), qsizetype(count));
        if (at_boundary)
            QCOMPARE(done, qsizetype(limit));
        if (limit >= count / 2)
            QVERIFY(done > 0);
        if (done > 0)
            QVERIFY(dropped.memory_used() < before);

        // Every entry, a stride through the dropped part and everything near the limit.
        for (qsizetype i = 0; i < count; i += (i > done - 50 && i < done + 50) ? 1 : 37)
            compare_entry(reference, dropped, i);
        QCOMPARE(dropped.read_error(), QString());
        QCOMPARE(entries_equal(reference, dropped), true);
        if (done == 0)
            QCOMPARE(source.reads, 0);
        // Long entries come back fewer at a time, so a chunk stays small.
        if (kind == Kind::Long)
            QVERIFY(source.most <= ReadBack<PackedText>::CHUNK_BYTES / 3000);
    }

    // Reading the whole in order reads back large chunks rather than one per entry, and
    // dropping again later goes on from where the first drop stopped.
    void reading_in_order()
    {
        Source source;
        PackedText text;
        for (int i = 0; i < 400000; ++i) {
            source.texts << entry(Kind::Ascii, i);
            text.append(source.texts.back());
        }
        text.set_reader(source.reader());
        const qsizetype first = text.drop_before(150000);
        const qsizetype second = text.drop_before(390000);
        QVERIFY(first > 0);
        QVERIFY(second > first);
        QString into;
        for (qsizetype i = 0; i < text.size(); ++i) {
            text.read(i, into);
            if (into != source.texts[i])
                QFAIL(qPrintable(u"entry %1 differs"_s.arg(i)));
        }
        QCOMPARE(text.read_error(), QString());
        QVERIFY(source.reads < int(second / ReadBack<PackedText>::CHUNK_ENTRIES));
        QCOMPARE(source.most, ReadBack<PackedText>::MOST_CHUNK_ENTRIES);
        // A second walk in another order still finds every entry.
        for (qsizetype i = second - 1; i >= 0; i -= 4099)
            QCOMPARE(text.at(i), source.texts[i]);
    }

    // A reader that fails: the call answers with an empty text, the reason is kept until it is
    // cleared, the entries still in memory are untouched, and a later read that works reads.
    void failed_read_back()
    {
        Source source;
        PackedText text;
        for (int i = 0; i < 100000; ++i) {
            source.texts << entry(Kind::Latin1, i);
            text.append(source.texts.back());
        }
        text.set_reader(source.reader());
        const qsizetype done = text.drop_before(90000);
        QVERIFY(done > 0);
        source.fail = true;
        QCOMPARE(text.at(5), QString());
        QCOMPARE(text.length(5), 0);
        QCOMPARE(text.read_error(), u"the journal cannot be read"_s);
        QCOMPARE(text.at(done), source.texts[done]);
        QCOMPARE(text.read_error(), u"the journal cannot be read"_s);
        text.clear_read_error();
        source.fail = false;
        QCOMPARE(text.at(5), source.texts[5]);
        QCOMPARE(text.read_error(), QString());
    }

    // Clear forgets the dropped entries and the chunks; the list works as new, reader kept.
    void clear_after_dropping()
    {
        Source source;
        PackedText text;
        for (int i = 0; i < 100000; ++i) {
            source.texts << entry(Kind::Utf8, i);
            text.append(source.texts.back());
        }
        text.set_reader(source.reader());
        QVERIFY(text.drop_before(100000) > 0);
        QCOMPARE(text.at(0), source.texts[0]);
        text.clear();
        QCOMPARE(text.size(), 0);
        QCOMPARE(text.dropped(), 0);
        const int reads = source.reads;
        text.append(u"after"_s);
        QCOMPARE(text.at(0), u"after"_s);
        QCOMPARE(source.reads, reads);
        // Filled again with other texts: nothing read back before the clear is handed out.
        text.clear();
        source.texts.clear();
        for (int i = 0; i < 100000; ++i) {
            source.texts << entry(Kind::Latin1, i);
            text.append(source.texts.back());
        }
        QVERIFY(text.drop_before(100000) > 0);
        QCOMPARE(text.at(0), source.texts[0]);
        QVERIFY(source.reads > reads);
    }

    // The records of a measurement cache the same way: texts, long values and the ASCII bytes.
    void dropped_records_read_back_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("limit");
        QTest::newRow("ascii") << Kind::Ascii << 120000;
        QTest::newRow("latin-1") << Kind::Latin1 << 60000;
        QTest::newRow("utf-8") << Kind::Utf8 << 119000;
        QTest::newRow("long values and units") << Kind::Long << 3000;
        QTest::newRow("mixed") << Kind::Mixed << 100000;
    }
    void dropped_records_read_back()
    {
        QFETCH(Kind, kind);
        QFETCH(int, limit);
        const int count = kind == Kind::Long ? 4000 : 120000;
        std::vector<MeasurementRecord> source;
        MeasurementCache reference;
        MeasurementCache cache;
        for (int i = 0; i < count; ++i) {
            source.push_back(record(kind, i));
            reference.push_back(source.back());
            cache.push_back(source.back());
        }
        cache.set_reader([&](std::size_t first, std::size_t n,
                             MeasurementCache &into) -> std::optional<QString> {
            for (std::size_t i = first; i < first + n; ++i)
                into.push_back(source[i]);
            return std::nullopt;
        });
        const std::size_t done = cache.drop_before(std::size_t(limit));
        QVERIFY(done > 0);
        QVERIFY(done <= std::size_t(limit));
        QString a;
        QString b;
        for (std::size_t i = 0; i < std::size_t(count);
             i += (i + 20 > done && i < done + 20) ? 1 : 13) {
            QCOMPARE(cache.at(i), reference.at(i));
            const MeasurementView x = cache.view(i, b);
            const MeasurementView y = reference.view(i, a);
            QCOMPARE(x.timestamp, y.timestamp);
            QCOMPARE(x.value, y.value);
            QCOMPARE(x.unit, y.unit);
            const std::optional<MeasurementBytes> c = cache.ascii(i);
            const std::optional<MeasurementBytes> r = reference.ascii(i);
            QCOMPARE(c.has_value(), r.has_value());
            if (c)
                QCOMPARE(
                    c->timestamp.toByteArray() + c->value.toByteArray() + c->unit.toByteArray(),
                    r->timestamp.toByteArray() + r->value.toByteArray() + r->unit.toByteArray());
        }
        QCOMPARE(cache.read_error(), QString());
        QCOMPARE(std::vector<MeasurementRecord>(cache.begin(), cache.end()), source);

        // A new reader starts without chunks, so this one is asked.
        cache.set_reader([](std::size_t, std::size_t, MeasurementCache &) {
            return std::optional<QString>(u"gone"_s);
        });
        QCOMPARE(cache.at(0), MeasurementRecord{});
        QCOMPARE(cache.read_error(), u"gone"_s);
        QCOMPARE(cache.at(count - 1), source.back());
        cache.clear();
        QCOMPARE(cache.size(), std::size_t(0));
        QCOMPARE(cache.read_error(), QString());
    }

private:
    static bool entries_equal(const PackedText &a, const PackedText &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
};

QTEST_GUILESS_MAIN(TestCacheReadBack)
#include "test_cache_read_back.moc"

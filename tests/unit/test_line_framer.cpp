/*
 * Feeds byte chunks to a framer and checks both the packets that come out and the number of bytes
 * still held back. The table tests list exact outcomes, first with the default cap and then with a
 * cap of 4 bytes, where overlong lines leave in pieces. Two further tests use volume: one checks
 * that the buffer stays within its cap without losing bytes, the other compares random cuttings
 * with a simple split of the whole stream. State lives in the framer between feeds, so each case
 * starts with a new one.
 */
#include "core/serial/line_framer.h"

#include <QRandomGenerator>
#include <QTest>

using Chunks = QList<QByteArray>;
using Packets = QList<QByteArray>;

namespace {

Packets feed_all(LineFramer &framer, const Chunks &chunks)
{
    Packets out;
    for (const QByteArray &chunk : chunks)
        out += framer.feed(chunk);
    return out;
}

// The whole stream cut at every CR LF, the unfinished end left over.
Packets reference_packets(const QByteArray &stream, QByteArray *rest)
{
    Packets out;
    qsizetype start = 0;
    // The search resumes after the last line end, so two CR LF in a row give an empty packet. For
    // "a\r\n\r\nb" the packets are "a" and "", and "b" is the rest.
    for (qsizetype pos = stream.indexOf("\r\n"); pos >= 0; pos = stream.indexOf("\r\n", start)) {
        out.append(stream.mid(start, pos - start));
        start = pos + 2;
    }
    *rest = stream.mid(start);
    return out;
}

} // namespace

class TestLineFramer : public QObject
{
    Q_OBJECT
private slots:
    void frames_lines_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<Packets>("packets");
        QTest::addColumn<qsizetype>("left_buffered");

        QTest::newRow("line split between CR and LF")
            << Chunks{"+  12.50 g\r", "\n"} << Packets{"+  12.50 g"} << qsizetype(0);
        QTest::newRow("CR LF split over three reads")
            << Chunks{"ab", "c\r", "\nd"} << Packets{"abc"} << qsizetype(1);
        QTest::newRow("two lines in one read")
            << Chunks{"one\r\ntwo\r\n"} << Packets{"one", "two"} << qsizetype(0);
        QTest::newRow("CR LF right after CR LF gives an empty packet")
            << Chunks{"a\r\n\r\nb\r\n"} << Packets{"a", "", "b"} << qsizetype(0);
        QTest::newRow("only CR LF")
            << Chunks{"\r\n", "\r", "\n"} << Packets{"", ""} << qsizetype(0);
        // All six bytes stay: four from the first read and two from the second. The final CR may
        // still turn out to be half of a line end.
        QTest::newRow("lone LF and CR stay until a CR LF")
            << Chunks{"x\ny\n", "z\r"} << Packets{} << qsizetype(6);
        QTest::newRow("lone LF and CR go out inside the packet")
            << Chunks{"x\ny\n", "z\rw", "\r\n"} << Packets{"x\ny\nz\rw"} << qsizetype(0);
        QTest::newRow("LF CR is not a line end")
            << Chunks{"a\n\rb\r\n"} << Packets{"a\n\rb"} << qsizetype(0);
        QTest::newRow("CR CR LF keeps the first CR")
            << Chunks{"a\r\r\n"} << Packets{"a\r"} << qsizetype(0);
        QTest::newRow("unfinished line stays buffered")
            << Chunks{"done\r\npart"} << Packets{"done"} << qsizetype(4);
        // The lengths are given because a QByteArray made from a plain C string would end at the
        // leading NUL.
        QTest::newRow("NUL and high bytes pass")
            << Chunks{QByteArray("\x00\xff\x80\r\n", 5)} << Packets{QByteArray("\x00\xff\x80", 3)}
            << qsizetype(0);
        QTest::newRow("waiting line finished, then whole lines of the same read")
            << Chunks{"ab", "c\r\nd\r\ne", "\r\n"} << Packets{"abc", "d", "e"} << qsizetype(0);
        QTest::newRow("whole line, then one whose CR and LF fall in two reads")
            << Chunks{"a\r\nb", "c\r", "\nd\r\n"} << Packets{"a", "bc", "d"} << qsizetype(0);
        QTest::newRow("empty reads change nothing")
            << Chunks{"", "a", "", "\r", "", "\n", ""} << Packets{"a"} << qsizetype(0);
    }

    void frames_lines()
    {
        QFETCH(Chunks, chunks);
        QFETCH(Packets, packets);
        QFETCH(qsizetype, left_buffered);
        LineFramer framer;
        QCOMPARE(feed_all(framer, chunks), packets);
        QCOMPARE(framer.buffered(), left_buffered);
    }

    void caps_a_line_without_end_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<Packets>("packets");
        QTest::addColumn<qsizetype>("left_buffered");

        // Cap of 4 bytes.
        QTest::newRow("line of exactly the cap is one packet")
            << Chunks{"abcd", "\r\n"} << Packets{"abcd"} << qsizetype(0);
        // Five bytes are waiting here, one over the cap. Cutting "abcd" off at once would leave a
        // lone CR, and the LF would then produce a second, empty packet.
        QTest::newRow("line of the cap waiting for its LF is one packet")
            << Chunks{"abcd\r", "\n"} << Packets{"abcd"} << qsizetype(0);
        QTest::newRow("longer line goes out in pieces of the cap")
            << Chunks{"abcdefghij"} << Packets{"abcd", "efgh"} << qsizetype(2);
        QTest::newRow("nothing is lost across the cut")
            << Chunks{"abcdefghij", "\r\n"} << Packets{"abcd", "efgh", "ij"} << qsizetype(0);
        // The first four bytes are "abc\r". Since that CR might belong to a line end, the piece
        // stops before it and "\rdef" waits, which is exactly the cap again.
        QTest::newRow("CR at the cut waits for its LF")
            << Chunks{"abc\rdef"} << Packets{"abc"} << qsizetype(4);
        QTest::newRow("CR held back at the cut stays with the rest")
            << Chunks{"abc\rdef", "\r\n"} << Packets{"abc", "\rdef"} << qsizetype(0);
        // After "abcd" has gone out, "efg\r" fills the cap. The LF completes the line end, so the
        // packet is "efg" without the CR.
        QTest::newRow("CR at the cut with LF in the next read")
            << Chunks{"abcdefg\r", "\n"} << Packets{"abcd", "efg"} << qsizetype(0);
        QTest::newRow("long line in one read is cut as if read in pieces")
            << Chunks{"abcdefghij\r\n"} << Packets{"abcd", "efgh", "ij"} << qsizetype(0);
        QTest::newRow("CR at the cut of a long line in one read")
            << Chunks{"abc\rdefgh\r\nxy"} << Packets{"abc", "\rdef", "gh"} << qsizetype(2);
        // The cap counts across reads: "abc" and "defg" make seven bytes, cut into "abcd" and
        // "efg". The lines after them start counting anew, and "j" is left over.
        QTest::newRow("waiting line finished over the cap, then whole lines")
            << Chunks{"abc", "defg\r\nhi\r\nj"} << Packets{"abcd", "efg", "hi"} << qsizetype(1);
        QTest::newRow("lone LFs are capped too")
            << Chunks{"a\nb\nc\nd\ne"} << Packets{"a\nb\n", "c\nd\n"} << qsizetype(1);
    }

    void caps_a_line_without_end()
    {
        QFETCH(Chunks, chunks);
        QFETCH(Packets, packets);
        QFETCH(qsizetype, left_buffered);
        LineFramer framer(4);
        QCOMPARE(feed_all(framer, chunks), packets);
        QCOMPARE(framer.buffered(), left_buffered);
    }

    void buffer_never_grows_past_the_cap()
    {
        LineFramer framer(64);
        qsizetype total = 0;
        const QByteArray chunk(1000, 'x');
        for (int i = 0; i < 100; ++i) {
            for (const QByteArray &p : framer.feed(chunk))
                total += p.size();
            QVERIFY(framer.buffered() <= 64);
        }
        // Bytes sent plus bytes held must equal the 100000 fed. The chunks hold no CR or LF, so no
        // byte is dropped as part of a line end.
        QCOMPARE(total + framer.buffered(), qsizetype(100 * 1000));
    }

    // Any cutting of a stream into reads gives the packets of the whole stream.
    void any_chunking_gives_the_same_packets()
    {
        // The fixed seed gives the same streams on every run, so a failing round can be repeated.
        QRandomGenerator rng(20250815);
        // Few different bytes make line ends frequent: a given neighbouring pair is CR LF once in
        // 25 on average. The array has no terminator, so sizeof is the number of choices, 5.
        const char alphabet[] = {'\r', '\n', 'a', '\0', '\xff'};
        for (int round = 0; round < 500; ++round) {
            QByteArray stream;
            const int length = int(rng.bounded(200));
            for (int i = 0; i < length; ++i)
                stream.append(alphabet[rng.bounded(int(sizeof alphabet))]);
            QByteArray rest;
            const Packets expected = reference_packets(stream, &rest);

            // The reference knows no cap, so the framer keeps its default one and the streams stay
            // below 200 bytes.
            LineFramer framer;
            Packets got;
            for (qsizetype at = 0; at < stream.size();) {
                // The size is 0 to 7, limited to what is left. A zero feeds an empty view and
                // leaves the position unchanged, so the loop simply draws again.
                const qsizetype n = std::min<qsizetype>(rng.bounded(8), stream.size() - at);
                got += framer.feed(QByteArrayView(stream).sliced(at, n));
                at += n;
            }
            QCOMPARE(got, expected);
            QCOMPARE(framer.buffered(), rest.size());
        }
    }
};

QTEST_GUILESS_MAIN(TestLineFramer)
#include "test_line_framer.moc"

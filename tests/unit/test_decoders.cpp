/*
 * Checks the strict text decoders, which give either the whole decoded text or nothing. A table of
 * byte strings covers the edges of each encoding by name through decode_strict(). Exhaustive
 * sweeps then count which sequences are accepted, so that a wrongly added or dropped mapping shows
 * up even where no row names it. The UTF-8 sweeps call decode_utf8() directly.
 */
#include "core/text/decoders.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An unset optional compares as "failed" so that table rows can say either outcome.
QString outcome(const std::optional<QString> &decoded)
{
    return decoded ? QStringLiteral("ok:") + *decoded : QStringLiteral("failed");
}

// Builds the same form as outcome() gives for a success, so a decoded empty text, "ok:", stays
// distinct from a failure.
QString ok(const QString &text)
{
    return QStringLiteral("ok:") + text;
}

const QString failed = QStringLiteral("failed");

// Every two-byte sequence from the given lead and trail ranges that decodes to one character.
int defined_pairs(QStringView encoding, int lead_from, int lead_to, int trail_from, int trail_to)
{
    int count = 0;
    for (int lead = lead_from; lead <= lead_to; ++lead) {
        for (int trail = trail_from; trail <= trail_to; ++trail) {
            // The cast keeps the low eight bits, so 0x80 to 0xFF arrive as the intended bytes even
            // where char is signed.
            const char pair[2] = {char(lead), char(trail)};
            const auto decoded = decode_strict(QByteArrayView(pair, 2), encoding);
            // A size of one leaves out pairs that decode as two separate characters.
            if (decoded && decoded->size() == 1)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestDecoders : public QObject
{
    Q_OBJECT
private slots:
    void decodes_or_fails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("expected");

        // The length is given because the data starts with a NUL, at which a plain C string would
        // end.
        QTest::newRow("ascii all 7-bit")
            << QByteArray("\x00\x7f A", 4) << "ascii" << ok(QString::fromLatin1("\x00\x7f A", 4));
        QTest::newRow("ascii rejects 80") << QByteArray("a\x80") << "ascii" << failed;
        QTest::newRow("ascii rejects FF") << QByteArray("\xff") << "ascii" << failed;
        QTest::newRow("latin-1 every high byte")
            << QByteArray("\x80\xa0\xb0\xff") << "latin-1" << ok(u"\u0080\u00a0\u00b0\u00ff"_s);
        QTest::newRow("empty ascii") << QByteArray() << "ascii" << ok(QString());

        QTest::newRow("utf-8 two three four bytes")
            << QByteArray("\xc2\xb0\xe2\x97\x86\xf0\x9f\x98\x80") << "utf-8"
            << ok(u"\u00b0\u25c6\U0001F600"_s);
        // The literal is split because a hex escape takes every hex digit that follows, and "A" is
        // one. The rows below with split literals need it for the same reason.
        QTest::newRow("utf-8 keeps leading BOM") << QByteArray("\xef\xbb\xbf"
                                                               "A")
                                                 << "utf-8" << ok(u"\ufeffA"_s);
        QTest::newRow("utf-8 highest code point")
            << QByteArray("\xf4\x8f\xbf\xbf") << "utf-8" << ok(u"\U0010FFFF"_s);
        QTest::newRow("utf-8 U+FFFF allowed")
            << QByteArray("\xef\xbf\xbf") << "utf-8" << ok(QString(QChar(0xFFFF)));
        QTest::newRow("utf-8 last before surrogates")
            << QByteArray("\xed\x9f\xbf") << "utf-8" << ok(u"\ud7ff"_s);
        QTest::newRow("utf-8 first after surrogates")
            << QByteArray("\xee\x80\x80") << "utf-8" << ok(u"\ue000"_s);
        // Overlong forms spell a code point in more bytes than it needs: C0 80 would be U+0000, C1
        // BF U+007F, E0 9F BF U+07FF and F0 8F BF BF U+FFFF. Each must fail, or one character
        // would have several encodings.
        QTest::newRow("utf-8 overlong NUL C0 80") << QByteArray("\xc0\x80") << "utf-8" << failed;
        QTest::newRow("utf-8 overlong C1 BF") << QByteArray("\xc1\xbf") << "utf-8" << failed;
        QTest::newRow("utf-8 overlong 3-byte E0 9F BF")
            << QByteArray("\xe0\x9f\xbf") << "utf-8" << failed;
        QTest::newRow("utf-8 overlong 4-byte F0 8F BF BF")
            << QByteArray("\xf0\x8f\xbf\xbf") << "utf-8" << failed;
        // ED A0 80 would be U+D800 and ED BF BF U+DFFF, the two ends of the surrogate range. The
        // rows above pin the valid neighbours on both sides.
        QTest::newRow("utf-8 surrogate ED A0 80")
            << QByteArray("\xed\xa0\x80") << "utf-8" << failed;
        QTest::newRow("utf-8 surrogate ED BF BF")
            << QByteArray("\xed\xbf\xbf") << "utf-8" << failed;
        // This would be U+110000, one past the highest code point.
        QTest::newRow("utf-8 above U+10FFFF F4 90 80 80")
            << QByteArray("\xf4\x90\x80\x80") << "utf-8" << failed;
        QTest::newRow("utf-8 lead F5") << QByteArray("\xf5\x80\x80\x80") << "utf-8" << failed;
        // One bad byte fails the whole text; the valid "5 g " before it is not returned.
        QTest::newRow("utf-8 lead FF") << QByteArray("5 g \xff") << "utf-8" << failed;
        QTest::newRow("utf-8 stray continuation") << QByteArray("a\x80") << "utf-8" << failed;
        QTest::newRow("utf-8 cut at the end") << QByteArray("a\xe2\x97") << "utf-8" << failed;
        QTest::newRow("utf-8 cut four-byte") << QByteArray("\xf0\x9f\x98") << "utf-8" << failed;
        QTest::newRow("utf-8 lead then ASCII") << QByteArray("\xc2"
                                                             "A")
                                               << "utf-8" << failed;
        QTest::newRow("utf-8 third byte not continuation") << QByteArray("\xe2\x97"
                                                                         "A")
                                                           << "utf-8" << failed;

        // The last trail byte, 40, is "@" in ASCII, so a decoder must consume pairs and not test
        // each byte for ASCII by itself.
        QTest::newRow("gbk ascii and pairs")
            << QByteArray("12 \xa1\xf4\xb0\xa1\x81\x40") << "gbk" << ok(u"12 \u25c6\u554a\u4e02"_s);
        QTest::newRow("gbk trail 80") << QByteArray("\xa9\x88") << "gbk" << ok(u"\ufe6b"_s);
        QTest::newRow("gbk A1A4 middle dot") << QByteArray("\xa1\xa4") << "gbk" << ok(u"\u00b7"_s);
        QTest::newRow("gbk lone 80 is no euro") << QByteArray("\x80") << "gbk" << failed;
        QTest::newRow("gbk lone FF") << QByteArray("\xff") << "gbk" << failed;
        QTest::newRow("gbk lead FF with trail") << QByteArray("\xff\xa1") << "gbk" << failed;
        QTest::newRow("gbk lead at the end") << QByteArray("A\xb0") << "gbk" << failed;
        QTest::newRow("gbk trail 7F") << QByteArray("\x81\x7f") << "gbk" << failed;
        QTest::newRow("gbk trail FF") << QByteArray("\x81\xff") << "gbk" << failed;
        QTest::newRow("gbk lead then ASCII digit") << QByteArray("\xb0"
                                                                 "1")
                                                   << "gbk" << failed;
        QTest::newRow("gbk user area AAA1") << QByteArray("\xaa\xa1") << "gbk" << failed;
        QTest::newRow("gbk user area F8A1") << QByteArray("\xf8\xa1") << "gbk" << failed;
        QTest::newRow("gbk user area A140") << QByteArray("\xa1\x40") << "gbk" << failed;
        QTest::newRow("gbk undefined A2E3") << QByteArray("\xa2\xe3") << "gbk" << failed;

        QTest::newRow("gb2312 pairs")
            << QByteArray("\xa1\xa1\xb0\xa1\xf7\xfe") << "gb2312" << ok(u"\u3000\u554a\u9f44"_s);
        // The same bytes give U+00B7 under gbk above, so the two encodings cannot share one table
        // without treating this pair separately.
        QTest::newRow("gb2312 A1A4 katakana dot")
            << QByteArray("\xa1\xa4") << "gb2312" << ok(u"\u30fb"_s);
        // Both pairs are valid in GBK but have a byte below A1, which GB2312 does not use in its
        // pairs.
        QTest::newRow("gb2312 GBK-only pair 8140") << QByteArray("\x81\x40") << "gb2312" << failed;
        QTest::newRow("gb2312 GBK-only pair B040") << QByteArray("\xb0\x40") << "gb2312" << failed;
        QTest::newRow("gb2312 undefined D7FA") << QByteArray("\xd7\xfa") << "gb2312" << failed;
        QTest::newRow("gb2312 lone A1") << QByteArray("\xa1") << "gb2312" << failed;
        QTest::newRow("gb2312 byte 80") << QByteArray("\x80") << "gb2312" << failed;

        // The input is plain ASCII, yet the name "UTF8" without its hyphen fails instead of
        // falling back to some default.
        QTest::newRow("unknown name fails") << QByteArray("12 g") << "UTF8" << failed;
        // Empty input succeeds even under an unknown name.
        QTest::newRow("unknown name empty input") << QByteArray() << "klingon" << ok(QString());
    }
    void decodes_or_fails()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, expected);
        QCOMPARE(outcome(decode_strict(bytes, encoding)), expected);
    }

    void gbk_has_exactly_its_pairs()
    {
        QCOMPARE(defined_pairs(u"gbk", 0x80, 0xFF, 0x00, 0xFF), 21791);
        // Nothing in either user-defined area decodes.
        QCOMPARE(defined_pairs(u"gbk", 0xAA, 0xAF, 0xA1, 0xFE), 0);
        QCOMPARE(defined_pairs(u"gbk", 0xF8, 0xFE, 0xA1, 0xFE), 0);
        // The trail range stops at A0 because assigned pairs such as A1A4 begin right after it.
        QCOMPARE(defined_pairs(u"gbk", 0xA1, 0xA7, 0x40, 0xA0), 0);
    }

    void gb2312_has_exactly_its_pairs()
    {
        QCOMPARE(defined_pairs(u"gb2312", 0x80, 0xFF, 0x00, 0xFF), 7445);
        // The same total as for the full sweep above proves that no pair outside A1 to FE decodes.
        // The square has 94 * 94 = 8836 cells, so 1391 of them must fail.
        QCOMPARE(defined_pairs(u"gb2312", 0xA1, 0xFE, 0xA1, 0xFE), 7445);
    }

    // Covers lead bytes cut off from their trail as well as 80 and FF, which start no pair.
    void single_high_bytes_fail_in_chinese_sets()
    {
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = char(b);
            QVERIFY2(!decode_strict(QByteArrayView(&byte, 1), u"gbk"),
                     qPrintable(QString::number(b, 16)));
            QVERIFY2(!decode_strict(QByteArrayView(&byte, 1), u"gb2312"),
                     qPrintable(QString::number(b, 16)));
        }
    }

    // Every scalar value round-trips through Qt's encoder and our decoder.
    void utf8_round_trips_every_scalar_value()
    {
        QString all;
        // A code point takes at most two UTF-16 units, so this is an upper bound and the loop does
        // not reallocate.
        all.reserve(0x110000 * 2);
        for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
            // Lone surrogates have no UTF-8 form, so they would not survive the encoder and the
            // comparison would fail.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            all += QString::fromUcs4(&cp, 1);
        }
        const auto decoded = decode_utf8(all.toUtf8());
        QVERIFY(decoded);
        // On failure QVERIFY reports just the expression, not two strings of over two million
        // units.
        QVERIFY(*decoded == all);
    }

    // Of all three-byte sequences led by E0..EF, exactly the non-overlong, non-surrogate ones
    // decode: U+0800..U+FFFF without the 2,048 surrogates.
    void utf8_three_byte_forms_are_exact()
    {
        int accepted = 0;
        for (int lead = 0xE0; lead <= 0xEF; ++lead) {
            for (int b1 = 0; b1 <= 0xFF; ++b1) {
                for (int b2 = 0; b2 <= 0xFF; ++b2) {
                    const char seq[3] = {char(lead), char(b1), char(b2)};
                    if (decode_utf8(QByteArrayView(seq, 3)))
                        ++accepted;
                }
            }
        }
        // 65536 - 2048 - 2048 = 61440. By lead byte, E0 and ED allow 32 * 64 sequences each, and
        // the other fourteen 64 * 64.
        QCOMPARE(accepted, 0x10000 - 0x800 - 0x800);
    }

    void latin1_never_fails()
    {
        QByteArray every;
        for (int b = 0; b <= 0xFF; ++b)
            every += char(b);
        const auto decoded = decode_strict(every, u"latin-1");
        QVERIFY(decoded);
        // A wrong size ends the test here, before at() below could be asked for an index past the
        // end.
        QCOMPARE(decoded->size(), 256);
        // Latin-1 maps each byte to the code point of the same number, so B0 must give U+00B0.
        for (int b = 0; b <= 0xFF; ++b)
            QCOMPARE(decoded->at(b).unicode(), char16_t(b));
    }
};

QTEST_GUILESS_MAIN(TestDecoders)
#include "test_decoders.moc"

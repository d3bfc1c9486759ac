/*
 * Checks that PlainGlyphs places a row of text where Qt's own shaper would, and that it refuses
 * what it cannot place. The expected glyphs and positions come from laying the same text out with
 * QTextLayout in the same font, so the tests hold no hard-coded coordinates. Refusal shows at two
 * levels: PlainGlyphs::of() gives null for a whole font, while place() and furthest() turn down a
 * single row. The last test compares pointers to show that equal fonts share one object.
 */
#include "gui/widgets/plain_glyphs.h"

#include <QFont>
#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// The size is set in pixels, so the screen's resolution does not change the metrics.
QFont font_of(const QString &family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The font is taken by value, so the caller's own stays unspaced and can serve other rows.
QFont spaced(QFont font, qreal pixels)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    return font;
}

// What the shaper makes of one unwrapped row: glyphs and where they stand.
struct Shaped
{
    // Parallel lists: the glyph at an index stands at the position with the same index.
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

Shaped shaped(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // The line has to be created between beginLayout() and endLayout(). Its width is far beyond
    // any row used here.
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    Shaped result;
    // One row may come back as several glyph runs; joining them in order gives a single list to
    // compare with.
    for (const QGlyphRun &run : layout.glyphRuns()) {
        result.glyphs.append(run.glyphIndexes());
        result.positions.append(run.positions());
    }
    return result;
}

} // namespace

class TestPlainGlyphs : public QObject
{
    Q_OBJECT
private slots:
    // Rows placed from the tables stand glyph for glyph where the shaper puts them, kerning and
    // letter spacing included; a row with a ligature is left to the shaper.
    void rows_stand_where_the_shaper_puts_them_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        // True where the shaper is expected to merge characters, so that place() must refuse the
        // row.
        QTest::addColumn<bool>("joins");
        const QFont sans = font_of(u"DejaVu Sans"_s, 12);
        const QFont mono = font_of(u"DejaVu Sans Mono"_s, 13);
        const QFont serif = font_of(u"DejaVu Serif"_s, 17, true);
        const QString measurement = u"[12:34:56.789] --> +123.45 kg"_s;
        QTest::newRow("sans, measurement") << sans << measurement << false;
        QTest::newRow("sans, kerning pairs") << sans << u"AVATAR To Ty Wa LT Yo P. F,"_s << false;
        QTest::newRow("sans, punctuation")
            << sans << u"~!@#$%^&*()_+{}|:<>?`-=[]\\;',./\""_s << false;
        QTest::newRow("sans, blanks at both ends") << sans << u"  a  b  "_s << false;
        QTest::newRow("sans, one character") << sans << u"W"_s << false;
        QTest::newRow("sans, ligature") << sans << u"office flow"_s << true;
        QTest::newRow("mono, measurement") << mono << measurement << false;
        QTest::newRow("mono, ligature letters") << mono << u"office flow"_s << false;
        QTest::newRow("serif bold, kerning") << serif << u"AVATAR Te Vo 7/4"_s << false;
        QTest::newRow("serif bold, ligature") << serif << u"x fi"_s << true;
        QTest::newRow("letter spaced, kerning") << spaced(sans, 1.5) << u"AVATAR To"_s << false;
        // The same text as the ligature row above, but here the spacing keeps the letters apart,
        // so the row can be placed.
        QTest::newRow("letter spaced, no ligature")
            << spaced(sans, 1.5) << u"office flow"_s << false;
        QTest::newRow("fractional size") << font_of(u"DejaVu Sans"_s, 11) << measurement << false;
    }
    void rows_stand_where_the_shaper_puts_them()
    {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        QFETCH(bool, joins);
        const std::shared_ptr<const PlainGlyphs> glyphs = PlainGlyphs::of(font);
        // Null would mean the font was refused; stop here, before the pointer is used.
        QVERIFY(glyphs);
        const Shaped expected = shaped(text, font);
        // A ligature leaves fewer glyphs than characters: "x fi" has 4 characters, and with "fi"
        // drawn as one glyph only 3 remain, so 3 < 4 gives true.
        QCOMPARE(expected.glyphs.size() < text.size(), joins); // the row is what it says
        // Both lists start with one made-up entry, which shows whether place() appends, overwrites
        // or leaves something behind.
        QList<quint32> indexes{7};
        QList<QPointF> positions{QPointF(1, 2)};
        const QPointF origin(4, 13.75);
        QCOMPARE(glyphs->place(text, origin, indexes, positions), !joins);
        // The furthest glyph's start, found without placing them all.
        const std::optional<qreal> furthest = glyphs->furthest(text);
        QCOMPARE(furthest.has_value(), !joins);
        if (furthest) {
            // The largest x at which a glyph starts, measured from the row's start: neither the
            // origin nor the last glyph's width counts.
            qreal expected_furthest = 0;
            for (const QPointF &at : expected.positions)
                expected_furthest = std::max(expected_furthest, at.x());
            QCOMPARE(*furthest, expected_furthest);
        }
        if (joins) {
            // Nothing is left behind of a row that was refused.
            QCOMPARE(indexes, QList<quint32>{7});
            QCOMPARE(positions, QList<QPointF>{QPointF(1, 2)});
            return;
        }
        // Appended after what was there.
        QCOMPARE(indexes.mid(1), expected.glyphs);
        // A failed QCOMPARE leaves the function, so the loop below cannot index past the end.
        QCOMPARE(positions.size(), expected.positions.size() + 1);
        for (qsizetype i = 0; i < expected.positions.size(); ++i) {
            QCOMPARE(positions[i + 1].x(), origin.x() + expected.positions[i].x());
            // The shaper's own y is not used: each glyph must stand exactly at the origin's
            // height.
            QCOMPARE(positions[i + 1].y(), origin.y());
        }
        // Drawn with the same font.
        QCOMPARE(glyphs->rawFont(), QRawFont::fromFont(font));
    }

    // Fonts whose rows the tables cannot place are refused, so their rows keep the shaper.
    void fonts_pairs_cannot_place_are_refused_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("placed");
        const QFont sans = font_of(u"DejaVu Sans"_s, 12);
        QTest::newRow("plain sans") << sans << true;
        // A copy of the accepted font with one attribute changed, so a refusal can only come from
        // that attribute.
        QFont underlined = sans;
        underlined.setUnderline(true);
        QTest::newRow("underlined: drawn by the shaped text") << underlined << false;
        QFont struck = sans;
        struck.setStrikeOut(true);
        QTest::newRow("struck out") << struck << false;
        QFont capitals = sans;
        capitals.setCapitalization(QFont::AllUppercase);
        QTest::newRow("capitals: other glyphs than the characters'") << capitals << false;
    }
    void fonts_pairs_cannot_place_are_refused()
    {
        QFETCH(QFont, font);
        QFETCH(bool, placed);
        QCOMPARE(bool(PlainGlyphs::of(font)), placed);
    }

    // One font is learnt once, whoever asks; another size is another font.
    void each_font_is_learnt_once()
    {
        const QFont sans = font_of(u"DejaVu Sans"_s, 12);
        const auto first = PlainGlyphs::of(sans);
        QVERIFY(first);
        // Asked with a newly built but equal font, so the match is by value. Holding the first
        // pointer throughout keeps its address from being reused.
        QCOMPARE(PlainGlyphs::of(font_of(u"DejaVu Sans"_s, 12)).get(), first.get());
        QVERIFY(PlainGlyphs::of(font_of(u"DejaVu Sans"_s, 14)).get() != first.get());
        QVERIFY(PlainGlyphs::of(spaced(sans, 1)).get() != first.get());
    }
};

// Creates the application object before the tests run, which Qt's font classes need.
QTEST_MAIN(TestPlainGlyphs)
#include "test_plain_glyphs.moc"

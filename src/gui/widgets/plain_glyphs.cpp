#include "gui/widgets/plain_glyphs.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

struct PlainGlyphs::Shaped
{
    QList<quint32> glyphs;
    QList<std::int32_t> x; // 1/64 px from the row's start
};

namespace {

// The shaper's glyphs for one unwrapped row with their positions, or nothing when a glyph comes
// from another font or stands off the baseline.
std::optional<PlainGlyphs::Shaped> shape_row(const QString &text, const QFont &font,
                                             const QRawFont &raw)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    PlainGlyphs::Shaped shaped;
    std::optional<qreal> baseline;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (run.rawFont() != raw)
            return std::nullopt;
        shaped.glyphs.append(run.glyphIndexes());
        for (const QPointF &at : run.positions()) {
            if (baseline && at.y() != *baseline)
                return std::nullopt;
            baseline = at.y();
            // Positions are whole 64ths of a pixel: this is exact.
            shaped.x.append(std::int32_t(qRound(at.x() * 64)));
        }
    }
    return shaped;
}

// Every ordered pair of printable ASCII characters once (a de Bruijn sequence).
QString every_pair(char16_t first, int count)
{
    QString text;
    text.reserve(count * count + 1);
    std::vector<int> a(3, 0);
    // The classic construction from Lyndon words of length dividing 2.
    auto visit = [&](auto &self, int t, int p) -> void {
        if (t > 2) {
            if (2 % p == 0)
                for (int i = 1; i <= p; ++i)
                    text.append(QChar(char16_t(first + a[i])));
            return;
        }
        a[t] = a[t - p];
        self(self, t + 1, p);
        for (int j = a[t - p] + 1; j < count; ++j) {
            a[t] = j;
            self(self, t + 1, t);
        }
    };
    visit(visit, 1, 1);
    text.append(text.front()); // the pair that wraps around
    return text;
}

// The widest advance or the furthest ink of a printable ASCII glyph to the right, whichever is
// more, with what a slanted glyph leans past its advance; the furthest ink to the left, a
// negative left bearing. Two pixels more each side for antialiasing and hinting.
PlainGlyphs::InkReach ink_reach_of(const QFont &font, const QRawFont &raw)
{
    const QFontMetricsF metrics(font);
    qreal right = metrics.maxWidth() - std::min<qreal>(0, metrics.minRightBearing());
    qreal left = 0;
    QString ascii;
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        ascii.append(QChar(c));
        left = std::max(left, -metrics.leftBearing(QChar(c)));
    }
    for (const quint32 glyph : raw.glyphIndexesForString(ascii)) {
        const QRectF ink = raw.boundingRect(glyph);
        right = std::max(right, ink.right());
        left = std::max(left, -ink.left());
    }
    return {int(std::ceil(left)) + 2, int(std::ceil(right)) + 2};
}

} // namespace

bool PlainGlyphs::learnFrom(const QString &text, const QFont &font)
{
    const std::optional<Shaped> shaped = shape_row(text, font, raw_);
    if (!shaped)
        return false;
    const QList<quint32> &glyphs = shaped->glyphs;
    auto glyph_of_char = [&](qsizetype c) { return glyph_[text[c].unicode() - FIRST]; };
    // The characters from `c` on and the glyphs from `g` on agree for a few places.
    auto agree = [&](qsizetype c, qsizetype g) {
        for (int k = 0; k < 3 && c + k < text.size(); ++k)
            if (g + k >= glyphs.size() || glyphs[g + k] != glyph_of_char(c + k))
                return false;
        return true;
    };
    // Which glyph stands for each character; -1 for the characters of a ligature.
    std::vector<qsizetype> glyph_at(std::size_t(text.size()), -1);
    qsizetype g = 0;
    for (qsizetype c = 0; c < text.size();) {
        if (g >= glyphs.size())
            return false;
        if (glyphs[g] == glyph_of_char(c)) {
            glyph_at[std::size_t(c)] = g++;
            ++c;
            continue;
        }
        // One glyph for the next two or three characters.
        qsizetype joined = 0;
        for (qsizetype k = 2; k <= 3 && joined == 0; ++k) {
            if (c + k > text.size())
                break;
            if (c + k == text.size() ? g + 1 == glyphs.size() : agree(c + k, g + 1))
                joined = k;
        }
        if (joined == 0)
            return false;
        for (qsizetype k = 0; k + 1 < joined; ++k)
            step(text[c + k].unicode(), text[c + k + 1].unicode()) = JOINED;
        c += joined;
        ++g;
    }
    if (g != glyphs.size())
        return false;
    for (qsizetype c = 0; c + 1 < text.size(); ++c) {
        const qsizetype from = glyph_at[std::size_t(c)];
        const qsizetype to = glyph_at[std::size_t(c + 1)];
        if (from < 0 || to < 0)
            continue;
        std::int32_t &known = step(text[c].unicode(), text[c + 1].unicode());
        const std::int32_t seen = shaped->x[to] - shaped->x[from];
        if (known == UNKNOWN)
            known = seen;
        else if (known != JOINED && known != seen)
            return false; // the step depends on more than the pair
    }
    return true;
}

bool PlainGlyphs::agreesWith(const QString &row, const QFont &font) const
{
    const std::optional<Shaped> shaped = shape_row(row, font, raw_);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    if (!shaped || !place(row, QPointF(0, 0), glyphs, positions) || glyphs != shaped->glyphs)
        return false;
    for (qsizetype i = 0; i < positions.size(); ++i)
        if (std::int32_t(qRound(positions[i].x() * 64)) != shaped->x[i])
            return false;
    return true;
}

std::shared_ptr<const PlainGlyphs> PlainGlyphs::learn(const QFont &font)
{
    // Decorations are drawn by the shaped text only.
    if (font.underline() || font.overline() || font.strikeOut())
        return nullptr;
    std::shared_ptr<PlainGlyphs> learnt(new PlainGlyphs);
    learnt->raw_ = QRawFont::fromFont(font);
    if (!learnt->raw_.isValid())
        return nullptr;
    QString ascii;
    for (char16_t c = FIRST; c < FIRST + COUNT; ++c)
        ascii.append(QChar(c));
    const QList<quint32> indexes = learnt->raw_.glyphIndexesForString(ascii);
    if (indexes.size() != COUNT)
        return nullptr;
    for (int i = 0; i < COUNT; ++i) {
        // A character missing from the font would be drawn from another one.
        if (indexes[i] == 0 || !learnt->raw_.supportsCharacter(ascii[i]))
            return nullptr;
        learnt->glyph_[std::size_t(i)] = indexes[i];
    }
    if (!learnt->learnFrom(every_pair(FIRST, COUNT), font))
        return nullptr;
    // Pairs met only next to a ligature, once more each between blanks.
    QString missed;
    for (char16_t a = FIRST; a < FIRST + COUNT; ++a)
        for (char16_t b = FIRST; b < FIRST + COUNT; ++b)
            if (learnt->step(a, b) == UNKNOWN) {
                missed.append(QChar(u' '));
                missed.append(QChar(a));
                missed.append(QChar(b));
            }
    if (!missed.isEmpty() && !learnt->learnFrom(missed + u' ', font))
        return nullptr;
    learnt->ink_reach_ = ink_reach_of(font, learnt->raw_);
    // Rows starting with every character, each over a mix of pairs in new company, must come
    // out exactly as the shaper places them; else the font does more than pairs can tell.
    std::uint32_t seed = 12345;
    for (char16_t first = FIRST; first < FIRST + COUNT; ++first) {
        QString row{QChar(first)};
        while (row.size() < 40) {
            seed = seed * 1103515245u + 12345u;
            char16_t next = char16_t(FIRST + (seed >> 16) % COUNT);
            for (int tries = 0; learnt->step(row.back().unicode(), next) <= JOINED; ++tries) {
                if (tries == COUNT)
                    return nullptr;
                next = char16_t(next + 1 == FIRST + COUNT ? FIRST : next + 1);
            }
            row.append(QChar(next));
        }
        if (!learnt->agreesWith(row, font))
            return nullptr;
    }
    return learnt;
}

namespace {

// Learning lays out some 10,000 characters: once per font for the whole program.
struct Known
{
    QString key;
    QRawFont raw;
    std::shared_ptr<const PlainGlyphs> glyphs;
};

std::vector<Known> &known_fonts()
{
    static std::vector<Known> known;
    return known;
}

// The raw fonts hold the font engines: they go with the application, not after it, at exit.
void forget_known_fonts()
{
    known_fonts().clear();
}

} // namespace

std::shared_ptr<const PlainGlyphs> PlainGlyphs::of(const QFont &font)
{
    std::vector<Known> &known = known_fonts();
    const QString key = font.key();
    const QRawFont raw = QRawFont::fromFont(font);
    for (const Known &k : known)
        if (k.key == key && k.raw == raw)
            return k.glyphs;
    if (known.empty())
        qAddPostRoutine(forget_known_fonts);
    known.push_back({key, raw, learn(font)});
    return known.back().glyphs;
}

bool PlainGlyphs::place(QStringView text, QPointF origin, QList<quint32> &glyphs,
                        QList<QPointF> &positions) const
{
    if (text.isEmpty())
        return true;
    const qsizetype start = glyphs.size();
    glyphs.resize(start + text.size());
    positions.resize(start + text.size());
    char16_t previous = text[0].unicode();
    glyphs[start] = glyph_[previous - FIRST];
    positions[start] = origin;
    std::int64_t x = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const std::int32_t s = step(previous, c);
        if (s <= JOINED) {
            glyphs.resize(start);
            positions.resize(start);
            return false;
        }
        x += s;
        glyphs[start + i] = glyph_[c - FIRST];
        positions[start + i] = QPointF(origin.x() + double(x) / 64, origin.y());
        previous = c;
    }
    return true;
}

std::optional<qreal> PlainGlyphs::furthest(QStringView text) const
{
    std::int64_t x = 0;
    std::int64_t furthest = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const std::int32_t s = step(text[i - 1].unicode(), text[i].unicode());
        if (s <= JOINED)
            return std::nullopt;
        x += s;
        furthest = std::max(furthest, x);
    }
    return double(furthest) / 64;
}

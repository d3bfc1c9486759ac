#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFont;

// Only printable ASCII: the characters the tables place, and that shape the same drawn alone.
inline bool is_printable_ascii(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}
inline bool is_printable_ascii(QLatin1StringView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Places a row of printable ASCII where the text shaper would, without shaping it: the glyph of
// each character and the step from one character to the next (its advance with the pair's
// kerning) are learnt once per font from the shaper itself, then checked against it. At a steady
// rate every row on screen is new at each tick, and a table lookup per character costs far less
// than shaping every row.
class PlainGlyphs
{
public:
    // The tables of the font, shared by everything drawn in it; null when the font places ASCII
    // in a way that pairs cannot tell (contextual forms, a character from another font, a glyph
    // raised or lowered, decorations), so its rows keep going through the shaper.
    static std::shared_ptr<const PlainGlyphs> of(const QFont &font);

    const QRawFont &rawFont() const { return raw_; }

    // How far from the position a glyph is placed at its ink may reach, to the left and to the
    // right, in whole pixels: what a repaint of part of a row must cover for the glyphs that
    // changed. Too little leaves stale pixels behind; too much only repaints a few more.
    struct InkReach
    {
        int left = 0;
        int right = 0;
    };
    InkReach inkReach() const { return ink_reach_; }

    // Appends the glyphs of `text`, printable ASCII only, with its baseline starting at
    // `origin`. False, appending nothing, when two of its characters join into one glyph.
    bool place(QStringView text, QPointF origin, QList<quint32> &glyphs,
               QList<QPointF> &positions) const;

    // How far from the row's start the furthest glyph of `text` starts, as `place` would put
    // it, without placing every glyph; none when two of its characters join into one glyph.
    std::optional<qreal> furthest(QStringView text) const;

    // Learns the tables from the shaper; `of` keeps what it learnt.
    static std::shared_ptr<const PlainGlyphs> learn(const QFont &font);

    struct Shaped; // a row as the shaper placed it

private:
    static constexpr char16_t FIRST = 0x20;
    static constexpr int COUNT = 0x7f - 0x20;
    static constexpr std::int32_t UNKNOWN = INT32_MIN;
    static constexpr std::int32_t JOINED = INT32_MIN + 1; // the pair becomes a ligature

    bool learnFrom(const QString &text, const QFont &font);
    bool agreesWith(const QString &row, const QFont &font) const;
    std::int32_t &step(char16_t from, char16_t to)
    {
        return steps_[(from - FIRST) * COUNT + to - FIRST];
    }
    std::int32_t step(char16_t from, char16_t to) const
    {
        return steps_[(from - FIRST) * COUNT + to - FIRST];
    }

    QRawFont raw_;
    InkReach ink_reach_;
    std::array<quint32, COUNT> glyph_{};
    std::vector<std::int32_t> steps_ = std::vector<std::int32_t>(COUNT * COUNT, UNKNOWN); // 1/64 px
};

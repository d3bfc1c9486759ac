#include "gui/app/app_startup.h"
#include "gui/widgets/plain_glyphs.h"
#include "gui/widgets/status_line.h"
#include "support/app_fixture.h"
#include "support/repaint_probe.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <QTextLayout>

#include <optional>

namespace {

QString one_line(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// The label as the style alone draws it: the reference for every pixel of its text.
class StyleDrawnLabel : public ElidedLabel
{
public:
    using ElidedLabel::ElidedLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        QRect area = contentsRect();
        area.adjust(margin(), margin(), -margin(), -margin());
        const int flags =
            int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown_text(),
                              foregroundRole());
    }
};

// Whether the shaper draws some letters of `text` as one glyph in `font`.
bool joins_letters(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    return glyphs < text.size();
}

// As the main window tints its status line.
void set_status_role(QLabel &label, const QString &status)
{
    label.setProperty("role", QStringLiteral("inverse-dark"));
    label.setProperty("status", status);
    label.style()->unpolish(&label);
    label.style()->polish(&label);
}

// The main window's status bar in small: its dark strip with the label in a holder.
struct StatusStrip
{
    QFrame frame;
    ElidedLabel *label = new ElidedLabel(QString());

    StatusStrip(const QString &sheet, Qt::Alignment alignment)
    {
        frame.setProperty("role", QStringLiteral("dark"));
        auto *layout = new QHBoxLayout(&frame);
        layout->setContentsMargins(5, 2, 5, 2);
        label->setAlignment(alignment);
        label->setStyleSheet(sheet);
        layout->addWidget(new ElidedLabelHolder(label, &frame), 1);
        set_status_role(*label, QString());
        frame.resize(520, frame.sizeHint().height());
    }
};

// Lets posted updates and paints run.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The same text in the same tint, in a strip painted whole. It opens no window of its own:
// that would take the activation from the shown one, which then repaints whole.
QImage painted_whole(const StatusStrip &shown, const QString &sheet, Qt::Alignment alignment)
{
    StatusStrip fresh(sheet, alignment);
    fresh.frame.setAttribute(Qt::WA_DontShowOnScreen);
    fresh.frame.resize(shown.frame.size());
    fresh.label->set_text(shown.label->text());
    set_status_role(*fresh.label, shown.label->property("status").toString());
    fresh.frame.show();
    settle();
    return fresh.frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString common_prefix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return a.left(n);
}

} // namespace

class TestElidedLabel : public QObject
{
    Q_OBJECT
private slots:
    // Texts that fit are shown without being laid out; whatever the route, what is painted is
    // what cutting the text to the label's width gives.
    void shown_text_is_the_text_cut_to_width_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("slack"); // pixels beyond the text's own width; may be negative
        QTest::addColumn<int>("point_size");
        const QString status =
            QStringLiteral("Status: Receiving data... Last: 12.345 g | Records: 9");
        QTest::newRow("status, roomy") << status << 400 << 0;
        QTest::newRow("status, exact") << status << 0 << 0;
        QTest::newRow("status, a pixel short") << status << -1 << 0;
        QTest::newRow("status, much too long") << status << -150 << 0;
        QTest::newRow("widest letters, exact") << QString(40, QLatin1Char('W')) << 0 << 0;
        QTest::newRow("widest letters, short") << QString(40, QLatin1Char('W')) << -2 << 0;
        QTest::newRow("narrow letters, roomy") << QString(60, QLatin1Char('i')) << 30 << 0;
        QTest::newRow("line breaks") << QStringLiteral("first\nsecond\r\nthird") << 50 << 0;
        QTest::newRow("tab") << QStringLiteral("a\tb") << 0 << 0;
        QTest::newRow("degrees, exact") << QStringLiteral("Last: 21.5 \u00B0C") << 0 << 0;
        QTest::newRow("degrees, short") << QStringLiteral("Last: 21.5 \u00B0C") << -3 << 0;
        QTest::newRow("larger font, exact") << status << 0 << 23;
        QTest::newRow("larger font, short") << status << -1 << 23;
        QTest::newRow("empty") << QString() << 0 << 0;
    }
    void shown_text_is_the_text_cut_to_width()
    {
        QFETCH(QString, text);
        QFETCH(int, slack);
        QFETCH(int, point_size);
        ElidedLabel label(QStringLiteral("before"));
        if (point_size > 0) {
            QFont font = label.font();
            font.setPointSize(point_size);
            label.setFont(font);
        }
        // Cut once at another width first, so a stale cut would show.
        label.resize(40, label.sizeHint().height());
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        (void)label.shown_text();
        label.set_text(text);
        const QFontMetrics metrics = label.fontMetrics();
        const int around = label.width() - label.contentsRect().width();
        const int width = std::max(metrics.horizontalAdvance(one_line(text)) + slack, 0);
        label.resize(width + around, label.height());

        const QString expected = metrics.elidedText(one_line(text), Qt::ElideRight, width);
        QCOMPARE(label.shown_text(), expected);
        QCOMPARE(label.toolTip(), expected == one_line(text) ? QString() : text);
        QCOMPARE(label.text(), text);
    }

    // A text of printable ASCII is drawn from placed glyphs, without shaping it, exactly as the
    // style draws it: in every font, tint, height, width and alignment. Where the placing is not
    // known (letters joined, other characters, right to left), the style draws.
    void plain_text_paints_as_the_style_draws_it_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sheet"); // the label's own style sheet: its font
        QTest::addColumn<bool>("themed");
        // Drawn from placed glyphs: 1 must, 0 must not, -1 unless the font joins its letters.
        QTest::addColumn<int>("plain");
        struct Text
        {
            const char *name;
            QString text;
            int plain;
        };
        const Text texts[] = {
            {"status", QStringLiteral("Status: Receiving data... Last: 12.50 g | Records: 1234"),
             1},
            {"kerning", QStringLiteral("AVATAR To WAVE Ty. LT Yo"), 1},
            {"punctuation", QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"), 1},
            {"descenders", QStringLiteral("jpgqy Q_ (Wj) 0123456789"), 1},
            {"blanks around", QStringLiteral("  Status: Connected   "), 1},
            {"one letter", QStringLiteral("W"), 1},
            {"ligatures", QStringLiteral("office affluent flow"), -1},
            {"degrees", QStringLiteral("Last: 21.5 \u00B0C"), 0},
            {"tab", QStringLiteral("a\tb"), 0},
            {"blanks only", QStringLiteral("   "), 0},
            {"empty", QString(), 0},
        };
        struct Font
        {
            const char *name;
            QString sheet;
            bool themed = true; // else its own palette, a colour for each role
        };
        const Font fonts[] = {
            {"theme", QString()},
            {"serif bold 13px", QStringLiteral("font: bold 13px \"DejaVu Serif\";")},
            {"serif bold 16px", QStringLiteral("font: bold 16px \"DejaVu Serif\";")},
            {"serif bold 21px", QStringLiteral("font: bold 21px \"DejaVu Serif\";")},
            // Centred, its line's top falls on half a 64th of a pixel, and its baseline next
            // to half a pixel: the 64th it is cut to decides the row its glyphs are drawn at.
            {"serif bold 27px", QStringLiteral("font: bold 27px \"DejaVu Serif\";")},
            {"serif bold italic 17px", QStringLiteral("font: bold italic 17px \"DejaVu Serif\";")},
            {"sans 15px letter spaced",
             QStringLiteral("font: 15px \"DejaVu Sans\"; letter-spacing: 1.5px;")},
            {"no theme", QString(), false},
        };
        for (const Font &font : fonts)
            for (const Text &t : texts)
                QTest::addRow("%s, %s", font.name, t.name)
                    << t.text << font.sheet << font.themed << t.plain;
    }
    void plain_text_paints_as_the_style_draws_it()
    {
        QFETCH(QString, text);
        QFETCH(QString, sheet);
        QFETCH(bool, themed);
        QFETCH(int, plain);
        if (themed)
            QCOMPARE(apply_theme(*qApp), std::nullopt);
        else
            QApplication::setStyle(QStringLiteral("Fusion"));
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        // The status bar's dark strip, with the label above its reference.
        QFrame bar;
        bar.setProperty("role", QStringLiteral("dark"));
        bar.resize(1400, 200);
        ElidedLabel label(text, &bar);
        StyleDrawnLabel reference(text, &bar);
        // Without the theme, every role its own colour: only the foreground role's may show.
        QPalette palette = label.palette();
        palette.setColor(QPalette::WindowText, QColor(0x1a, 0x68, 0xd1));
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8a, 0x6d, 0x3b));
        palette.setColor(QPalette::Text, QColor(0xc0, 0x20, 0x20));
        palette.setColor(QPalette::ButtonText, QColor(0x20, 0x90, 0x40));
        for (QLabel *l : {static_cast<QLabel *>(&label), static_cast<QLabel *>(&reference)}) {
            l->setStyleSheet(sheet);
            if (!themed)
                l->setPalette(palette);
            set_status_role(*l, QString());
        }
        reference.move(0, 100);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        if (sheet.contains(QLatin1String("letter-spacing")))
            QVERIFY(label.font().letterSpacing() != 0);
        if (sheet.contains(QLatin1String("Serif")))
            QCOMPARE(label.font().family(), QStringLiteral("DejaVu Serif"));
        const bool has_tables = PlainGlyphs::of(label.font()) != nullptr;
        const bool joined = joins_letters(text, label.font());
        const bool never_plain = plain == 0 || (plain == -1 && joined);

        const QFontMetrics metrics = label.fontMetrics();
        const int text_width = metrics.horizontalAdvance(text);
        const int text_height = label.sizeHint().height();
        struct Placing
        {
            const char *name;
            Qt::Alignment alignment;
            Qt::LayoutDirection direction;
        };
        const Placing placings[] = {
            {"left, centred", Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight}, // the status line
            {"left, top", Qt::AlignLeft | Qt::AlignTop, Qt::LeftToRight},
            {"left, bottom", Qt::AlignLeft | Qt::AlignBottom, Qt::LeftToRight},
            {"absolute left", Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
             Qt::LeftToRight},
            {"centre", Qt::AlignHCenter | Qt::AlignVCenter, Qt::LeftToRight},
            {"right", Qt::AlignRight | Qt::AlignVCenter, Qt::LeftToRight},
            {"leading, right to left", Qt::AlignLeading | Qt::AlignVCenter, Qt::RightToLeft},
        };
        const QString roles[] = {QString(), QStringLiteral("success"), QStringLiteral("danger"),
                                 QStringLiteral("warning")};
        int turn = 0;
        for (const Placing &placing : placings) {
            for (const int extra_height : {-4, -1, 0, 1, 2, 5}) {
                // Roomy; then just wide enough, where the overhang of the last letter may pass
                // the edge and only the reach of the laid out text tells whether it is clipped.
                for (const int extra_width : {60, 0, 1, 2, 3}) {
                    const QString &role = roles[turn % 4];
                    const bool enabled = turn % 5 != 4;
                    ++turn;
                    for (ElidedLabel *l : {&label, static_cast<ElidedLabel *>(&reference)}) {
                        l->setAlignment(placing.alignment);
                        l->setLayoutDirection(placing.direction);
                        l->setEnabled(enabled);
                        set_status_role(*l, role);
                        const int around = l->width() - l->contentsRect().width();
                        l->resize(text_width + around + extra_width, text_height + extra_height);
                    }
                    const QString where =
                        QStringLiteral("%1, height %2, width %3, role '%4'%5")
                            .arg(QLatin1String(placing.name))
                            .arg(extra_height)
                            .arg(extra_width)
                            .arg(role, enabled ? QString() : QStringLiteral(", disabled"));
                    const QImage drawn = label.grab().toImage();
                    const QImage expected = reference.grab().toImage();
                    QVERIFY2(drawn == expected, qPrintable(where));
                    QCOMPARE(label.shown_text(), reference.shown_text());
                    if (never_plain)
                        QVERIFY2(!label.painted_plain(), qPrintable(where));
                    // The status line's own placing, with room to spare.
                    if (!never_plain && has_tables && enabled && extra_width == 60 &&
                        placing.direction == Qt::LeftToRight && (placing.alignment & Qt::AlignLeft))
                        QVERIFY2(label.painted_plain(), qPrintable(where));
                }
            }
        }
    }

    // The main window's own status line, in each tint it takes: drawn from placed glyphs while
    // its text is plain ASCII, and in every pixel as the style draws it.
    void status_line_draws_as_the_style_does_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("plain");
        const QString receiving = QStringLiteral("Receiving data... Last: 12.50 g");
        QTest::newRow("dark") << receiving << QStringLiteral("dark") << true;
        QTest::newRow("success") << receiving << QStringLiteral("success") << true;
        QTest::newRow("danger") << QStringLiteral("Port COM3 is busy") << QStringLiteral("danger")
                                << true;
        QTest::newRow("warning") << QStringLiteral("Reconnecting to COM3 (2/5)")
                                 << QStringLiteral("warning") << true;
        QTest::newRow("degrees") << QStringLiteral("Receiving data... Last: 21.5 \u00B0C")
                                 << QStringLiteral("success") << false;
    }
    void status_line_draws_as_the_style_does()
    {
        QFETCH(QString, message);
        QFETCH(QString, style);
        QFETCH(bool, plain);
        QCOMPARE(apply_theme(*qApp), std::nullopt);
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        AppFixture f;
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        f->update_status(message, style);
        ElidedLabel &label = *f->ui().status_label;
        QCOMPARE(label.property("status").toString(), style);

        const QImage drawn = label.grab().toImage();
        QCOMPARE(label.painted_plain(), plain);
        // The style's drawing on its own, from nothing: the label draws no background.
        QImage expected(drawn.size(), drawn.format());
        expected.setDevicePixelRatio(drawn.devicePixelRatio());
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setFont(label.font());
            QRect area = label.contentsRect();
            area.adjust(label.margin(), label.margin(), -label.margin(), -label.margin());
            const int flags =
                int(QStyle::visualAlignment(label.layoutDirection(), label.alignment())) |
                Qt::TextSingleLine;
            label.style()->drawItemText(&painter, area, flags, label.palette(), label.isEnabled(),
                                        label.shown_text(), label.foregroundRole());
        }
        QCOMPARE(label.shown_text(),
                 QStringLiteral("Status: ") + message + QStringLiteral(" | Records: 0"));
        QVERIFY(drawn == expected);
    }

    // After every change of text, what the window shows of the status line is what the same
    // text in the same tint looks like painted whole: a change that repaints only the glyphs
    // that differ leaves nothing stale behind, in any font or alignment. A step "@role|text"
    // changes the tint with the text, as the main window does.
    void the_window_shows_what_a_whole_repaint_would_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<Qt::Alignment>("alignment");
        const QString receiving = QStringLiteral("Status: Receiving data... Last: ");
        const QString cut(300, QLatin1Char('W'));
        const struct
        {
            const char *name;
            QStringList steps;
        } sequences[] = {
            {"digits at the end",
             {receiving + QStringLiteral("12.50 g"), receiving + QStringLiteral("12.53 g"),
              receiving + QStringLiteral("12.58 g"), receiving + QStringLiteral("12.58 kg"),
              receiving + QStringLiteral("7.1 lb")}},
            {"shorter after longer",
             {receiving + QStringLiteral("1234.567 kg | Records: 100000"),
              receiving + QStringLiteral("1 g"), QStringLiteral("Status: Idle")}},
            {"longer after shorter",
             {QStringLiteral("Status: Idle"), QStringLiteral("Status: Idle and waiting"),
              QStringLiteral("Status: Idle and waiting for the scale to settle, Last: 0.000 g")}},
            {"change in the middle",
             {QStringLiteral("Status: Connected | Records: 12"),
              QStringLiteral("Status: Receiving | Records: 12"),
              QStringLiteral("Status: Reconnect | Records: 12")}},
            {"kerning around the change",
             {QStringLiteral("Last: AVA To. 1"), QStringLiteral("Last: AWA To. 1"),
              QStringLiteral("Last: AWA Tu. 1"), QStringLiteral("Last: AWA T. 1"),
              QStringLiteral("LAVA"), QStringLiteral("LTVA"), QStringLiteral("Yo"),
              QStringLiteral("Y.")}},
            {"non-ASCII and back",
             {QStringLiteral("Last: 21.5 g"), QStringLiteral("Last: 21.5 \u00B0C"),
              QStringLiteral("Last: 21.6 \u00B0C"), QStringLiteral("Last: 21.6 g"),
              QStringLiteral("Last: 21.7 g")}},
            {"tint with the text",
             {receiving + QStringLiteral("12.50 g"),
              QStringLiteral("@success|") + receiving + QStringLiteral("12.51 g"),
              QStringLiteral("@danger|Status: Lost | Records: 3"),
              QStringLiteral("@|") + receiving + QStringLiteral("12.52 g"),
              receiving + QStringLiteral("12.53 g")}},
            {"cut short, blank, empty",
             {QStringLiteral("Status: A"), cut, QStringLiteral("Status: B"), QStringLiteral("   "),
              QStringLiteral("Status: C"), QString(), QStringLiteral("Status: D")}},
        };
        const struct
        {
            const char *name;
            QString sheet;
            Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        } looks[] = {
            {"theme", QString()},
            {"serif 13px", QStringLiteral("font: 13px \"DejaVu Serif\";")},
            {"sans 15px letter spaced",
             QStringLiteral("font: 15px \"DejaVu Sans\"; letter-spacing: 1.5px;")},
            {"serif italic 17px", QStringLiteral("font: italic 17px \"DejaVu Serif\";")},
            {"serif 13px centred", QStringLiteral("font: 13px \"DejaVu Serif\";"),
             Qt::AlignHCenter | Qt::AlignVCenter},
            {"theme, right", QString(), Qt::AlignRight | Qt::AlignVCenter},
        };
        for (const auto &look : looks)
            for (const auto &sequence : sequences)
                QTest::addRow("%s, %s", look.name, sequence.name)
                    << sequence.steps << look.sheet << look.alignment;
    }
    void the_window_shows_what_a_whole_repaint_would()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, sheet);
        QFETCH(Qt::Alignment, alignment);
        QCOMPARE(apply_theme(*qApp), std::nullopt);
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        StatusStrip shown(sheet, alignment);
        shown.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.frame));
        if (sheet.contains(QLatin1String("Serif")))
            QCOMPARE(shown.label->font().family(), QStringLiteral("DejaVu Serif"));
        if (sheet.contains(QLatin1String("letter-spacing")))
            QVERIFY(shown.label->font().letterSpacing() != 0);
        settle();
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QString text = steps[i];
            std::optional<QString> role;
            if (text.startsWith(QLatin1Char('@'))) {
                const qsizetype bar = text.indexOf(QLatin1Char('|'));
                role = text.mid(1, bar - 1);
                text = text.mid(bar + 1);
            }
            shown.label->set_text(text);
            if (role)
                set_status_role(*shown.label, *role);
            settle();
            const QString difference = first_difference(backing_store(shown.frame),
                                                        painted_whole(shown, sheet, alignment));
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("after step %1 (%2): %3")
                                                          .arg(i + 1)
                                                          .arg(text.left(40), difference)));
        }
    }

    // In the main window, a reading's new digits at the end of the status line repaint the
    // label, and the bar beneath it, only from where the text changed; a change of tint or a
    // text the style draws repaints all of it.
    void a_tail_change_repaints_only_the_tail_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("tint"); // the tint of the second text; the first's is success
        QTest::addColumn<bool>("partial");
        const QString receiving = QStringLiteral("Receiving data... Last: ");
        QTest::newRow("new digits")
            << receiving + QStringLiteral("12.50 g") << receiving + QStringLiteral("12.53 g")
            << QStringLiteral("success") << true;
        QTest::newRow("longer reading")
            << receiving + QStringLiteral("9.5 g") << receiving + QStringLiteral("1234.567 kg")
            << QStringLiteral("success") << true;
        QTest::newRow("tint changes")
            << receiving + QStringLiteral("12.50 g") << receiving + QStringLiteral("12.53 g")
            << QStringLiteral("danger") << false;
        QTest::newRow("degrees") << receiving + QStringLiteral("21.5 \u00B0C")
                                 << receiving + QStringLiteral("21.6 \u00B0C")
                                 << QStringLiteral("success") << false;
    }
    void a_tail_change_repaints_only_the_tail()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, tint);
        QFETCH(bool, partial);
        QCOMPARE(apply_theme(*qApp), std::nullopt);
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        AppFixture f;
        f.root()->resize(1000, 700);
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        f->update_status(before, QStringLiteral("success"));
        settle();
        ElidedLabel &label = *f->ui().status_label;
        const QString text_before = label.text();
        QWidget *bar = label.parentWidget()->parentWidget();
        PaintedArea painted(&label);
        PaintedArea beneath(bar);
        f->update_status(after, tint);
        settle();

        const QRect whole = label.rect();
        if (!partial) {
            QVERIFY((QRegion(label.contentsRect()) - painted.region).isEmpty());
            return;
        }
        QVERIFY(label.painted_plain());
        // From the first character that differs to the end of the longer text, at least...
        const QFontMetrics metrics = label.fontMetrics();
        const int x = label.contentsRect().x();
        const int changed_from =
            x + metrics.horizontalAdvance(common_prefix(text_before, label.text()));
        const int text_end = x + std::max(metrics.horizontalAdvance(text_before),
                                          metrics.horizontalAdvance(label.text()));
        QVERIFY2(!painted.region.isEmpty(), "the new digits were not repainted");
        QVERIFY((QRegion(changed_from, 0, std::max(text_end - changed_from, 1), whole.height()) -
                 painted.region)
                    .isEmpty());
        // ... and nothing of the text before it but a glyph's reach, nor far past its end.
        const int reach = metrics.maxWidth() + 4;
        QVERIFY2(changed_from - reach > x + 100, "much of the text must stay as it was");
        const QRegion outside =
            QRegion(whole) -
            QRect(changed_from - reach, 0, text_end - changed_from + 2 * reach, whole.height());
        QVERIFY2((painted.region & outside).isEmpty(),
                 qPrintable(QStringLiteral("repainted %1 of %2 px")
                                .arg(area_of(painted.region))
                                .arg(qint64(whole.width()) * whole.height())));
        // The bar beneath repaints no more than the label asked for.
        const QPoint at = label.mapTo(bar, QPoint(0, 0));
        QVERIFY((beneath.region - painted.region.translated(at)).isEmpty());
    }
};

QTEST_MAIN(TestElidedLabel)
#include "test_elided_label.moc"

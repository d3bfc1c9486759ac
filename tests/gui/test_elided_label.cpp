/*
 * Checks that the status line's shortcuts in measuring and painting never show in the result. One
 * test compares the shown text with Qt's own elision, one compares the label's pixels with the
 * style's drawing, and one compares the window's contents after each text change with a fresh
 * strip painted whole. The last two install the theme on the whole application and take it off
 * again through a scope guard. Events have to be settled before pixels are read, or a pending
 * paint would be missed.
 */
#include "gui/app/app_startup.h"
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

#include <optional>

namespace {

// Gives the text as the label lays it out on one line. Each break character becomes a space of its
// own, so "\r\n" turns into two spaces and the length stays the same.
QString one_line(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// As the main window tints its status line.
void set_status_role(QLabel &label, const QString &status)
{
    // Style sheet rules can select on these properties, but Qt does not apply the rules again when
    // a property changes. Unpolishing and polishing the label makes the new tint take effect.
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
        // The label's own sheet comes on top of the application's theme. An empty one leaves the
        // theme's look.
        label->setStyleSheet(sheet);
        layout->addWidget(new ElidedLabelHolder(label, &frame), 1);
        set_status_role(*label, QString());
        // The fixed width of 520 makes the very long step text get cut, while the height follows
        // the font that the sheet sets.
        frame.resize(520, frame.sizeHint().height());
    }
};

// Lets posted updates and paints run.
void settle()
{
    // Handling one event can post another, as a layout request leads to a paint, so a single pass
    // might stop short of the painting.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The same text in the same tint, in a strip painted whole. It opens no window of its own:
// that would take the activation from the shown one, which then repaints whole.
QImage painted_whole(const StatusStrip &shown, const QString &sheet, Qt::Alignment alignment)
{
    StatusStrip fresh(sheet, alignment);
    // The strip is polished, laid out and painted as if shown, but no window appears on screen.
    fresh.frame.setAttribute(Qt::WA_DontShowOnScreen);
    // The same size gives the same room for the text, so both strips cut it at the same place.
    fresh.frame.resize(shown.frame.size());
    fresh.label->set_text(shown.label->text());
    set_status_role(*fresh.label, shown.label->property("status").toString());
    fresh.frame.show();
    settle();
    // Converted to a fixed format so that the comparison rests on colours and not on the format
    // that the grab happens to return.
    return fresh.frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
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
        // 0 keeps the label's font. Other sizes check that the width is measured with the font
        // actually set.
        QTest::addColumn<int>("point_size");
        const QString status =
            QStringLiteral("Status: Receiving data... Last: 12.345 g | Records: 9");
        QTest::newRow("status, roomy") << status << 400 << 0;
        QTest::newRow("status, exact") << status << 0 << 0;
        // One pixel less than the text needs is the closest case in which it must be cut; the row
        // before has exactly enough room.
        QTest::newRow("status, a pixel short") << status << -1 << 0;
        QTest::newRow("status, much too long") << status << -150 << 0;
        QTest::newRow("widest letters, exact") << QString(40, QLatin1Char('W')) << 0 << 0;
        QTest::newRow("widest letters, short") << QString(40, QLatin1Char('W')) << -2 << 0;
        QTest::newRow("narrow letters, roomy") << QString(60, QLatin1Char('i')) << 30 << 0;
        // Must fit as a single line; a measurement that stopped at the first break would come out
        // too narrow.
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
        // The text is replaced while the label is still 40 pixels wide and the width changes
        // afterwards, so the result has to follow both changes.
        label.set_text(text);
        const QFontMetrics metrics = label.fontMetrics();
        // The pixels that frame and margins take from the label's width. They are added back on
        // resizing so that the contents get exactly the wanted width.
        const int around = label.width() - label.contentsRect().width();
        // With a text 300 pixels wide and a slack of -150, the contents get 150 pixels. The lower
        // bound keeps a short text with a negative slack from giving a negative width.
        const int width = std::max(metrics.horizontalAdvance(one_line(text)) + slack, 0);
        label.resize(width + around, label.height());

        const QString expected = metrics.elidedText(one_line(text), Qt::ElideRight, width);
        QCOMPARE(label.shown_text(), expected);
        // The tooltip is there only when something was cut. It then carries the original text with
        // its line breaks, not the one-line form.
        QCOMPARE(label.toolTip(), expected == one_line(text) ? QString() : text);
        QCOMPARE(label.text(), text);
    }

    // The main window's own status line, in each tint it takes: in every pixel as the style
    // draws it.
    void status_line_draws_as_the_style_does_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("style");
        const QString receiving = QStringLiteral("Receiving data... Last: 12.50 g");
        QTest::newRow("dark") << receiving << QStringLiteral("dark");
        QTest::newRow("success") << receiving << QStringLiteral("success");
        QTest::newRow("danger") << QStringLiteral("Port COM3 is busy") << QStringLiteral("danger");
        QTest::newRow("warning") << QStringLiteral("Reconnecting to COM3 (2/5)")
                                 << QStringLiteral("warning");
        QTest::newRow("degrees") << QStringLiteral("Receiving data... Last: 21.5 \u00B0C")
                                 << QStringLiteral("success");
    }
    void status_line_draws_as_the_style_does()
    {
        QFETCH(QString, message);
        QFETCH(QString, style);
        // apply_theme() gives back an optional that is empty on success, so a theme that fails to
        // load ends the test here.
        QCOMPARE(apply_theme(*qApp), std::nullopt);
        // The style sheet belongs to the application and would leak into later tests. The guard
        // also runs when a failed check returns early, and after the fixture below it is
        // destroyed.
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        AppFixture f;
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        f->update_status(message, style);
        ElidedLabel &label = *f->ui().status_label;
        QCOMPARE(label.property("status").toString(), style);

        const QImage drawn = label.grab().toImage();
        // The style's drawing on its own, from nothing: the label draws no background.
        QImage expected(drawn.size(), drawn.format());
        // Must be set before painting starts, so that logical coordinates cover the same pixels as
        // in the grabbed picture on a scaled display.
        expected.setDevicePixelRatio(drawn.devicePixelRatio());
        // A new QImage has undefined contents, so without this the comparison could fail at
        // random.
        expected.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&expected);
            // A painter on an image starts with a default font and not the label's, so it has to
            // be set.
            painter.setFont(label.font());
            // The text area as QLabel reckons it: the contents rectangle less the label's margin
            // on all four sides.
            QRect area = label.contentsRect();
            area.adjust(label.margin(), label.margin(), -label.margin(), -label.margin());
            // visualAlignment() resolves left and right for the layout direction, so that the text
            // would be mirrored in a right-to-left layout.
            const int flags =
                int(QStyle::visualAlignment(label.layoutDirection(), label.alignment())) |
                Qt::TextSingleLine;
            label.style()->drawItemText(&painter, area, flags, label.palette(), label.isEnabled(),
                                        label.shown_text(), label.foregroundRole());
        }
        // The text has to be shown in full, or the pixel comparison would only cover a cut version
        // of it.
        QCOMPARE(label.shown_text(),
                 QStringLiteral("Status: ") + message + QStringLiteral(" | Records: 0"));
        QVERIFY(drawn == expected);
    }

    // After every change of text, what the window shows of the status line is what the same
    // text in the same tint looks like painted whole: a change leaves nothing stale behind, in
    // any font or alignment. A step "@role|text"
    // changes the tint with the text, as the main window does.
    void the_window_shows_what_a_whole_repaint_would_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<Qt::Alignment>("alignment");
        const QString receiving = QStringLiteral("Status: Receiving data... Last: ");
        // 300 wide letters are far more than the 520-pixel strip can hold, so this step goes
        // through the cut form and back.
        const QString cut(300, QLatin1Char('W'));
        // Each step is painted over the one before it, so the order within a sequence is part of
        // the case. The kerning steps swap single letters, such as "AVA" to "AWA", because that
        // can also shift the letters next to them.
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
            // Used by the entries that leave the alignment out. Centred and right-aligned text
            // moves as a whole when its width changes, unlike text that starts at the left.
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
        // Pairs every look with every sequence: 6 looks times 8 sequences make 48 rows, named like
        // "theme, digits at the end".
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
        // Makes sure that the label's sheet took effect; otherwise the row would just repeat the
        // theme's font.
        if (sheet.contains(QLatin1String("Serif")))
            QCOMPARE(shown.label->font().family(), QStringLiteral("DejaVu Serif"));
        if (sheet.contains(QLatin1String("letter-spacing")))
            QVERIFY(shown.label->font().letterSpacing() != 0);
        // Finishes the first paints, so that what follows comes from the text changes alone.
        settle();
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QString text = steps[i];
            // Tells "no role given", which keeps the present tint, from an empty role, which
            // clears it.
            std::optional<QString> role;
            if (text.startsWith(QLatin1Char('@'))) {
                // Only the first bar separates, so the bars within a status text are kept. For
                // "@success|Status" it is at 8, which gives the 7 letters "success" and the text
                // from 9 on. For "@|" it is at 1, which gives an empty role.
                const qsizetype bar = text.indexOf(QLatin1Char('|'));
                role = text.mid(1, bar - 1);
                text = text.mid(bar + 1);
            }
            shown.label->set_text(text);
            // Text and tint change before any event runs, so the same round of painting has to
            // take in both.
            if (role)
                set_status_role(*shown.label, *role);
            settle();
            // Compares what the window really holds after its own updates with a strip newly built
            // for this step. An empty result means that no difference was found.
            const QString difference = first_difference(backing_store(shown.frame),
                                                        painted_whole(shown, sheet, alignment));
            // The step is counted from 1. Text and difference are filled in by one call, so a
            // percent sign in the text would not be taken for a placeholder.
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("after step %1 (%2): %3")
                                                          .arg(i + 1)
                                                          .arg(text.left(40), difference)));
        }
    }
};

QTEST_MAIN(TestElidedLabel)
#include "test_elided_label.moc"

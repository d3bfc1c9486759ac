/*
 * Reads the theme's style sheet from the compiled-in resources and checks that its colours stand
 * out enough from what they are drawn on. A small parser turns the sheet into a map from selector
 * list to properties, and a hand-written table names the rules that supply each foreground and
 * background. One test computes the contrast ratio for each pair in the table; the other goes
 * through the sheet and demands that its text colours appear in that table. Both depend on
 * selector lists spelled exactly as in the sheet.
 */
#include <QColor>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

// The theme is compiled into the application library; its resources are registered by hand.
inline void init_theme_resource()
{
    // The macro declares a function and may not be used inside a namespace, hence this wrapper at
    // global scope.
    Q_INIT_RESOURCE(resources);
}

namespace {

using Rules = QMap<QString, QMap<QString, QString>>; // selector list -> property -> value

// Handles flat rules only, without nested braces. "QMenu { color: #102030; }" becomes
// rules["QMenu"]["color"] = "#102030". A selector list that occurs twice is merged into one entry,
// where the later value of a property wins.
Rules parse_theme(QString text)
{
    // Comments go first, since a brace, colon or semicolon inside one would upset the matching
    // below. The match is the shortest possible, so it ends at the first closing mark, and it may
    // span lines.
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                   QRegularExpression::DotMatchesEverythingOption));
    Rules rules;
    static const QRegularExpression RULE(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    for (const auto &m : RULE.globalMatch(text)) {
        // simplified() turns line breaks within a selector list into single spaces. The list is
        // kept whole as one key, so a lookup for "QDialog" does not find "QMainWindow, QDialog".
        QMap<QString, QString> &declarations = rules[m.captured(1).simplified()];
        for (const QString &declaration : m.captured(2).split(QLatin1Char(';'))) {
            // Splitting at the first colon keeps later colons in the value. The blank piece after
            // the last semicolon has no colon, gives -1 and is skipped.
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon > 0)
                declarations[declaration.left(colon).trimmed()] =
                    declaration.mid(colon + 1).trimmed();
        }
    }
    return rules;
}

// The colour a rule gives a property, also through the shorthand ("border", "outline").
QColor colour_of(const Rules &rules, const QString &selector, const QString &property)
{
    // Only the named rule is searched; nothing is inherited from other selectors, so the caller
    // must name the rule that really sets the colour.
    const auto rule = rules.find(selector);
    if (rule == rules.end())
        return {};
    // Exactly six hex digits: a short form, a colour name or a value with alpha does not match and
    // leads to an invalid colour.
    static const QRegularExpression HEX(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    // The full name is tried first, then the part before the first hyphen: "border-color" falls
    // back to "border", where "1px solid #808080" yields #808080.
    for (const QString &name : {property, property.section(QLatin1Char('-'), 0, 0)}) {
        const QRegularExpressionMatch m = HEX.match(rule->value(name));
        if (m.hasMatch())
            return QColor(m.captured());
    }
    return {};
}

// Relative luminance, from 0 for black to 1 for white. Channels are made linear before they are
// weighted, so 0.5 counts as about 0.214; the three weights add up to 1.
double luminance(const QColor &c)
{
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Results run from
// 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// If the resource cannot be opened the map is empty, and both tests then fail on their validity
// and size checks.
Rules theme()
{
    init_theme_resource();
    QFile file(QStringLiteral(":/theme.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse_theme(QString::fromUtf8(file.readAll()));
}

// These must match the selector lists in the sheet; regrouping the selectors there means changing
// them here as well.
const QString WINDOW = QStringLiteral("QMainWindow, QDialog");
const QString TEXT = QStringLiteral("QWidget");
const QString BUTTON = QStringLiteral("QPushButton");

QString role(const char *r)
{
    return QStringLiteral("QPushButton[role=\"%1\"]").arg(QLatin1String(r));
}

// Normal text needs 4.5:1 against what it is drawn on; borders that show where a control is
// and focus marks need 3:1. Disabled controls are exempt.
struct Pair
{
    QString name;
    // The two sides are looked up separately, because a text and the surface behind it often get
    // their colours from different rules.
    QString fore, fore_property;
    QString back, back_property;
    double minimum;
};

std::vector<Pair> pairs()
{
    std::vector<Pair> p;
    auto add = [&p](const QString &name, const QString &fore, const char *fore_property,
                    const QString &back, const char *back_property, double minimum) {
        p.push_back({name, fore, QString::fromLatin1(fore_property), back,
                     QString::fromLatin1(back_property), minimum});
    };
    add("window text", TEXT, "color", WINDOW, "background", 4.5);
    add("group title", "QGroupBox::title", "color", WINDOW, "background", 4.5);
    add("button", BUTTON, "color", BUTTON, "background", 4.5);
    add("button focus mark", "QPushButton:focus", "outline-color", BUTTON, "background", 3.0);
    // The text colour is taken from the plain button rule and only the background from the role.
    for (const char *r : {"primary", "secondary", "success", "danger"}) {
        const QString name = QString::fromLatin1(r);
        add(name, BUTTON, "color", role(r), "background", 4.5);
        add(name + " focus mark", "QPushButton:focus", "outline-color", role(r), "background", 3.0);
    }
    for (const char *r : {"primary", "success", "danger"})
        add(QString::fromLatin1(r) + " hover", BUTTON, "color", role(r) + ":hover", "background",
            4.5);
    add("warning", role("warning"), "color", role("warning"), "background", 4.5);
    add("warning focus mark", role("warning") + ":focus", "outline-color", role("warning"),
        "background", 3.0);
    // At rest and when focused these buttons are measured against the window; the hover rule
    // brings a background of its own.
    for (const char *r : {"secondary-outline", "warning-outline"}) {
        const QString name = QString::fromLatin1(r);
        add(name, role(r), "color", WINDOW, "background", 4.5);
        add(name + " border", role(r), "border-color", WINDOW, "background", 3.0);
        add(name + " hover", role(r) + ":hover", "color", role(r) + ":hover", "background", 4.5);
        add(name + " focus mark", role(r) + ":focus", "outline-color", WINDOW, "background", 3.0);
    }
    add("box text", TEXT, "color", "QComboBox, QLineEdit", "background", 4.5);
    add("box border", "QComboBox, QLineEdit", "border-color", WINDOW, "background", 3.0);
    add("box focus mark", "QComboBox:focus, QLineEdit:focus", "border-color", WINDOW, "background",
        3.0);
    add("tab", TEXT, "color", "QTabBar::tab", "background", 4.5);
    add("selected tab", "QTabBar::tab:selected", "color", "QTabBar::tab:selected", "background",
        4.5);
    add("selected tab focus mark", "QTabBar::tab:selected:focus", "border-color",
        "QTabBar::tab:selected", "background", 3.0);
    add("data display", TEXT, "color", "LinePane#data_display", "background", 4.5);
    add("debug console", "LinePane#debug_console", "color", "LinePane#debug_console", "background",
        4.5);
    add("pane border", "LinePane#data_display", "border-color", WINDOW, "background", 3.0);
    // Both panes share this rule, so the key is the complete list.
    add("pane focus mark", "LinePane#data_display:focus, LinePane#debug_console:focus",
        "border-color", WINDOW, "background", 3.0);
    add("status line", "QLabel[role=\"inverse-dark\"]", "color", "QFrame[role=\"dark\"]",
        "background", 4.5);
    for (const char *status : {"success", "danger", "warning"})
        add(QStringLiteral("status line ") + QLatin1String(status),
            QStringLiteral("QLabel[role=\"inverse-dark\"][status=\"%1\"]")
                .arg(QLatin1String(status)),
            "color", "QFrame[role=\"dark\"]", "background", 4.5);
    add("primary label", "QLabel[role=\"primary\"]", "color", WINDOW, "background", 4.5);
    add("menu bar", TEXT, "color", "QMenuBar", "background", 4.5);
    add("menu", TEXT, "color", "QMenu", "background", 4.5);
    add("chosen menu item", "QMenu::item:selected", "color", "QMenu::item:selected", "background",
        4.5);
    return p;
}

} // namespace

class TestThemeContrast : public QObject
{
    Q_OBJECT
private slots:
    void colours_meet_the_contrast_minimum_data()
    {
        QTest::addColumn<QString>("fore");
        QTest::addColumn<QString>("fore_property");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("back_property");
        QTest::addColumn<double>("minimum");
        for (const Pair &p : pairs())
            QTest::newRow(qPrintable(p.name))
                << p.fore << p.fore_property << p.back << p.back_property << p.minimum;
    }
    void colours_meet_the_contrast_minimum()
    {
        QFETCH(QString, fore);
        QFETCH(QString, fore_property);
        QFETCH(QString, back);
        QFETCH(QString, back_property);
        QFETCH(double, minimum);
        const Rules rules = theme();
        const QColor f = colour_of(rules, fore, fore_property);
        const QColor b = colour_of(rules, back, back_property);
        // A rule or property that is not found stops the row here and is named in the message,
        // before any ratio is computed.
        QVERIFY2(f.isValid(), qPrintable(fore + QLatin1Char(' ') + fore_property));
        QVERIFY2(b.isValid(), qPrintable(back + QLatin1Char(' ') + back_property));
        const double ratio = contrast(f, b);
        // The ratio is compared unrounded but printed with two decimals: 4.497 fails against 4.5
        // although it shows as 4.50.
        QVERIFY2(
            ratio >= minimum,
            qPrintable(
                QStringLiteral("%1 on %2: %3:1").arg(f.name(), b.name()).arg(ratio, 0, 'f', 2)));
    }

    // A text colour added to the theme later is checked too: every rule that sets one (other
    // than for a disabled control) must be in the table.
    void every_text_colour_is_in_the_table()
    {
        const Rules rules = theme();
        // With an empty or badly parsed sheet the loop below would check nothing and pass.
        QVERIFY(rules.size() > 20);
        QSet<QString> covered;
        for (const Pair &p : pairs())
            if (p.fore_property == QLatin1String("color"))
                covered << p.fore;
        for (auto rule = rules.cbegin(); rule != rules.cend(); ++rule) {
            // Keys are compared whole, so "border-color" does not count as "color". One
            // ":disabled" anywhere in a selector list exempts the entire rule.
            if (rule->contains(QStringLiteral("color")) &&
                !rule.key().contains(QStringLiteral(":disabled")))
                QVERIFY2(covered.contains(rule.key()), qPrintable(rule.key()));
        }
    }
};

QTEST_GUILESS_MAIN(TestThemeContrast)
#include "test_theme_contrast.moc"

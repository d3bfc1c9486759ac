#include "app/widget_elided_label.h"

#include <QFont>
#include <QTest>

namespace {

QString one_line(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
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
};

QTEST_MAIN(TestElidedLabel)
#include "test_elided_label.moc"

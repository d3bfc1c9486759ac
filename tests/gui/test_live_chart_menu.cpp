#include "gui/chart/chart_window.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

QAction *live_chart_item(QMainWindow *root)
{
    for (QAction *menu : root->menuBar()->actions()) {
        if (!menu->menu())
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == u"Live Chart...")
                return action;
        }
    }
    return nullptr;
}

QString statistic(ChartWindow *window, const QString &name)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->accessibleName() == name)
            return label->text();
    }
    return QStringLiteral("<no %1>").arg(name);
}

} // namespace

// The chart is fed by the measurements the line handler records, lives for the whole run and
// empties with Clear Data; its window comes and goes without losing anything.
class TestLiveChartMenu : public QObject
{
    Q_OBJECT
private slots:
    void measurements_reach_the_chart_and_clear_empties_it()
    {
        AppFixture f;
        f->_parse_packet("12.50 g");
        f->_parse_packet("no number here");
        f->_parse_packet("13.25 g");
        f->_parse_packet("7 kg");

        QAction *item = live_chart_item(f.root());
        QVERIFY(item);
        item->trigger();
        auto *window = f.root()->findChild<ChartWindow *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Live Chart"));
        QVERIFY(window->isWindow());
        QVERIFY(!window->isModal());
        // What came before the window opened fills in.
        QTRY_COMPARE(f->chart_model().readings(), 3);
        QCOMPARE(f->chart_model().series_count(), 2);
        QTRY_COMPARE(statistic(window, QStringLiteral("Last")), QStringLiteral("7"));

        // A second choice brings the same window forward rather than opening another.
        item->trigger();
        QCOMPARE(f.root()->findChildren<ChartWindow *>().size(), 1);

        // Closing loses nothing, and what arrives while it is closed shows on reopening.
        window->close();
        QTRY_VERIFY(!f.root()->findChild<ChartWindow *>());
        f->_parse_packet("8 kg");
        f->_parse_packet("14.00 g");
        item->trigger();
        window = f.root()->findChild<ChartWindow *>();
        QVERIFY(window);
        QTRY_COMPARE(statistic(window, QStringLiteral("Last")), QStringLiteral("14.00"));
        QCOMPARE(statistic(window, QStringLiteral("Count")), QStringLiteral("3"));
        QCOMPARE(f->chart_model().readings(), 5);

        f->clear_data_and_display();
        QCOMPARE(f->chart_model().readings(), 0);
        QCOMPARE(f->chart_model().series_count(), 0);
        QTRY_COMPARE(statistic(window, QStringLiteral("Count")), QStringLiteral("0"));
        // After Clear Data the chart starts again from the emptied cache.
        f->_parse_packet("2 lb");
        QTRY_COMPARE(statistic(window, QStringLiteral("Last")), QStringLiteral("2"));
        QCOMPARE(f->chart_model().readings(), 1);
    }
};

QTEST_MAIN(TestLiveChartMenu)
#include "test_live_chart_menu.moc"

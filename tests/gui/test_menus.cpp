#include "support/app_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// The text as shown: the access-key marks are not part of it.
QString shown(const QAction *action)
{
    return action->text().remove(QLatin1Char('&'));
}

QMenu *menu_titled(QMainWindow *root, const QString &title)
{
    for (QAction *action : root->menuBar()->actions()) {
        if (action->menu() && shown(action) == title)
            return action->menu();
    }
    return nullptr;
}

QAction *item(QMainWindow *root, const QString &menu, const QString &text)
{
    QMenu *m = menu_titled(root, menu);
    if (!m)
        return nullptr;
    for (QAction *action : m->actions()) {
        if (shown(action) == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT
private slots:
    void structure()
    {
        AppFixture f;
        QStringList menus;
        for (QAction *action : f.root()->menuBar()->actions())
            menus << shown(action);
        // The program's own menus come first; Help and About stay last, as they were.
        QCOMPARE(menus, (QStringList{QStringLiteral("File"), QStringLiteral("View"),
                                     QStringLiteral("Options"), QStringLiteral("Help"),
                                     QStringLiteral("About")}));

        const std::pair<QString, QStringList> expected[] = {
            {QStringLiteral("Options"),
             {QStringLiteral("Reconnect Automatically"), QStringLiteral("Publishing...")}},
            {QStringLiteral("Help"),
             {QStringLiteral("Instructions"), QStringLiteral("Contact Information")}},
            {QStringLiteral("About"), {QStringLiteral("Version"), QStringLiteral("Ardvane")}},
            {QStringLiteral("View"), {QStringLiteral("Live Chart...")}},
            {QStringLiteral("File"), {QStringLiteral("Sessions...")}}};
        for (const auto &[title, items] : expected) {
            QMenu *menu = menu_titled(f.root(), title);
            QVERIFY(menu);
            QVERIFY(!menu->isTearOffEnabled());
            QStringList texts;
            for (QAction *action : menu->actions())
                texts << shown(action);
            QCOMPARE(texts, items);
        }
    }

    void items_open_their_windows_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window_title");
        QTest::newRow("instructions") << "Help"
                                      << "Instructions"
                                      << "Instructions";
        QTest::newRow("contact") << "Help"
                                 << "Contact Information"
                                 << "Contact Information";
        QTest::newRow("version") << "About"
                                 << "Version"
                                 << "Version Information";
    }
    void items_open_their_windows()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, window_title);
        AppFixture f;
        QAction *action = ::item(f.root(), menu, item);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(f.prompts->dialog_titles, QStringList{window_title});
        QVERIFY(f.prompts->opened_urls.isEmpty());
        QVERIFY(f.prompts->shown.isEmpty());
    }

    void website_opens_in_the_browser()
    {
        AppFixture f;
        QAction *action = item(f.root(), QStringLiteral("About"), QStringLiteral("Ardvane"));
        QVERIFY(action);
        action->trigger();
        QCOMPARE(f.prompts->opened_urls, QList<QUrl>{QUrl(QStringLiteral(LOGGER_WEBSITE_URL))});
        QVERIFY(f.prompts->shown.isEmpty());
        QVERIFY(f.prompts->dialog_titles.isEmpty());
    }

    void website_launcher_failure_is_shown()
    {
        AppFixture f;
        f.prompts->open_url_error = QStringLiteral("no launcher available");
        f->open_about_us_website();
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("error"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("Error"));
        QCOMPARE(f.prompts->shown[0].text,
                 QStringLiteral("Could not open website. Error: no launcher available"));
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"

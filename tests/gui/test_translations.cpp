#include "gui/chart/chart_window.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/status_line.h"
#include "support/app_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>
#include <QTreeWidget>

#include <functional>

namespace {

// Every text asked of it comes back marked, so a text shown without the marks never went
// through a translator and would stay English in every language.
class MarkingTranslator final : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return QStringLiteral("«") + QString::fromUtf8(source) + QStringLiteral("»");
    }
};

// Texts fixed when the program is built: names and an address, the same in every language.
QStringList build_time_texts()
{
    return {QStringLiteral("© ") + QStringLiteral(LOGGER_MAKER_NAME),
            QStringLiteral(LOGGER_MAKER_HINT), QStringLiteral(LOGGER_CONTACT_EMAIL)};
}

// A text came through the translator when, its marked parts and the values it shows (numbers,
// a port name, a unit) taken away, no letter is left.
bool translated(QString text, const QStringList &values)
{
    static const QRegularExpression marked(QStringLiteral("«[^»]*»"));
    text.remove(marked);
    for (const QString &value : values) {
        text.remove(QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])") +
                                       QRegularExpression::escape(value) +
                                       QStringLiteral("(?![\\p{L}\\p{N}])")));
    }
    return !text.contains(QRegularExpression(QStringLiteral("\\p{L}")));
}

// Collects every caption a window shows that did not come through the translator, named by
// where it was found.
class CaptionWalk
{
public:
    explicit CaptionWalk(QStringList values = {}) : values_(std::move(values)) {}

    void check(const QString &where, const QString &text)
    {
        if (text.isEmpty() || build_time_texts().contains(text) || translated(text, values_))
            return;
        untranslated << QStringLiteral("%1: \"%2\"").arg(where, text);
    }

    void walk(QWidget *window)
    {
        check(QStringLiteral("window title"), window->windowTitle());
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (QWidget *w : widgets)
            walk_widget(w);
        QList<QAction *> actions = window->findChildren<QAction *>();
        for (QMenu *menu : window->findChildren<QMenu *>())
            actions << menu->actions();
        for (QAction *action : actions) {
            check(QStringLiteral("action"), action->text());
            check(QStringLiteral("action tooltip"), action->toolTip());
        }
    }

    QStringList untranslated;

private:
    // What the window shows of the data: a port, a unit.
    QStringList values_;

    void walk_widget(QWidget *w)
    {
        const QString name = QString::fromLatin1(w->metaObject()->className());
        check(name + QStringLiteral(" tooltip"), w->toolTip());
        check(name + QStringLiteral(" accessible name"), w->accessibleName());
        check(name + QStringLiteral(" accessible description"), w->accessibleDescription());
        if (auto *label = qobject_cast<QLabel *>(w))
            check(name, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            check(name, button->text());
        if (auto *group = qobject_cast<QGroupBox *>(w))
            check(name, group->title());
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(QStringLiteral("tab"), tabs->tabText(i));
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            check(QStringLiteral("placeholder"), edit->placeholderText());
        // A read-only text area shows a guide or a greeting; an editable one holds the user's.
        if (auto *area = qobject_cast<QTextEdit *>(w); area && area->isReadOnly()) {
            for (const QString &line : area->toPlainText().split(QLatin1Char('\n')))
                check(QStringLiteral("text"), line);
        }
        // A choice box's items are the values config.json stores; an item shown as its own data
        // (a unit) is a value too.
        if (auto *box = qobject_cast<QComboBox *>(w); box && !qobject_cast<ChoiceBox *>(w)) {
            for (int i = 0; i < box->count(); ++i) {
                if (box->itemData(i).toString() != box->itemText(i))
                    check(QStringLiteral("combo item"), box->itemText(i));
            }
        }
        if (auto *list = qobject_cast<QTreeWidget *>(w))
            walk_list(list);
    }

    // The headers are captions; of the cells only the yes/no columns are, the rest are what the
    // journal holds (times, ports, settings, counts).
    void walk_list(QTreeWidget *list)
    {
        QList<int> caption_columns;
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString header = list->headerItem()->text(c);
            check(QStringLiteral("list header"), header);
            if (header == u"«Saved»" || header == u"«Ended cleanly»")
                caption_columns << c;
        }
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            for (int c : caption_columns)
                check(QStringLiteral("list cell"), list->topLevelItem(row)->text(c));
        }
    }
};

// What a row does with a fresh window: open a secondary window, or bring up a box.
using Step = std::function<void(AppFixture &)>;

} // namespace

Q_DECLARE_METATYPE(Step)

// With a translator that marks every text, each caption of every window, every box and every
// message the core hands to the window must show the marks: a text that does not escaped
// translation.
class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QCoreApplication::installTranslator(&translator_)); }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&translator_); }

    void main_window_captions()
    {
        AppFixture f;
        f.root()->show();
        // The port scan has filled its box by then.
        QTRY_VERIFY(f->ui().com_port_combo->count() > 0);
        CaptionWalk walk;
        walk.walk(f.root());
        QVERIFY2(walk.untranslated.isEmpty(), qPrintable(walk.untranslated.join(u'\n')));
    }

    void secondary_window_captions_data()
    {
        QTest::addColumn<Step>("open");
        QTest::newRow("instructions") << Step([](AppFixture &f) { f->show_instructions(); });
        QTest::newRow("contact") << Step([](AppFixture &f) { f->show_contact_info(); });
        QTest::newRow("version") << Step([](AppFixture &f) { f->show_version_info(); });
        QTest::newRow("welcome") << Step([](AppFixture &f) { f->_show_welcome_popup(); });
        QTest::newRow("publishing") << Step([](AppFixture &f) { f->show_publishing(); });
        // A finished session with readings fills the yes/no columns.
        QTest::newRow("sessions") << Step([](AppFixture &f) {
            AppTestAccess::begin_journal_session(f.app());
            f->_parse_packet("12.50 g");
            AppTestAccess::end_journal_session(f.app());
            f->show_sessions();
        });
    }

    void secondary_window_captions()
    {
        QFETCH(Step, open);
        AppFixture f;
        CaptionWalk walk;
        bool opened = false;
        f.prompts->on_dialog = [&](QDialog &dialog) {
            opened = true;
            walk.walk(&dialog);
        };
        open(f);
        QVERIFY(opened);
        QVERIFY(f.prompts->shown.isEmpty());
        QVERIFY2(walk.untranslated.isEmpty(), qPrintable(walk.untranslated.join(u'\n')));
    }

    // Readings of two units some seconds apart show the unit picker, the age and the rate.
    void live_chart_captions()
    {
        AppFixture f;
        f->_parse_packet("7 kg");
        f->_parse_packet("12.50 g");
        f.now.second += 3;
        f->_parse_packet("13.25 g");
        f->show_live_chart();
        auto *window = f.root()->findChild<ChartWindow *>();
        QVERIFY(window);
        QTRY_VERIFY(window->findChild<QComboBox *>()->isVisible());
        CaptionWalk walk({QStringLiteral("g"), QStringLiteral("kg")});
        walk.walk(window);
        QVERIFY2(walk.untranslated.isEmpty(), qPrintable(walk.untranslated.join(u'\n')));
    }

    // The boxes' titles and texts, with the values they name; the core's reasons among them.
    void box_texts_data()
    {
        QTest::addColumn<Step>("scenario");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("no port") << Step([](AppFixture &f) { f->connect_serial(); })
                                 << QStringList();
        // The reason comes from the core's check of the settings.
        QTest::newRow("core reason") << Step([](AppFixture &f) {
            f->ui().com_port_combo->show_text(QStringLiteral("/dev/ttyXYZ"));
            f->ui().baud_rate_combo->show_text(QStringLiteral("fast"));
            f->connect_serial();
        }) << QStringList{QStringLiteral("/dev/ttyXYZ"), QStringLiteral("fast")};
        QTest::newRow("nothing to save") << Step([](AppFixture &f) {
            f->ui().file_path_entry->setText(QStringLiteral("/tmp/readings.csv"));
            f->save_data_to_file();
        }) << QStringList();
        // The core's reason for refusing a broker setting, in the dialog's own box.
        QTest::newRow("core reason in a dialog") << Step([](AppFixture &f) {
            f.prompts->on_dialog = [](QDialog &dialog) {
                dialog.findChild<QLineEdit *>(QStringLiteral("publishing_host"))->clear();
                dialog.accept();
                dialog.reject();
            };
            f->show_publishing();
        }) << QStringList();
    }

    void box_texts()
    {
        QFETCH(Step, scenario);
        QFETCH(QStringList, values);
        AppFixture f;
        scenario(f);
        QVERIFY(!f.prompts->shown.isEmpty());
        CaptionWalk walk(values);
        for (const FakePrompts::Shown &box : std::as_const(f.prompts->shown)) {
            walk.check(QStringLiteral("box title"), box.title);
            walk.check(QStringLiteral("box text"), box.text);
        }
        for (const SaveDialogRequest &request : std::as_const(f.prompts->save_requests)) {
            for (const QString &filter : request.name_filters)
                walk.check(QStringLiteral("file filter"), filter);
        }
        QVERIFY2(walk.untranslated.isEmpty(), qPrintable(walk.untranslated.join(u'\n')));
    }

    // The build puts every language's translation into the program, where the start looks.
    void built_in_translation_loads()
    {
        QTranslator chinese;
        QVERIFY(chinese.load(QLocale(QLocale::Chinese, QLocale::China),
                             QStringLiteral("serial-data-logger"), QStringLiteral("_"),
                             QStringLiteral(":/i18n")));
        QCOMPARE(chinese.language(), QStringLiteral("zh_CN"));
    }

private:
    MarkingTranslator translator_;
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"

/*
 * Drives a complete application window, built by AppFixture, and checks what its widgets show,
 * hold and do. The tests act through widgets, by keys, clicks and sent events, or call the
 * application directly, as with update_status() and _parse_packet(), and then read the result back
 * from the widgets and the application's accessors. Tests with a matching _data slot run once per
 * row of that slot. Those on size and geometry share an order of calls: show the window, wait
 * until it is exposed, change something, deliver the posted layout requests, then compare.
 */
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"
#include "gui/widgets/tooltip.h"
#include "support/app_fixture.h"
#include "support/form.h"
#include "support/pty_ports.h"

#include "gui/panes/line_pane.h"
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Counts the requests to lay a widget out again.
struct LayoutRequests : QObject
{
    // Total over all widgets the filter is installed on, so a nonzero value tells that some layout
    // was asked for but not by which widget.
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt posts this event to a widget whose layout must be worked out again. It arrives when
        // posted events are delivered, so the count is meaningful only after that has happened.
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        // Returning false passes the event on. With true the watched widget would never see it,
        // and the filter would suppress the layout it is meant to observe.
        return false;
    }
};

} // namespace

// Qt Test calls each private slot in turn. Every test builds its own AppFixture, so no form value
// or record count is carried from one to the next. A failing QVERIFY or QCOMPARE returns from its
// function at once, skipping the checks after it.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Reads the state straight after construction, before any port, packet or user action. The
    // form values are read through the accessors here, while widgets() checks the boxes that show
    // them.
    void initial_state()
    {
        AppFixture f;
        auto &a = f.app();
        QCOMPARE(a.root()->windowTitle(), QStringLiteral("Doduzud EV232 Erid Irider"));
        QVERIFY(!a.acquisition().serial_connection());
        QVERIFY(!a.is_running());
        QVERIFY(!a.acquisition().worker_thread());
        QVERIFY(AppTestAccess::data_queue(a).empty());
        QVERIFY(a.data_cache().empty());
        QVERIFY(a.debug_log_cache().isEmpty());
        QVERIFY(!a.is_dirty());
        QCOMPARE(a.records_received(), 0);
        QCOMPARE(a.baud_var(), QStringLiteral("9600"));
        QCOMPARE(a.databits_var(), QStringLiteral("8"));
        QCOMPARE(a.stopbits_var(), QStringLiteral("1"));
        QCOMPARE(a.parity_var(), QStringLiteral("None"));
        QCOMPARE(a.encoding_var(), QStringLiteral("ascii"));
        QCOMPARE(a.file_format_var(), QStringLiteral("CSV"));
        QVERIFY(a.auto_scroll_var());
        QCOMPARE(a.config_file(), f.settings_dir() + QStringLiteral("/config.json"));
        // QCOMPARE wants the same type on both sides, hence the size_t around the literal.
        QCOMPARE(a.session().time_format_options().size(), size_t(5));
    }

    // Supplies widgets() with one row per choice box: its key in the map there, its entries in
    // order, the text it shows at the start and its state. A new row also needs an entry in that
    // map.
    void widgets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("state");
        // The state travels through the table as an int, and widgets() converts the box's own
        // state the same way before comparing.
        const int normal = int(ChoiceBox::State::Normal),
                  readonly = int(ChoiceBox::State::ReadOnly);
        // No ports are listed in a plain fixture, so the box starts without entries.
        QTest::newRow("com port") << "com_port_combo" << QStringList{} << "" << readonly;
        // The one box in the table with the Normal state: a rate outside the list can be typed, as
        // form_values_live_in_their_widgets() does with 250000.
        QTest::newRow("baud") << "baud_rate_combo"
                              << QStringList{"1200",  "2400",  "4800",  "9600",
                                             "19200", "38400", "57600", "115200"}
                              << "9600" << normal;
        QTest::newRow("data bits")
            << "databits_combo" << QStringList{"8", "7", "6", "5"} << "8" << readonly;
        QTest::newRow("stop bits")
            << "stopbits_combo" << QStringList{"1", "1.5", "2"} << "1" << readonly;
        QTest::newRow("parity") << "parity_combo"
                                << QStringList{"None", "Even", "Odd", "Mark", "Space"} << "None"
                                << readonly;
        QTest::newRow("encoding") << "encoding_combo"
                                  << QStringList{"ascii", "utf-8", "gbk", "gb2312", "latin-1"}
                                  << "ascii" << readonly;
        // The example in brackets is part of each entry's text, so the shown text has to match the
        // first entry in full.
        QTest::newRow("time format")
            << "time_format_combo"
            << QStringList{"YYYY-MM-DD HH:MM:SS.ms (e.g., 2099-12-31 23:59:59.999)",
                           "MM/DD/YYYY HH:MM:SS.ms (e.g., 12/31/2099 23:59:59.999)",
                           "DD.MM.YYYY HH:MM:SS.ms (e.g., 31.12.2099 23:59:59.999)",
                           "YYYY-MM-DD (Date Only) (e.g., 2099-12-31)",
                           "HH:MM:SS.ms (Time Only) (e.g., 23:59:59.999)"}
            << "YYYY-MM-DD HH:MM:SS.ms (e.g., 2099-12-31 23:59:59.999)" << readonly;
        QTest::newRow("save mode")
            << "save_mode_combo" << QStringList{"Overwrite", "Append"} << "Overwrite" << readonly;
        QTest::newRow("file format")
            << "file_format_combo" << QStringList{"CSV", "TXT"} << "CSV" << readonly;
    }
    void widgets()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, values);
        QFETCH(QString, shown);
        QFETCH(int, state);
        AppFixture f;
        auto &a = f.app();
        // Built after the fixture because the pointers belong to that application instance.
        const std::map<QString, ChoiceBox *> boxes{{"com_port_combo", a.ui().com_port_combo},
                                                   {"baud_rate_combo", a.ui().baud_rate_combo},
                                                   {"databits_combo", a.ui().databits_combo},
                                                   {"stopbits_combo", a.ui().stopbits_combo},
                                                   {"parity_combo", a.ui().parity_combo},
                                                   {"encoding_combo", a.ui().encoding_combo},
                                                   {"time_format_combo", a.ui().time_format_combo},
                                                   {"save_mode_combo", a.ui().save_mode_combo},
                                                   {"file_format_combo", a.ui().file_format_combo}};
        // at() throws for an unknown key, so a misspelt row name stops the test instead of passing
        // unnoticed.
        ChoiceBox *box = boxes.at(name);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // Compares length and order as well as content, so moving an entry in a box fails the row
        // too.
        QCOMPARE(items, values);
        QCOMPARE(box->shown_text(), shown);
        QCOMPARE(int(box->state()), state);
        QVERIFY(box->isEnabled());
    }

    void buttons_panes_and_status()
    {
        AppFixture f;
        auto &a = f.app();
        QCOMPARE(a.ui().refresh_button->text(), QStringLiteral("\U0001F504 Refresh"));
        QCOMPARE(a.ui().connect_button->text(), QStringLiteral("\u25B6 Connect"));
        QCOMPARE(a.ui().disconnect_button->text(), QStringLiteral("\u25A0 Disconnect"));
        // U+FE0F after the symbol is a variation selector with no glyph of its own. It still
        // counts in the comparison, so a label without it would not match.
        QCOMPARE(a.ui().clear_button->text(), QStringLiteral("\U0001F5D1\uFE0F Clear Data"));
        QCOMPARE(a.ui().save_button->text(), QStringLiteral("\U0001F4BE Save Data"));
        QCOMPARE(a.ui().browse_button->text(), QStringLiteral("\U0001F4C2 Browse..."));
        // With no connection and no data, only Disconnect and Save Data are disabled.
        QVERIFY(a.ui().connect_button->isEnabled());
        QVERIFY(!a.ui().disconnect_button->isEnabled());
        QVERIFY(a.ui().refresh_button->isEnabled());
        QVERIFY(a.ui().clear_button->isEnabled());
        QVERIFY(!a.ui().save_button->isEnabled());
        QVERIFY(a.ui().browse_button->isEnabled());
        QVERIFY(a.ui().file_path_entry->text().isEmpty());
        QCOMPARE(a.ui().auto_scroll_check->text(), QStringLiteral("Auto-scroll"));
        QVERIFY(a.ui().auto_scroll_check->isChecked());

        QCOMPARE(a.ui().notebook->count(), 2);
        QCOMPARE(a.ui().notebook->tabText(0), QStringLiteral("Data Display"));
        QCOMPARE(a.ui().notebook->tabText(1), QStringLiteral("Debug Console"));
        QCOMPARE(a.ui().notebook->currentIndex(), 0);
        for (LinePane *pane : {a.ui().data_display, a.ui().debug_console}) {
            QVERIFY(pane->toPlainText().isEmpty());
            // The panes are enabled although they take no typing; panes_refuse_typing() covers the
            // other half.
            QVERIFY(pane->isEnabled());
        }
        QVERIFY(!a.ui().data_display->wordWrap());
        QVERIFY(a.ui().debug_console->wordWrap());
        QCOMPARE(a.ui().debug_console->palette().color(QPalette::Base), QColor("#2B2B2B"));
        QCOMPARE(a.ui().debug_console->palette().color(QPalette::Text), QColor("#A9B7C6"));
        QCOMPARE(a.ui().data_display->accessibleName(), QStringLiteral("Data Display"));
        QCOMPARE(a.ui().debug_console->accessibleName(), QStringLiteral("Debug Console"));
        QCOMPARE(a.ui().status_label->text(), QStringLiteral("Status: Disconnected"));
        QVERIFY(a.ui().maker_label->text().startsWith(QStringLiteral("\u00A9 ")));
    }

    // Focus is given to each pane in turn, so the keys are aimed at the pane under test. Both
    // panes start empty, which makes any accepted character show up in the final check.
    void panes_refuse_typing()
    {
        AppFixture f;
        f.root()->show();
        for (LinePane *pane : {f->ui().data_display, f->ui().debug_console}) {
            pane->setFocus();
            QTest::keyClicks(pane, QStringLiteral("typed"));
            QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
            QVERIFY(pane->toPlainText().isEmpty());
        }
    }

    // Checks that the accessors follow the widgets at once, with no separate apply step, whether a
    // value is set by the program, typed or clicked.
    void form_values_live_in_their_widgets()
    {
        AppFixture f;
        auto &a = f.app();
        a.ui().parity_combo->show_text(
            QStringLiteral("even")); // a text the list does not offer still shows
        QCOMPARE(a.parity_var(), QStringLiteral("even"));
        int choices = 0;
        // The count is compared before choose() picks another format below, so it covers the
        // single emission by hand.
        connect(a.ui().file_format_combo, &QComboBox::activated, [&choices] { ++choices; });
        // QComboBox sends activated for a user's choice even if the index stays the same, unlike
        // currentIndexChanged. Index 0 is CSV, the format already shown.
        emit a.ui().file_format_combo->activated(0); // the user re-chooses the shown value
        QCOMPARE(choices, 1);
        choose(a.ui().file_format_combo, QStringLiteral("TXT"));
        QCOMPARE(a.file_format_var(), QStringLiteral("TXT"));
        QCOMPARE(a.ui().file_format_combo->shown_text(), QStringLiteral("TXT"));
        a.ui().file_path_entry->setText(QStringLiteral("/tmp/x.csv"));
        QCOMPARE(a.output_filepath(), QStringLiteral("/tmp/x.csv"));
        f.root()->show();
        a.ui().file_path_entry->setFocus();
        // setText() leaves the cursor at the end, so the typed letter is appended: "/tmp/x.csv"
        // becomes "/tmp/x.csvy".
        QTest::keyClicks(a.ui().file_path_entry, QStringLiteral("y"));
        QCOMPARE(a.output_filepath(), QStringLiteral("/tmp/x.csvy"));
        // The switch starts checked, so one click turns it off. The next lines turn it on again
        // from the program, and the accessor must follow both ways.
        QTest::mouseClick(a.ui().auto_scroll_check, Qt::LeftButton);
        QVERIFY(!a.auto_scroll_var());
        a.ui().auto_scroll_check->setChecked(true);
        QVERIFY(a.auto_scroll_var());
        a.ui().baud_rate_combo->setFocus();
        // Selecting everything makes the typed digits replace "9600"; otherwise they would be
        // added to it.
        a.ui().baud_rate_combo->lineEdit()->selectAll();
        QTest::keyClicks(a.ui().baud_rate_combo, QStringLiteral("250000"));
        QCOMPARE(a.baud_var(), QStringLiteral("250000"));
    }

    void update_status_carries_the_count()
    {
        AppFixture f;
        // Sets the counter directly, so the count in the text is tested without feeding seven
        // packets.
        AppTestAccess::set_records_received(f.app(), 7);
        f->update_status(QStringLiteral("Connected to COM3"), QStringLiteral("success"));
        QCOMPARE(f->ui().status_label->text(),
                 QStringLiteral("Status: Connected to COM3 | Records: 7"));
        // A placeholder inside the status text must survive. If the line were built with chained
        // arg() calls, the 7 would replace this %1 and give "odd 7 text", leaving the count's own
        // placeholder unfilled.
        f->update_status(QStringLiteral("odd %1 text"));
        QCOMPARE(f->ui().status_label->text(), QStringLiteral("Status: odd %1 text | Records: 7"));
    }

    // Outside data of any length leaves the window as it is: the status line is cut short when
    // painted, the port list keeps its width, stored texts show within their boxes.
    void no_text_changes_the_window_size_data()
    {
        // The value picks the branch in no_text_changes_the_window_size(). Its last branch is a
        // plain else, so a new row without a branch of its own would run the long settings case.
        QTest::addColumn<QString>("what");
        QTest::newRow("reading of 5,000 digits") << "long reading";
        QTest::newRow("unit of 300 letters") << "long unit";
        QTest::newRow("status text with line breaks") << "line breaks";
        QTest::newRow("port name of 400 characters") << "long port";
        QTest::newRow("long texts from the settings file") << "long settings";
    }
    void no_text_changes_the_window_size()
    {
        QFETCH(QString, what);
        const QString long_text = QString(400, QLatin1Char('W'));
        // Shared with the fixture, so the test can change the names later and have the application
        // list them again.
        auto ports = std::make_shared<TestPortProvider>(QStringList{"/dev/ttyS0"});
        AppFixture f(AppFixture::Options{false, {}, ports, {}, {}, {}});
        auto &a = f.app();
        // Lists the short port name before the size is taken, so the baseline already includes a
        // filled port box.
        a.populate_com_ports();
        f.root()->resize(900, 650);
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        // Taken once the window is exposed, so the comparison uses the size it really has on
        // screen and not just the one requested.
        const QSize before = f.root()->size();
        const int status_height = a.ui().status_label->height();

        if (what == "long reading") {
            a._parse_packet("+ " + QByteArray(5000, '7') + " g");
        } else if (what == "long unit") {
            a._parse_packet("+ 12.5 " + QByteArray(300, 'g'));
        } else if (what == "line breaks") {
            // Three kinds of line break: \n, \r\n and U+2028, the Unicode line separator. A label
            // that honoured them would grow taller, which the status height check at the end
            // catches.
            a.update_status(QStringLiteral("one\ntwo\r\nthree\u2028four"));
        } else if (what == "long port") {
            ports->set_names({QStringLiteral("/dev/") + long_text});
            a.populate_com_ports();
        } else {
            // The texts are put into the boxes directly. show_text() accepts a text that is not in
            // the list, so each box really holds all 400 letters.
            for (ChoiceBox *box :
                 {a.ui().parity_combo, a.ui().encoding_combo, a.ui().databits_combo,
                  a.ui().stopbits_combo, a.ui().baud_rate_combo, a.ui().file_format_combo,
                  a.ui().com_port_combo})
                box->show_text(long_text);
            a.ui().file_path_entry->setText(long_text);
            a.ui().time_format_combo->show_text(long_text);
            a.ui().save_mode_combo->show_text(long_text);
        }
        // Flushing comes first, so that whatever it adds to the panes is part of the layout that
        // follows.
        a._flush_panes();
        // A null receiver delivers the pending layout requests of all objects. Without this the
        // sizes below could be read before a layout change had taken effect.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();

        QCOMPARE(f.root()->size(), before);
        // The size alone could stay the same while the least width grew past it. This makes sure
        // the window does not need more width than it had.
        QVERIFY(f.root()->minimumSizeHint().width() <= before.width());
        QCOMPARE(a.ui().status_label->height(), status_height);
    }

    // The status line keeps its whole text for the program and for a screen reader; the eye
    // gets it cut with "…" and whole in the tooltip.
    void long_status_is_cut_short_only_when_painted()
    {
        AppFixture f;
        auto &a = f.app();
        f.root()->resize(900, 650);
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        ElidedLabel *status = a.ui().status_label;
        // The baseline: a status that fits is shown whole and has no tooltip.
        QCOMPARE(status->shown_text(), status->text());
        QVERIFY(status->toolTip().isEmpty());

        const QString digits(5000, QLatin1Char('7'));
        a._parse_packet("+ " + digits.toLatin1() + " g");
        a._flush_panes();
        QApplication::processEvents();
        const QString full = QStringLiteral("Status: Receiving data... Last: ") + digits +
                             QStringLiteral(" g | Records: 1");
        QCOMPARE(status->text(), full);
        // The ellipsis at the end and the untouched beginning, checked next, show that the text is
        // cut on the right. The unit and the record count fall away from view but stay in text().
        QVERIFY(status->shown_text().endsWith(QChar(0x2026)));
        QVERIFY(
            status->shown_text().startsWith(QStringLiteral("Status: Receiving data... Last: 77")));
        // Measured in the label's own font against the area inside its margins, so the cut text
        // must really fit and not merely be shorter.
        QVERIFY(status->fontMetrics().horizontalAdvance(status->shown_text()) <=
                status->contentsRect().width());
        QCOMPARE(status->toolTip(), full);
        QCOMPARE(status->accessibleDescription(), full);
        // Qt keeps ownership of the interface, so it is not deleted here. Asking through it checks
        // what a screen reader receives, beyond the widget's own properties.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(status);
        QCOMPARE(iface->text(QAccessible::Name), full);
        QCOMPARE(iface->text(QAccessible::Description), full);
        // Rendering into a pixmap makes the label paint itself with the long text, which reading
        // its properties does not do.
        QVERIFY(!status->grab().isNull());

        // Going back to a short text must undo everything: no ellipsis, no leftover tooltip, and a
        // description that matches the new text.
        a.update_status(QStringLiteral("Disconnected"));
        QCOMPARE(status->shown_text(), status->text());
        QVERIFY(status->toolTip().isEmpty());
        QCOMPARE(status->accessibleDescription(), status->text());
    }

    // A new status text lays out nothing, yet the status line still follows the window's width
    // and a change of its own style.
    void status_line_follows_the_window_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("wider window") << QStringLiteral("wider window");
        QTest::newRow("larger text") << QStringLiteral("larger text");
    }
    // Works in two phases: first new texts must cause no layout request and no move, then a wider
    // window or a larger font must still change the label's geometry.
    void status_line_follows_the_window()
    {
        QFETCH(QString, change);
        AppFixture f;
        auto &a = f.app();
        f.root()->resize(900, 650);
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        // Clears the layout requests left from showing the window; they would otherwise be counted
        // against the status updates.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        ElidedLabel *status = a.ui().status_label;
        const QRect before = status->geometry();

        LayoutRequests requests;
        // The cast gives the braced list a single element type, since root() is a QMainWindow
        // pointer. The watched widgets are the window, its central widget and the status label's
        // grandparent, where a request rising from the label would show up.
        for (QWidget *widget : {static_cast<QWidget *>(f.root()), f.root()->centralWidget(),
                                status->parentWidget()->parentWidget()})
            widget->installEventFilter(&requests);
        a.update_status(QStringLiteral("Connected to a port with a long name"));
        a.update_status(QStringLiteral("OK"));
        // The requests are posted, not sent, so a count of zero proves something only after the
        // queue has been delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        QCOMPARE(requests.count, 0);
        QCOMPARE(status->geometry(), before);

        if (change == QStringLiteral("wider window"))
            f.root()->resize(1100, 650);
        else
            status->setStyleSheet(QStringLiteral("font-size: 24pt;"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        QCOMPARE(status->geometry().topLeft(), QPoint(0, 0));
        // The label must fill its parent exactly, from the top left corner, after either change.
        QCOMPARE(status->size(), status->parentWidget()->size());
        if (change == QStringLiteral("wider window")) {
            // The window went from 900 to 1100 wide, and the status line gets all of the 200 extra
            // pixels.
            QCOMPARE(status->width(), before.width() + 200);
        } else {
            QVERIFY(status->height() > before.height());
            // Growing is not enough: the area inside the margins must hold a full line of the 24pt
            // font, or the text would be clipped.
            QVERIFY(status->contentsRect().height() >= status->fontMetrics().height());
        }
        // Still left of the maker's name.
        QVERIFY(status->mapTo(f.root(), QPoint(status->width(), 0)).x() <=
                a.ui().maker_label->mapTo(f.root(), QPoint(0, 0)).x());
    }

    void tooltip_shows_one_window_and_hides_it()
    {
        AppFixture f;
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        Tooltip *tip = f->ui().maker_tooltip;
        // Events made by hand and sent directly are handled before sendEvent() returns, so the
        // test needs neither a real pointer nor a wait.
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(f->ui().maker_label, &enter);
        // A QPointer turns null when its object is deleted, which lets the test see the end of the
        // window without touching freed memory.
        QPointer<QLabel> first = tip->tooltip_window;
        QVERIFY(first);
        QCOMPARE(first->text(), tip->text);
        // The window opens 25 pixels right of and below the label's top left corner on the screen:
        // a label at (700, 600) gives (725, 625).
        QCOMPARE(first->pos(), f->ui().maker_label->mapToGlobal(QPoint(0, 0)) + QPoint(25, 25));
        QVERIFY(first->windowFlags() & Qt::FramelessWindowHint);
        QApplication::sendEvent(f->ui().maker_label, &enter); // no second window
        QCOMPARE(tip->tooltip_window.data(), first.data());
        QApplication::sendEvent(f->ui().maker_label, &leave);
        // No event loop runs between the leave event and this check, so the window has to be
        // deleted at once; deleteLater() would leave it alive here.
        QVERIFY(first.isNull());
        QVERIFY(!tip->tooltip_window);
        QApplication::sendEvent(f->ui().maker_label, &enter);
        QVERIFY(tip->tooltip_window);
        QVERIFY(tip->tooltip_window.data() != nullptr);

        // Without a text no window opens, even on a direct call. The object is declared after the
        // fixture, so it is destroyed while its label still exists.
        Tooltip empty(f->ui().status_label, QString());
        empty.show_tooltip();
        QVERIFY(!empty.tooltip_window);
    }

    void settings_folder_created_or_reused()
    {
        {
            // The inner block ends this fixture before the next one is built.
            AppFixture::Options options;
            options.show_welcome = true; // no settings file written beforehand
            AppFixture f(options);
            QVERIFY(QFileInfo(f.settings_dir()).isDir());
        }
        AppFixture::Options options;
        options.config_json = "{\n    \"show_welcome\": false\n}";
        AppFixture f(options);
        QFile marker(f.settings_dir() + QStringLiteral("/keep.txt"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("untouched");
        // Closing writes out the buffered bytes, so the file is complete on disk before the second
        // application starts.
        marker.close();
        // Builds a second application while the fixture's own is still alive, then reads the
        // marker again: starting up must leave other files in the folder unchanged.
        auto *second_root = new QMainWindow;
        Services services;
        services.prompts = f.prompts;
        // Discards whatever the second application prints, while its prompts go to the fixture's
        // object.
        services.print = [](const QString &) {};
        new SerialDataLoggerApp(second_root, services);
        QFile again(f.settings_dir() + QStringLiteral("/keep.txt"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("untouched"));
        delete second_root;
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"

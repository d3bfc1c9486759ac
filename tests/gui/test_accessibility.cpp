/*
 * Checks what assistive technology and keyboard users get from the main window. The tests read
 * names, values and states through Qt's accessibility interfaces rather than from the widgets
 * alone, and follow the focus chain to compare the Tab order with a fixed list. Each test builds
 * its own AppFixture and shows its window first, so no state passes from one test or data row to
 * the next.
 */
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"
#include "support/app_fixture.h"

#include "gui/panes/line_pane.h"
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Qt keeps the returned interface in its own cache, so callers must not delete it.
QAccessibleInterface *accessible(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The controls the Tab key visits, starting from the first one; an editable box takes the focus
// through its line edit, which counts as the box.
QList<QWidget *> tab_order(QWidget *first, int count)
{
    // The first control is taken as given, without the focus and visibility checks the others go
    // through.
    QList<QWidget *> order{first};
    QWidget *w = first;
    while (order.size() < count) {
        // The focus chain is a ring through all widgets of the window, including ones Tab skips.
        // Coming back to the first one means there are no more controls, and the list then ends up
        // shorter than count.
        w = w->nextInFocusChain();
        if (w == first)
            break;
        // Tab passes over hidden and disabled widgets, so they are left out here too.
        if (!((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()))
            continue;
        QWidget *control = w;
        // A combo box's line edit and a tab widget's tab bar are direct children that take the
        // focus, and they are counted as their parent.
        if (w->parentWidget() && (qobject_cast<QComboBox *>(w->parentWidget()) ||
                                  qobject_cast<QTabWidget *>(w->parentWidget())))
            control = w->parentWidget();
        // A box and its line edit can follow each other in the chain and map to the same control;
        // comparing with the last entry keeps it from being listed twice.
        if (control != order.constLast())
            order << control;
    }
    return order;
}

} // namespace

// Qt Test runs the private slots as tests; the slot ending in _data supplies the rows for the test
// of the same name.
class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    // Rows carry widget names instead of pointers, because the application whose widgets are meant
    // is built only later, once per row.
    void labels_name_their_boxes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("port") << "com_port_combo"
                              << "COM Port:";
        QTest::newRow("baud") << "baud_rate_combo"
                              << "Baud Rate:";
        QTest::newRow("data bits") << "databits_combo"
                                   << "Data Bits:";
        QTest::newRow("stop bits") << "stopbits_combo"
                                   << "Stop Bits:";
        QTest::newRow("parity") << "parity_combo"
                                << "Parity:";
        QTest::newRow("encoding") << "encoding_combo"
                                  << "Encoding:";
        QTest::newRow("time format") << "time_format_combo"
                                     << "Time Format:";
        QTest::newRow("save mode") << "save_mode_combo"
                                   << "Save Mode:";
        QTest::newRow("file format") << "file_format_combo"
                                     << "File Format:";
    }
    void labels_name_their_boxes()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        AppFixture f;
        f.root()->show();
        auto &a = f.app();
        // Turns the row's name into a widget of this row's application. A name missing here makes
        // at() throw, so a new row needs an entry in this map as well.
        const std::map<QString, QWidget *> widgets{{"com_port_combo", a.ui().com_port_combo},
                                                   {"baud_rate_combo", a.ui().baud_rate_combo},
                                                   {"databits_combo", a.ui().databits_combo},
                                                   {"stopbits_combo", a.ui().stopbits_combo},
                                                   {"parity_combo", a.ui().parity_combo},
                                                   {"encoding_combo", a.ui().encoding_combo},
                                                   {"time_format_combo", a.ui().time_format_combo},
                                                   {"save_mode_combo", a.ui().save_mode_combo},
                                                   {"file_format_combo", a.ui().file_format_combo}};
        auto *box = qobject_cast<ChoiceBox *>(widgets.at(field));
        QAccessibleInterface *iface = accessible(box);
        QVERIFY(iface);
        // A screen reader must hear the same choice that the box displays.
        QCOMPARE(iface->text(QAccessible::Value), box->shown_text());
        // The label is announced with its box through the "labelled by" relation.
        QStringList labels;
        for (const auto &relation : iface->relations(QAccessible::Label))
            labels << relation.first->text(QAccessible::Name);
        QVERIFY2(labels.contains(name), qPrintable(labels.join(QLatin1Char('|'))));
        // The box also carries the label's text as its own name, for readers that do not follow
        // relations.
        QCOMPARE(box->accessibleName(), name);
    }

    void states_values_and_texts_reach_assistive_technology()
    {
        AppFixture f;
        f.root()->show();
        auto &a = f.app();
        // Nothing is connected at the start, so only Connect may be offered as usable.
        QVERIFY(accessible(a.ui().disconnect_button)->state().disabled);
        QVERIFY(!accessible(a.ui().connect_button)->state().disabled);
        QCOMPARE(accessible(a.ui().connect_button)->text(QAccessible::Name),
                 a.ui().connect_button->text());
        QCOMPARE(accessible(a.ui().data_display)->text(QAccessible::Name),
                 QStringLiteral("Data Display"));
        QCOMPARE(accessible(a.ui().debug_console)->text(QAccessible::Name),
                 QStringLiteral("Debug Console"));
        QCOMPARE(accessible(a.ui().status_label)->text(QAccessible::Name),
                 QStringLiteral("Status: Disconnected"));
        QCOMPARE(accessible(a.ui().file_path_entry)->text(QAccessible::Name),
                 QStringLiteral("File Path:"));
        QCOMPARE(accessible(a.ui().auto_scroll_check)->text(QAccessible::Name),
                 QStringLiteral("Auto-scroll"));
        QVERIFY(accessible(a.ui().auto_scroll_check)->state().checked);

        AppTestAccess::debug_log_cache(a).clear();
        a._log_to_console(QStringLiteral("+  12.50 g"));
        // The pump's tick normally flushes the panes; the direct call brings the line into the
        // console without waiting for one.
        a._flush_panes();
        QAccessibleTextInterface *text = accessible(a.ui().debug_console)->textInterface();
        QVERIFY(text);
        // Both blanks after the plus sign have to survive, since they belong to the received text.
        QVERIFY(text->text(0, text->characterCount())
                    .contains(QStringLiteral("RAW \u2192 +  12.50 g")));
        // A choice made by code must reach the accessible value too, not only one made by the
        // user.
        a.ui().encoding_combo->show_text(QStringLiteral("utf-8"));
        QCOMPARE(accessible(a.ui().encoding_combo)->text(QAccessible::Value),
                 QStringLiteral("utf-8"));
    }

    void tab_walks_the_controls_in_visual_order()
    {
        AppFixture f;
        // Children of a window that is not shown count as invisible, and tab_order() would skip
        // them.
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        auto &a = f.app();
        // The disconnect button is absent because it is disabled while no port is connected, and
        // Tab skips it.
        const QList<QWidget *> expected{
            a.ui().com_port_combo,  a.ui().refresh_button,    a.ui().baud_rate_combo,
            a.ui().databits_combo,  a.ui().stopbits_combo,    a.ui().parity_combo,
            a.ui().encoding_combo,  a.ui().time_format_combo, a.ui().auto_scroll_check,
            a.ui().notebook,        a.ui().data_display,      a.ui().connect_button,
            a.ui().clear_button,    a.ui().save_mode_combo,   a.ui().file_format_combo,
            a.ui().file_path_entry, a.ui().browse_button};
        // The walk stops after these 17 controls, so whatever follows the browse button is not
        // checked.
        const QList<QWidget *> order = tab_order(a.ui().com_port_combo, int(expected.size()));
        // Comes before the loop so that order[i] cannot run past the end when the walk finished
        // early.
        QCOMPARE(order.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QWidget *got = order[i];
            // The message gives the position and class of the widget found, as a bare pointer
            // mismatch would not show where the order breaks.
            QVERIFY2(
                got == expected[i],
                qPrintable(
                    QStringLiteral("position %1: %2").arg(i).arg(got->metaObject()->className())));
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"

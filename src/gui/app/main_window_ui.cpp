#include "gui/app/main_window_ui.h"

#include "core/text/decoders.h"
#include "gui/panes/line_pane.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/status_line.h"
#include "gui/widgets/toggle_switch.h"
#include "gui/widgets/tooltip.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

void set_role(QWidget *widget, const char *role)
{
    widget->setProperty("role", QString::fromLatin1(role));
}

QLabel *buddy_label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    // An editable box would otherwise be announced by its text; the label names it.
    buddy->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return label;
}

QPushButton *make_button(const QString &caption, const char *role, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    set_role(button, role);
    button->setAccessibleName(caption);
    return button;
}

LinePane *make_pane(const char *name, const QString &accessible_name, QWidget *parent)
{
    // Read-only by construction, not disabled: the user still scrolls, selects and copies.
    auto *pane = new LinePane(parent);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setAccessibleName(accessible_name);
    pane->setFrameShape(QFrame::Box);
    pane->setLineWidth(1);
    pane->setMinimumHeight(8 * pane->fontMetrics().lineSpacing());
    return pane;
}

// Ctrl+Tab and Ctrl+PgDown (Ctrl+Shift+Tab and Ctrl+PgUp back) switch the tabs wherever the
// focus is in the window, not only on the tab bar; past the last tab comes the first again.
void add_tab_keys(QWidget *window, QTabWidget *tabs)
{
    const auto step = [tabs](int by) {
        if (const int count = tabs->count(); count > 0)
            tabs->setCurrentIndex((tabs->currentIndex() + by + count) % count);
    };
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        // Shift+Tab arrives as Backtab on most platforms.
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto &[sequence, by] : keys) {
        auto *shortcut = new QShortcut(sequence, window);
        QObject::connect(shortcut, &QShortcut::activated, tabs, [step, by] { step(by); });
    }
}

} // namespace

void MainWindowUi::setup(QMainWindow *root, const QStringList &time_format_labels)
{
    auto *central = new QWidget(root);
    auto *central_layout = new QVBoxLayout(central);
    central_layout->setContentsMargins(0, 0, 0, 0);
    central_layout->setSpacing(0);
    root->setCentralWidget(central);

    // On a screen too small for all the controls (a high scale factor) the window can still be
    // made to fit: the controls then scroll, and the status bar stays in sight below them.
    auto *main_scroll = new QScrollArea(central);
    main_scroll->setFrameShape(QFrame::NoFrame);
    main_scroll->setFocusPolicy(Qt::NoFocus);
    main_scroll->setWidgetResizable(true);
    main_scroll->viewport()->setAutoFillBackground(false);
    auto *main_frame = new QWidget;
    auto *main_layout = new QVBoxLayout(main_frame);
    main_layout->setContentsMargins(10, 10, 10, 10);
    main_layout->setSpacing(0);
    main_scroll->setWidget(main_frame);
    main_frame->setAutoFillBackground(false); // the window's own background shows through
    central_layout->addWidget(main_scroll, 1);

    auto *status_frame = new QFrame(central);
    set_role(status_frame, "dark");
    auto *status_layout = new QHBoxLayout(status_frame);
    status_layout->setContentsMargins(5, 2, 5, 2);
    central_layout->addWidget(status_frame);

    // Connection & Display
    auto *top_config_frame = new QGroupBox(tr("Connection && Display"), main_frame);
    auto *top_layout = new QVBoxLayout(top_config_frame);
    top_layout->setContentsMargins(10, 10, 10, 10);
    top_layout->setSpacing(0);
    main_layout->addWidget(top_config_frame);
    main_layout->addSpacing(5);

    auto *conn_grid = new QWidget(top_config_frame);
    auto *grid = new QGridLayout(conn_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    for (int column = 0; column < 8; ++column)
        grid->setColumnStretch(column, 1);
    top_layout->addWidget(conn_grid);

    using State = ChoiceBox::State;
    com_port_combo = new ChoiceBox({}, State::ReadOnly, conn_grid);
    // The system names the ports: however long a name, the box keeps its width.
    com_port_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    com_port_combo->setMinimumContentsLength(12);
    refresh_button = make_button(tr("🔄 Refresh"), "secondary-outline", conn_grid);
    baud_rate_combo =
        new ChoiceBox({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                       QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                       QStringLiteral("57600"), QStringLiteral("115200")},
                      State::Normal, conn_grid);
    databits_combo = new ChoiceBox(
        {QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("5")},
        State::ReadOnly, conn_grid);
    stopbits_combo =
        new ChoiceBox({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")},
                      State::ReadOnly, conn_grid);
    parity_combo =
        new ChoiceBox({QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd"),
                       QStringLiteral("Mark"), QStringLiteral("Space")},
                      State::ReadOnly, conn_grid);
    encoding_combo = new ChoiceBox(supported_encodings(), State::ReadOnly, conn_grid);
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    grid->addWidget(buddy_label(tr("COM &Port:"), com_port_combo, conn_grid), 0, 0, left);
    grid->addWidget(com_port_combo, 0, 1, 1, 2);
    grid->addWidget(refresh_button, 0, 3);
    grid->addWidget(buddy_label(tr("&Baud Rate:"), baud_rate_combo, conn_grid), 0, 4, right);
    grid->addWidget(baud_rate_combo, 0, 5, 1, 3);
    grid->addWidget(buddy_label(tr("&Data Bits:"), databits_combo, conn_grid), 1, 0, left);
    grid->addWidget(databits_combo, 1, 1);
    grid->addWidget(buddy_label(tr("&Stop Bits:"), stopbits_combo, conn_grid), 1, 2, right);
    grid->addWidget(stopbits_combo, 1, 3);
    grid->addWidget(buddy_label(tr("Pa&rity:"), parity_combo, conn_grid), 1, 4, right);
    grid->addWidget(parity_combo, 1, 5);
    auto *encoding_label = buddy_label(tr("&Encoding:"), encoding_combo, conn_grid);
    encoding_label->setContentsMargins(10, 0, 0, 0);
    grid->addWidget(encoding_label, 1, 6, right);
    grid->addWidget(encoding_combo, 1, 7);

    // Time format row: in the grid's last row, so that its box starts where the boxes above
    // start; the box takes all the width the switch leaves. The spacer row makes the gap 10 px.
    grid->addItem(new QSpacerItem(0, 10 - 2 * grid->verticalSpacing(), QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  2, 0);
    // A layout rather than a frame of its own: the label is announced with its box only when
    // both are children of one widget.
    auto *time_format_frame = new QHBoxLayout;
    time_format_frame->setContentsMargins(0, 0, 0, 0);
    time_format_frame->setSpacing(0);
    const QStringList &labels = time_format_labels;
    time_format_combo = new ChoiceBox(labels, State::ReadOnly, conn_grid);
    grid->addWidget(buddy_label(tr("&Time Format:"), time_format_combo, conn_grid), 3, 0, left);
    time_format_frame->addWidget(time_format_combo, 1);
    time_format_frame->addSpacing(10);
    auto_scroll_check = new ToggleSwitch(tr("Auto-scroll"), conn_grid);
    set_role(auto_scroll_check, "round-toggle");
    auto_scroll_check->setAccessibleName(tr("Auto-scroll"));
    time_format_frame->addWidget(auto_scroll_check);
    grid->addLayout(time_format_frame, 3, 1, 1, 7);

    // Notebook with the two panes
    notebook = new QTabWidget(main_frame);
    auto *data_display_frame = new QWidget(notebook);
    auto *data_layout = new QVBoxLayout(data_display_frame);
    data_layout->setContentsMargins(0, 0, 0, 0);
    data_display = make_pane("data_display", tr("Data Display"), data_display_frame);
    data_display->setWordWrap(false);
    data_layout->addWidget(data_display);
    auto *debug_console_frame = new QWidget(notebook);
    auto *debug_layout = new QVBoxLayout(debug_console_frame);
    debug_layout->setContentsMargins(0, 0, 0, 0);
    debug_console = make_pane("debug_console", tr("Debug Console"), debug_console_frame);
    debug_console->setWordWrap(true);
    QPalette palette = debug_console->palette();
    palette.setColor(QPalette::Base, QColor(0x2B, 0x2B, 0x2B));
    palette.setColor(QPalette::Text, QColor(0xA9, 0xB7, 0xC6));
    debug_console->setPalette(palette);
    debug_layout->addWidget(debug_console);
    notebook->addTab(data_display_frame, tr("Data Display"));
    notebook->addTab(debug_console_frame, tr("Debug Console"));
    notebook->setCurrentIndex(0);
    add_tab_keys(root, notebook);
    main_layout->addSpacing(5);
    main_layout->addWidget(notebook, 1);
    main_layout->addSpacing(5);

    // Button row
    auto *button_frame = new QWidget(main_frame);
    auto *button_layout = new QHBoxLayout(button_frame);
    button_layout->setContentsMargins(0, 5, 0, 5);
    button_layout->setSpacing(4);
    connect_button = make_button(tr("▶ Connect"), "success", button_frame);
    disconnect_button = make_button(tr("■ Disconnect"), "danger", button_frame);
    disconnect_button->setEnabled(false);
    clear_button = make_button(tr("🗑️ Clear Data"), "warning-outline", button_frame);
    for (QPushButton *button : {connect_button, disconnect_button, clear_button})
        button_layout->addWidget(button, 1);
    main_layout->addWidget(button_frame);

    // Data Export row, left to right as the user sees it
    auto *bottom_config_frame = new QGroupBox(tr("Data Export"), main_frame);
    auto *export_layout = new QHBoxLayout(bottom_config_frame);
    export_layout->setContentsMargins(10, 10, 10, 10);
    export_layout->setSpacing(0);
    save_mode_combo = new ChoiceBox({QStringLiteral("Overwrite"), QStringLiteral("Append")},
                                    State::ReadOnly, bottom_config_frame);
    save_mode_combo->setMinimumContentsLength(12);
    file_format_combo = new ChoiceBox({QStringLiteral("CSV"), QStringLiteral("TXT")},
                                      State::ReadOnly, bottom_config_frame);
    file_format_combo->setMinimumContentsLength(8);
    file_path_entry = new QLineEdit(bottom_config_frame);
    browse_button = make_button(tr("📂 Browse..."), "secondary-outline", bottom_config_frame);
    save_button = make_button(tr("💾 Save Data"), "primary", bottom_config_frame);
    save_button->setEnabled(false);
    // The boxes and the entry take the height of the row, which its buttons set, so that the
    // whole row lines up at the top and the bottom.
    for (QWidget *field :
         {static_cast<QWidget *>(save_mode_combo), static_cast<QWidget *>(file_format_combo),
          static_cast<QWidget *>(file_path_entry)})
        field->setSizePolicy(field->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    export_layout->addWidget(buddy_label(tr("Save &Mode:"), save_mode_combo, bottom_config_frame));
    export_layout->addSpacing(5);
    export_layout->addWidget(save_mode_combo);
    export_layout->addSpacing(10);
    export_layout->addWidget(
        buddy_label(tr("Fi&le Format:"), file_format_combo, bottom_config_frame));
    export_layout->addSpacing(5);
    export_layout->addWidget(file_format_combo);
    export_layout->addSpacing(10);
    export_layout->addWidget(buddy_label(tr("F&ile Path:"), file_path_entry, bottom_config_frame));
    export_layout->addSpacing(5);
    export_layout->addWidget(file_path_entry, 1);
    export_layout->addSpacing(5);
    export_layout->addWidget(browse_button);
    export_layout->addSpacing(5);
    export_layout->addWidget(save_button);
    main_layout->addWidget(bottom_config_frame);

    // Status bar
    status_label = new ElidedLabel(tr("Status: Disconnected"), status_frame);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    set_role(status_label, "inverse-dark");
    status_layout->addWidget(new ElidedLabelHolder(status_label, status_frame), 1);
    maker_label =
        new QLabel(QStringLiteral("© ") + QStringLiteral(LOGGER_MAKER_NAME), status_frame);
    maker_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    set_role(maker_label, "inverse-dark");
    status_layout->addWidget(maker_label);
    maker_tooltip = new Tooltip(maker_label, QStringLiteral(LOGGER_MAKER_HINT));
}

void MainWindowUi::set_connected(bool is_connected) const
{
    using State = ChoiceBox::State;
    const State list_state = is_connected ? State::Disabled : State::ReadOnly;
    // Qt moves the focus of a button that goes grey on to the next control, which after
    // Disconnect is Clear Data: a second Space would clear everything. The focus goes to the
    // other button of the pair instead, but only from the one going grey: a lost connection
    // must not pull the focus out of the path the user is typing.
    QPushButton *going_grey = is_connected ? connect_button : disconnect_button;
    QPushButton *other = is_connected ? disconnect_button : connect_button;
    const bool hand_focus_over = going_grey->window()->focusWidget() == going_grey;
    other->setEnabled(true);
    going_grey->setEnabled(false);
    if (hand_focus_over)
        other->setFocus(Qt::TabFocusReason);
    com_port_combo->set_state(list_state);
    refresh_button->setEnabled(!is_connected);
    // Editable again as created, so that a rate the list does not offer can still be typed.
    baud_rate_combo->set_state(is_connected ? State::Disabled : State::Normal);
    databits_combo->set_state(list_state);
    stopbits_combo->set_state(list_state);
    parity_combo->set_state(list_state);
    encoding_combo->set_state(list_state);
}

int MainWindowUi::current_tab_index() const
{
    return notebook->currentIndex();
}

void MainWindowUi::show_status_text(const QString &text, const QString &style) const
{
    status_label->set_text(text);
    // The named role tints the status text; the bar itself keeps its dark look. Polishing
    // costs as much as the rest of a pump tick, and the role rarely changes between two.
    if (status_label->property("status").toString() == style)
        return;
    status_label->setProperty("status", style);
    status_label->style()->unpolish(status_label);
    status_label->style()->polish(status_label);
}

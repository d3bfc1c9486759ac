#pragma once

#include "gui/widgets/status_line.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class ChoiceBox;
class LinePane;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QTabWidget;
class ToggleSwitch;
class Tooltip;

// The notebook's tabs, in their order.
enum class Tab : int { DataDisplay = 0, DebugConsole = 1 };

// The main window's widgets and their layout. The application object reads and drives them;
// they hold no state of the program's own.
struct MainWindowUi
{
    Q_DECLARE_TR_FUNCTIONS(MainWindowUi)

public:
    // Builds every widget into the window; the Time Format box offers the given labels.
    void setup(QMainWindow *root, const QStringList &time_format_labels);

    // The connection controls of a connected or a disconnected form.
    void set_connected(bool is_connected) const;
    // The tab shown, or none while the notebook has no tab.
    int current_tab_index() const;
    void show_status_text(const QString &text, const QString &style) const;

    ChoiceBox *com_port_combo = nullptr;
    QPushButton *refresh_button = nullptr;
    ChoiceBox *baud_rate_combo = nullptr;
    ChoiceBox *databits_combo = nullptr;
    ChoiceBox *stopbits_combo = nullptr;
    ChoiceBox *parity_combo = nullptr;
    ChoiceBox *encoding_combo = nullptr;
    ChoiceBox *time_format_combo = nullptr;
    ToggleSwitch *auto_scroll_check = nullptr;
    QTabWidget *notebook = nullptr;
    LinePane *data_display = nullptr;
    LinePane *debug_console = nullptr;
    QPushButton *connect_button = nullptr;
    QPushButton *disconnect_button = nullptr;
    QPushButton *clear_button = nullptr;
    ChoiceBox *save_mode_combo = nullptr;
    ChoiceBox *file_format_combo = nullptr;
    QPushButton *save_button = nullptr;
    QPushButton *browse_button = nullptr;
    QLineEdit *file_path_entry = nullptr;
    ElidedLabel *status_label = nullptr;
    QLabel *maker_label = nullptr;
    Tooltip *maker_tooltip = nullptr;
};

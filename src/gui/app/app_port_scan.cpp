/*
 * Fills the port box from a scan of the system's ports. A failed scan, an empty one and a full one
 * each end in one show_choices call, so the box is left with a line of text to show.
 */
#include "gui/app/serial_data_logger_app.h"

#include "core/serial/serial_port.h"
#include "gui/widgets/choice_box.h"

#include <exception>

namespace {

void show_choices(ChoiceBox *box, const QStringList &values, const QString &selected)
{
    box->clear();
    box->addItems(values);
    box->show_text(selected);
}

} // namespace

void SerialDataLoggerApp::populate_com_ports()
{
    PortListResult listed;
    try {
        listed = services_.ports->list_ports();
    } catch (const std::exception &e) {
        // A thrown failure becomes the same error field that a reported one uses, so one branch
        // below handles both.
        listed.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        listed.error = QStringLiteral("unknown failure");
    }

    if (listed.error) {
        services_.print(QStringLiteral("Could not populate COM ports: ") + *listed.error);
        const QString placeholder = QStringLiteral("Error scanning ports");
        show_choices(ui_.com_port_combo, {placeholder}, placeholder);
        return;
    }
    instrument_.acquisition().note_adapters(listed.adapters);
    const QStringList &names = listed.device_names;
    if (names.isEmpty()) {
        const QString placeholder = QStringLiteral("No COM ports found");
        show_choices(ui_.com_port_combo, {placeholder}, placeholder);
        return;
    }
    // The port remembered at start-up wins at every scan while it is listed.
    const QString remembered = config_data_.value(QStringLiteral("port")).toString();
    // With COM3 and COM7 listed, a remembered COM7 is shown; with COM3 alone, COM3 is. The early
    // return above guarantees first() an entry.
    const bool listed_remembered = !remembered.isEmpty() && names.contains(remembered);
    show_choices(ui_.com_port_combo, names, listed_remembered ? remembered : names.first());
}

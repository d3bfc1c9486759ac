/*
 * Builds the application on a single pseudo-terminal port and checks its connection controls
 * against the form expected while connected or disconnected. Mismatches come back as control
 * names, so a failing test shows which ones are off.
 */
#include "support/pty_rig.h"

#include "gui/widgets/choice_box.h"

#include <QPushButton>

// The members are initialised in the order they are declared: the terminal first, as its path is
// the listed name, then the provider, which the application fixture takes.
PtyRig::PtyRig(const QByteArray &config_json)
    : ports(std::make_shared<TestPortProvider>(QStringList{pty.slave_path()})),
      f(AppFixture::Options{false, config_json, ports, {}, {}, {}})
{
    f->populate_com_ports();
}

bool PtyRig::connect()
{
    f->connect_serial();
    return f->is_running();
}

QStringList connection_form_mismatches(SerialDataLoggerApp &a, bool connected)
{
    using State = ChoiceBox::State;
    QStringList wrong;
    auto button = [&](const char *name, QPushButton *b, bool enabled) {
        if (b->isEnabled() != enabled)
            wrong << QString::fromLatin1(name);
    };
    auto box = [&](const char *name, ChoiceBox *b, State state) {
        // The state and the widget's enabled flag must agree: a box in state Disabled that is
        // still enabled is reported too.
        if (b->state() != state || b->isEnabled() != (state != State::Disabled))
            wrong << QString::fromLatin1(name);
    };
    const State list = connected ? State::Disabled : State::ReadOnly;
    button("connect_button", a.ui().connect_button, !connected);
    button("disconnect_button", a.ui().disconnect_button, connected);
    box("com_port_combo", a.ui().com_port_combo, list);
    button("refresh_button", a.ui().refresh_button, !connected);
    // The one box expected in state Normal, not ReadOnly, while disconnected.
    box("baud_rate_combo", a.ui().baud_rate_combo, connected ? State::Disabled : State::Normal);
    box("databits_combo", a.ui().databits_combo, list);
    box("stopbits_combo", a.ui().stopbits_combo, list);
    box("parity_combo", a.ui().parity_combo, list);
    box("encoding_combo", a.ui().encoding_combo, list);
    // Never touched by connecting.
    box("time_format_combo", a.ui().time_format_combo, State::ReadOnly);
    box("save_mode_combo", a.ui().save_mode_combo, State::ReadOnly);
    button("clear_button", a.ui().clear_button, true);
    button("browse_button", a.ui().browse_button, true);
    return wrong;
}

#pragma once

#include <QComboBox>

// A combo box that can show any text, also one its list does not offer (a value restored from
// the settings file), while still taking only a choice from its list when read-only.
//
// Read-only is an ordinary drop-down (no line edit): a click anywhere, Space, F4 or Alt+Down
// opens it and a letter picks the next item starting with it. A text outside the list is then
// kept beside the items and painted and announced in place of the empty current item. Normal
// is an editable box whose line edit takes typing.
class ChoiceBox : public QComboBox
{
    Q_OBJECT
public:
    enum class State { Normal, ReadOnly, Disabled };

    explicit ChoiceBox(const QStringList &values, State state, QWidget *parent = nullptr);

    // Disabled keeps the box's editable or read-only kind, so it greys out in the same shape.
    void set_state(State state);
    State state() const { return state_; }

    // Shows the text, selecting the matching item when the list has one. The box is where the
    // value lives: a user's choice (activated(), also of the shown item) or typing, when the box
    // is editable, changes what shown_text() returns.
    void show_text(const QString &text);
    QString shown_text() const;

    void showPopup() override;

protected:
    void initStyleOption(QStyleOptionComboBox *option) const override;

private:
    void set_editable(bool editable);

    State state_ = State::ReadOnly;
    // The shown text while a read-only box has no current item.
    QString off_list_text_;
};

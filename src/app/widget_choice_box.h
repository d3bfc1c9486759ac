#pragma once

#include <QComboBox>

class BoundText;

// A combo box that can show any text, also one its list does not offer (a value restored from
// the settings file), while still taking only a choice from its list when read-only.
class ChoiceBox : public QComboBox
{
    Q_OBJECT
public:
    enum class State { Normal, ReadOnly, Disabled };

    explicit ChoiceBox(const QStringList &values, State state, QWidget *parent = nullptr);

    void set_state(State state);
    State state() const { return state_; }

    // Shows the text, selecting the matching item when the list has one.
    void show_text(const QString &text);
    QString shown_text() const;

    // A program write to the variable shows in the box; a user's choice (or typing, when the
    // box is editable) writes the variable, also when the same value is chosen again.
    void bind(BoundText &variable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    State state_ = State::ReadOnly;
};

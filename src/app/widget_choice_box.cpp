/*
 * Keeps a combo box and a BoundText in step. The Qt box stays editable in every state, so it can
 * show unlisted texts; the line edit's read-only flag decides whether the user may type. Program
 * writes arrive through the written signal, user input through activated and textEdited, which Qt
 * doesn't emit for changes made by code, so the two directions don't loop.
 */
#include "app/widget_choice_box.h"

#include "app/bound_variable.h"

#include <QEvent>
#include <QLineEdit>

ChoiceBox::ChoiceBox(const QStringList &values, State state, QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    addItems(values);
    // Adding items to an empty box selects the first one; -1 undoes that.
    setCurrentIndex(-1);
    lineEdit()->installEventFilter(this);
    set_state(state);
}

void ChoiceBox::set_state(State state)
{
    state_ = state;
    setEnabled(state != State::Disabled);
    lineEdit()->setReadOnly(state != State::Normal);
}

void ChoiceBox::show_text(const QString &text)
{
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unlisted text gives index -1, which clears the edit, so the text has to be set
    // afterwards.
    if (index != currentIndex())
        setCurrentIndex(index);
    if (lineEdit()->text() != text)
        setEditText(text);
}

QString ChoiceBox::shown_text() const
{
    return currentText();
}

void ChoiceBox::bind(BoundText &variable)
{
    show_text(variable.get());
    connect(&variable, &BoundText::written, this, [this](const QString &value) {
        // After the user's own typing the box already shows the value; skipping the write keeps
        // the cursor in place.
        if (shown_text() != value)
            show_text(value);
    });
    connect(this, &QComboBox::activated, &variable, [this, &variable](int index) {
        variable.set(itemText(index));
    });
    connect(lineEdit(), &QLineEdit::textEdited, &variable,
            [&variable](const QString &text) { variable.set(text); });
}

bool ChoiceBox::eventFilter(QObject *watched, QEvent *event)
{
    // Like a read-only Tk combobox: a click anywhere on the box opens its list.
    if (watched == lineEdit() && state_ == State::ReadOnly && isEnabled()
        && event->type() == QEvent::MouseButtonPress) {
        showPopup();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

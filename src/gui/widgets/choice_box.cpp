#include "gui/widgets/choice_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStyleOptionComboBox>

namespace {

// Qt's own combo-box interface reads the value from the current item, which a read-only box
// showing a text outside its list does not have. This one answers like it, with the shown text.
class ChoiceBoxAccessible : public QAccessibleWidget
{
public:
    explicit ChoiceBoxAccessible(ChoiceBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QLineEdit *edit = box()->lineEdit();
        if (edit && edit->rect().translated(edit->mapToGlobal(QPoint(0, 0))).contains(x, y))
            return child(1);
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        QString str;
        switch (t) {
        case QAccessible::Name:
#ifndef Q_OS_UNIX
            // Elsewhere the name is the label; on Unix the label comes through the relation
            // and the name is the shown text, as Qt's own combo boxes do.
            str = QAccessibleWidget::text(t);
            break;
#endif
        case QAccessible::Value:
            str = box()->shown_text();
            break;
        case QAccessible::Accelerator:
            str = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
            break;
        default:
            break;
        }
        return str.isEmpty() ? QAccessibleWidget::text(t) : str;
    }

    QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction()};
    }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override
    {
        return {};
    }

private:
    ChoiceBox *box() const
    {
        return static_cast<ChoiceBox *>(widget());
    }
};

QAccessibleInterface *choice_box_accessible(const QString &class_name, QObject *object)
{
    if (class_name == QLatin1String("ChoiceBox"))
        if (auto *box = qobject_cast<ChoiceBox *>(object))
            return new ChoiceBoxAccessible(box);
    return nullptr;
}

} // namespace

ChoiceBox::ChoiceBox(const QStringList &values, State state, QWidget *parent) : QComboBox(parent)
{
    static const bool factory_installed = [] {
        QAccessible::installFactory(choice_box_accessible);
        return true;
    }();
    Q_UNUSED(factory_installed);

    setInsertPolicy(QComboBox::NoInsert);
    addItems(values);
    setCurrentIndex(-1);
    // A text outside the list belongs to "no current item": choosing an item or emptying the
    // list ends it, as it ends the text of an editable box.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            off_list_text_.clear();
    });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { off_list_text_.clear(); });
    // Connected first, so whoever listens to a choice reads the chosen item as the value.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index != currentIndex())
            setCurrentIndex(index);
    });
    set_state(state);
}

void ChoiceBox::set_state(State state)
{
    state_ = state;
    setEnabled(state != State::Disabled);
    if (state != State::Disabled)
        set_editable(state == State::Normal);
}

void ChoiceBox::set_editable(bool editable)
{
    if (editable == isEditable())
        return;
    const QString text = shown_text();
    setEditable(editable);
    if (editable)
        setCompleter(nullptr);
    show_text(text);
}

void ChoiceBox::show_text(const QString &text)
{
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index != currentIndex())
        setCurrentIndex(index);
    if (isEditable()) {
        if (lineEdit()->text() != text)
            setEditText(text);
        return;
    }
    const QString off_list = index < 0 ? text : QString();
    if (off_list == off_list_text_)
        return;
    off_list_text_ = off_list;
    update();
    QAccessibleValueChangeEvent event(this, text);
    QAccessible::updateAccessibility(&event);
}

QString ChoiceBox::shown_text() const
{
    if (!isEditable() && currentIndex() < 0)
        return off_list_text_;
    return currentText();
}

void ChoiceBox::showPopup()
{
    // The list's frame keeps the top and bottom margin the style gave when it was made, which a
    // style sheet takes from the box's padding; the popup's height counts the margin of now. The
    // theme pads a focused box less (its border is wider), so a list opened by the click that
    // focuses the box came out short, its last item under a scroll arrow. A style change makes
    // the frame take the margin of now.
    if (QWidget *frame = view()->parentWidget()) {
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(frame, &change);
    }
    QComboBox::showPopup();
}

void ChoiceBox::initStyleOption(QStyleOptionComboBox *option) const
{
    QComboBox::initStyleOption(option);
    if (!isEditable() && currentIndex() < 0)
        option->currentText = off_list_text_;
}

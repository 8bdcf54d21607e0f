/*
 * Supplies ButtonAccessible for widgets whose class names were registered through Install, keeping
 * those names in a process-wide set that the factory checks. Role, name, state and actions are
 * worked out from the button on every query. Press and toggle actions go through animateClick, so
 * they run the button's own click handling rather than just setting its state.
 */
#include "ui/controls/ButtonAccessible.h"

#include <QAbstractButton>
#include <QSet>

namespace {

// A function-local static, so the set exists before the first Install call regardless of the order
// in which files are initialised.
QSet<QString>& Classes() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (!Classes().contains(className)) return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(object);
    // A registered class name on an object that is not a QAbstractButton gets no interface from
    // this factory.
    return button ? new ButtonAccessible(button) : nullptr;
}

QAccessible::Role RoleOf(const QAbstractButton* button) {
    if (!button->isCheckable()) return QAccessible::Button;
    return button->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
}

}  // namespace

ButtonAccessible::ButtonAccessible(QAbstractButton* button)
    : QAccessibleWidget(button, RoleOf(button)) {}

void ButtonAccessible::Install(const char* className) {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
    // Every call adds its class name, although the factory itself is installed only on the first
    // call.
    Classes().insert(QString::fromLatin1(className));
}

QAbstractButton* ButtonAccessible::Button() const {
    return static_cast<QAbstractButton*>(widget());
}

QAccessible::Role ButtonAccessible::role() const { return RoleOf(Button()); }

QString ButtonAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? Button()->text() : name;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State ButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (Button()->isCheckable()) {
        state.checkable = true;
        state.checked = Button()->isChecked();
    }
    state.pressed = Button()->isDown();
    return state;
}

QStringList ButtonAccessible::actionNames() const {
    QStringList names;
    // The toggle action is listed for checkable buttons and the press action otherwise, followed
    // by the base class's actions.
    names << (Button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void ButtonAccessible::doAction(const QString& action) {
    if (action == pressAction() || action == toggleAction()) {
        // After the call returns, as Qt's own buttons do: a command that
        // opens a modal dialog must not hold the screen reader's call open.
        if (Button()->isEnabled()) Button()->animateClick();
        return;
    }
    QAccessibleWidget::doAction(action);
}

/*
 * Gives every CComboboxEx a custom accessible interface through a factory registered once. Its
 * name and value come from the combo's current text, its expanded state from IsOpen, and its
 * show-menu and press actions toggle the list open or closed.
 */
#include "ui/controls/ComboboxAccessible.h"

#include "ui/controls/CComboboxEx.h"

namespace {

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    // Qt asks the factory by class name; any other key or object yields null, so Qt falls back to
    // its default interface.
    if (key == QLatin1String("CComboboxEx")) {
        if (auto* combo = qobject_cast<CComboboxEx*>(object)) return new ComboboxAccessible(combo);
    }
    return nullptr;
}

}  // namespace

ComboboxAccessible::ComboboxAccessible(CComboboxEx* combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox) {}

void ComboboxAccessible::Install() {
    // The static local is initialised once, so repeated Install calls register the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

CComboboxEx* ComboboxAccessible::Combo() const { return static_cast<CComboboxEx*>(widget()); }

QString ComboboxAccessible::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name:
            // A name the owner set wins; otherwise the name equals the value.
            if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
            return Combo()->CurrentText();
        case QAccessible::Value:
            return Combo()->CurrentText();
        default:
            return QAccessibleWidget::text(t);
    }
}

QAccessible::State ComboboxAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = Combo()->IsOpen();
    // Collapsed is kept as the opposite of expanded.
    s.collapsed = !s.expanded;
    return s;
}

QStringList ComboboxAccessible::actionNames() const {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
}

void ComboboxAccessible::doAction(const QString& action) {
    // Both actions toggle, so the same call closes an open list.
    if (action == showMenuAction() || action == pressAction()) {
        if (Combo()->IsOpen())
            Combo()->Close();
        else
            Combo()->Open();
        return;
    }
    QAccessibleWidget::doAction(action);
}

#pragma once

#include <QAccessibleWidget>

class CComboboxEx;

// What screen readers see of a CComboboxEx: a combo box named and valued by
// its current text, whose menu action opens the list.
class ComboboxAccessible : public QAccessibleWidget {
public:
    explicit ComboboxAccessible(CComboboxEx* combo);

    // Registers the interface for every CComboboxEx; idempotent.
    static void Install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    CComboboxEx* Combo() const;
};

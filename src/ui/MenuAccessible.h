#pragma once

#include <QAccessibleWidget>
#include <QHash>

class CMenuDlg;

// What screen readers see of a CMenuDlg: a popup menu whose children are its
// items, named by their texts, the current selection checked, the
// highlighted item focused; pressing an item picks it.
class MenuAccessible : public QAccessibleWidget {
public:
    explicit MenuAccessible(CMenuDlg* menu);
    ~MenuAccessible() override;

    // Registers the interface for every CMenuDlg; idempotent.
    static void Install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    CMenuDlg* Menu() const;

    // Item interfaces, made on demand and kept in Qt's cache until this goes.
    mutable QHash<int, QAccessible::Id> children_;
};

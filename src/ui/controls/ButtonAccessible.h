#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

// What screen readers see of the program's own buttons: a push button, a
// check box or (auto-exclusive) a radio button, named by its accessible name
// or caption. Its press and toggle actions click the button as the mouse
// does (just after the call returns), so a check box or page item toggled
// through a screen reader runs the same command (Qt's own interface only
// flips the checked state).
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton* button);

    // Registers the interface for every widget of this class name (a
    // QAbstractButton subclass); idempotent.
    static void Install(const char* className);

    // From the button as it is now: it may become checkable after its
    // interface was made.
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    QAbstractButton* Button() const;
};

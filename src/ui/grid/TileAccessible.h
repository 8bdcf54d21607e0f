#pragma once

#include <QAccessibleWidget>

class CVideoWndDlg;

// What screen readers and UI test tools see of a grid tile: a check box named
// by the file name, described by the entry's state in words ("转码中", ...),
// checked while ticked; its toggle (or press) action ticks it as a click does.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(CVideoWndDlg* tile);

    // Registers the interface for every CVideoWndDlg; idempotent.
    static void Install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    CVideoWndDlg* Tile() const;
};

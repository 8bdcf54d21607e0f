#pragma once

#include <QAccessibleWidget>

class CConvertListItemDlg;

// What screen readers and UI test tools see of a conversion row: a list item
// named by the task's file name and described by its status ("任务等待",
// "已转码：37 %", ...). Its buttons and progress bar are its children.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(CConvertListItemDlg* row);

    // Registers the interface for every CConvertListItemDlg; idempotent.
    static void Install();

    QString text(QAccessible::Text t) const override;

private:
    CConvertListItemDlg* Row() const;
};

#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "app/VerticalScroll.h"
#include "transcode/ConvertEvents.h"
#include "ui/scroll/ScrollBarDriver.h"

class CConvertListItemDlg;

namespace transcode {
class ConversionQueue;
}

// The conversion-list page: one 80-pixel row (CConvertListItemDlg) per task
// of the queue, in queue order, in a vertically scrolling area.
//
// The list follows the queue: it lays its rows out again when the list
// changes (keeping the scroll position, clamped to the new range), refreshes
// a row on its task's events, and on progress repaints only that row's bar
// and status. The rows' buttons reach the queue through posted row commands,
// so no row is destroyed inside its own click.
class CConvertList : public QWidget {
    Q_OBJECT

public:
    CConvertList(QWidget* parent, transcode::ConversionQueue& queue);

    // Places every row for the queue's list and updates the scroll range.
    void Relayout();
    // "清空已完成": the queue removes its finished and stopped tasks.
    void ClearCompleted();

    // The scroll bar's position, from 1 at the top.
    int ScrollPosition() const { return scroll_.scroll().position(); }
    const app::VerticalScroll& scroll() const { return scroll_.scroll(); }
    // The row of a task, null when it has none; and the rows in list order.
    CConvertListItemDlg* RowOf(const QString& key) const { return rows_.value(key, nullptr); }
    QList<CConvertListItemDlg*> Rows() const;
    // The width the rows get: the client less the scroll bar while it shows.
    int RowWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTaskEvent(const transcode::TaskEvent& event);
    void OnProgress(const QString& key, int percent);
    void OnRowCommand(const QString& key, transcode::RowCommand command);
    void PlaceRows();
    void Reveal(const QString& key);
    void MoveFocus(int step);
    CConvertListItemDlg* MakeRow();

    transcode::ConversionQueue& queue_;
    ui::ScrollBarDriver scroll_;
    QHash<QString, CConvertListItemDlg*> rows_;  // by task key; children of this
    QList<QString> order_;                       // keys in list order, as last laid out
};

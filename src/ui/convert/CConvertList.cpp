/*
 * Shows a conversion queue as one child row widget per task, keyed by task key. Relayout rebuilds
 * from the queue's task list: it reuses rows by key, creates missing ones, deletes rows whose
 * tasks left, then sets the scroll range, row indexes and tab order. The scroll driver calls
 * PlaceRows to position the rows shifted by its offset. Task events and progress refresh single
 * rows, and row commands go back to the queue as posted events. Up and Down move the focus between
 * rows; most other keys go to the scroll driver.
 */
#include "ui/convert/CConvertList.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

#include "app/ConvertListGeometry.h"
#include "transcode/ConversionQueue.h"
#include "ui/controls/CKbcButton.h"
#include "ui/convert/CConvertListItemDlg.h"

using app::ConvertListGeometry;
using app::VerticalScroll;
using transcode::ConversionQueue;

namespace {
const QColor kBackground(0xF2, 0xF3, 0xF3);
}  // namespace

CConvertList::CConvertList(QWidget* parent, ConversionQueue& queue)
    : QWidget(parent), queue_(queue), scroll_(*this, [this] { PlaceRows(); }) {
    // paintEvent fills the whole exposed rectangle itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Clicks focus the list but Tab skips it; Tab reaches the rows and their buttons instead.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("转码列表"));

    connect(&queue_, &ConversionQueue::listChanged, this, &CConvertList::Relayout);
    connect(&queue_, &ConversionQueue::taskEvent, this, &CConvertList::OnTaskEvent);
    connect(&queue_, &ConversionQueue::progressChanged, this, &CConvertList::OnProgress);
    // Builds rows for tasks already in the queue when the list is created.
    Relayout();
}

void CConvertList::ClearCompleted() { queue_.ClearCompleted(); }

QList<CConvertListItemDlg*> CConvertList::Rows() const {
    QList<CConvertListItemDlg*> rows;
    // order_ and rows_ are replaced together in Relayout, so each key here has a row.
    for (const QString& key : order_) rows << rows_.value(key);
    return rows;
}

// --- the queue -----------------------------------------------------------------

CConvertListItemDlg* CConvertList::MakeRow() {
    auto* row = new CConvertListItemDlg(this);
    connect(row, &CConvertListItemDlg::commandRequested, this, &CConvertList::OnRowCommand);
    connect(row, &CConvertListItemDlg::focusEntered, this, &CConvertList::Reveal);
    return row;
}

void CConvertList::OnRowCommand(const QString& key, transcode::RowCommand command) {
    // Handled by the queue from the event loop, after the click has returned.
    QCoreApplication::postEvent(&queue_, new transcode::RowCommandEvent(key, command));
}

void CConvertList::OnTaskEvent(const transcode::TaskEvent& event) {
    CConvertListItemDlg* row = RowOf(event.key);
    if (!row) return;
    // A task the queue no longer reports leaves its row unchanged until the next Relayout.
    if (const auto task = queue_.Task(event.key)) row->SetTask(*task);
}

void CConvertList::OnProgress(const QString& key, int percent) {
    if (CConvertListItemDlg* row = RowOf(key)) row->SetProgress(percent);
}

// --- layout --------------------------------------------------------------------

void CConvertList::Relayout() {
    const std::vector<transcode::ConvertTask> tasks = queue_.Tasks();
    QHash<QString, CConvertListItemDlg*> kept;
    QList<QString> order;
    for (const transcode::ConvertTask& task : tasks) {
        // take removes each reused row from rows_, so after the loop rows_ holds only rows of
        // tasks no longer in the queue.
        CConvertListItemDlg* row = rows_.take(task.key);
        if (!row) row = MakeRow();
        row->SetTask(task);
        kept.insert(task.key, row);
        order << task.key;
    }
    // The rows of tasks that went. Row commands are posted, so none of them
    // is inside its own handler here.
    for (CConvertListItemDlg* gone : std::as_const(rows_)) delete gone;
    rows_ = std::move(kept);
    order_ = std::move(order);

    // The position stays where the user left it, within the new range.
    const int page = height();
    // The range is recomputed from the row count and the page height.
    scroll_.SetRange(ConvertListGeometry::kScrollMin,
                     ConvertListGeometry::ScrollMax(int(order_.size()), page), page);

    QWidget* previous = nullptr;
    for (int i = 0; i < order_.size(); ++i) {
        CConvertListItemDlg* row = rows_.value(order_[i]);
        // Indexes start at 1, so the first row gets 1; the row uses it to decide whether its pin
        // may show.
        row->SetRowIndex(i + 1);
        // Rows are created disabled and hidden, and become usable only here.
        row->setEnabled(true);
        row->show();
        // Row, pin, remove button, then the next row.
        for (QWidget* stop : {static_cast<QWidget*>(row), static_cast<QWidget*>(&row->pinButton()),
                              static_cast<QWidget*>(&row->removeButton())}) {
            // This chains the rows' stops across the whole list: for two rows, row1, pin1,
            // remove1, row2, pin2, remove2.
            if (previous) setTabOrder(previous, stop);
            previous = stop;
        }
    }
    update();
}

int CConvertList::RowWidth() const { return width() - scroll_.BarWidth(); }

void CConvertList::PlaceRows() {
    const int width = RowWidth();
    // Rows keep their content rectangles and are shifted up by the offset: with offset 100, a
    // rectangle starting at y 160 is placed at y 60.
    const int offset = scroll_.scroll().Offset();
    for (int i = 0; i < order_.size(); ++i) {
        rows_.value(order_[i])->setGeometry(
            ConvertListGeometry::RowRect(i, width).translated(0, -offset));
    }
}

// A new height changes the page and the scroll range, and a new width changes the row width, so
// the whole layout is redone.
void CConvertList::resizeEvent(QResizeEvent*) { Relayout(); }

// --- scrolling -----------------------------------------------------------------

void CConvertList::wheelEvent(QWheelEvent* event) { scroll_.Wheel(event); }

// Called when a row gains keyboard focus; keys missing from the current order are ignored.
void CConvertList::Reveal(const QString& key) {
    const int index = order_.indexOf(key);
    if (index < 0) return;
    const QRect rect = ConvertListGeometry::RowRect(index, RowWidth());
    // QRect's bottom is inclusive, so one is added to get the row's exclusive end.
    scroll_.Reveal(rect.top(), rect.bottom() + 1);
}

// --- keys and painting ---------------------------------------------------------

void CConvertList::MoveFocus(int step) {
    if (order_.isEmpty()) return;
    int index = -1;
    QWidget* focus = focusWidget();
    for (int i = 0; i < order_.size(); ++i) {
        CConvertListItemDlg* row = rows_.value(order_[i]);
        // The focus may be on the row itself or on one of its buttons.
        if (focus && (focus == row || row->isAncestorOf(focus))) index = i;
    }
    // When no row holds the focus, either arrow goes to the first row; a step past either end does
    // nothing.
    const int target = index < 0 ? 0 : index + step;
    if (target < 0 || target >= order_.size()) return;
    rows_.value(order_[target])->setFocus(Qt::OtherFocusReason);
}

void CConvertList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            MoveFocus(-1);
            break;
        case Qt::Key_Down:
            MoveFocus(1);
            break;
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Accepting these keys keeps them from reaching the parent widgets.
            break;  // swallowed: they close no window from here
        default:
            if (!scroll_.ApplyKey(event->key())) {
                // Keys the driver does not use go to QWidget, which ignores them so they can
                // propagate.
                QWidget::keyPressEvent(event);
                return;
            }
            break;
    }
    event->accept();
}

void CConvertList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the background is painted here; the rows are child widgets that paint themselves.
    painter.fillRect(event->rect(), kBackground);
}

/*
 * A drop-down's list whose rows are painted flat by a private delegate at one fixed height, and
 * whose selection follows the pointer. Moving the mouse makes the row under it current. Releasing
 * the left button, or pressing Return, Enter or Space, goes through Pick. Pick stores the current
 * row's text and emits picked with its index, so the current row is the state that the mouse, the
 * keys and the signal share.
 */
#include "ui/controls/CMyListBox.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/skin/SkinFont.h"

namespace {

const QColor kSelectedFill(0x00, 0xBE, 0xFF);
const QColor kFill(0xC8, 0xC8, 0xC8);

// Flat rows: the selected one in blue with white text, the others grey.
class ItemPainter : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // With single selection and the pointer-following current row, the selected row is the one
        // under the mouse or the one the arrows reached.
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? kSelectedFill : kFill);
        painter->setFont(ui::SkinFont(12));
        painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::WindowText));
        // The text is inset 5 pixels from the left and 2 from the top; the right and bottom edges
        // stay where they are.
        const QRect text = option.rect.adjusted(5, 2, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every row is the same height whatever its text; this agrees with setUniformItemSizes
        // below.
        return {option.rect.width(), CMyListBox::kRowHeight};
    }
};

}  // namespace

CMyListBox::CMyListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ItemPainter(this));
    // Without tracking, move events would arrive only while a button is held, and the selection
    // would not follow a free-moving pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    QPalette colours = palette();
    // The empty area below the last row takes the same fill as the rows.
    colours.setColor(QPalette::Base, kFill);
    setPalette(colours);
}

void CMyListBox::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex under = indexAt(event->position().toPoint());
    // The base class is not called, so dragging does no rubber-band or drag handling. Over empty
    // space the index is invalid, and the last hovered row stays current.
    if (under.isValid() && under.row() != currentRow()) setCurrentRow(under.row());
}

void CMyListBox::mouseReleaseEvent(QMouseEvent* event) {
    // The release picks the current row even when it happens below the last row, since that row is
    // still the last one hovered.
    if (event->button() == Qt::LeftButton) Pick();
}

void CMyListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Pick();
            return;
        default:
            // Arrows and other keys keep the list's own handling, which moves the current row.
            QListWidget::keyPressEvent(event);
    }
}

void CMyListBox::Pick() {
    // With no rows, or no current row, nothing is emitted and the previous picked text is kept.
    // The text is stored before the signal, so handlers can read PickedText.
    if (count() == 0 || currentRow() < 0) return;
    pickedText_ = currentItem()->text();
    emit picked(currentRow());
}

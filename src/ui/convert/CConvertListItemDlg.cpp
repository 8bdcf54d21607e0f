/*
 * One row of the conversion list, drawn from its own copy of a task: thumbnail, name, size, preset
 * and status, plus a child progress bar and the pin and remove buttons. SetTask diffs the new task
 * against the old one to choose between a full repaint, a status-area repaint and an accessibility
 * notice, while SetProgress is the narrow path during conversion. Whether the pin shows is
 * recomputed by UpdatePin from the row index, the state, and the hovered and keyboard-focus flags,
 * and every change to those calls it. Focus changes on the row and, through an event filter, on
 * its two buttons feed the same focus handlers. Button clicks become commandRequested signals
 * carrying the task key.
 */
#include "ui/convert/CConvertListItemDlg.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/ConvertListGeometry.h"
#include "app/ConvertRowLook.h"
#include "ui/controls/CKbcButton.h"
#include "ui/controls/CMyProgressBar.h"
#include "ui/convert/RowAccessible.h"
#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

using app::ConvertListGeometry;
using app::ConvertRowLook;
using transcode::ConvertTask;

namespace {

const QColor kBackground(0xF2, 0xF3, 0xF3);
const QColor kSeparator = QColor::fromRgba(0xFFE8E9ED);
const QColor kFocusRing(0xEE, 0x8E, 0x31);
// The pixel size passed to the skin font for every line of text in the row.
constexpr int kTextPixels = 12;
// The text boxes are 14 pixels high; glyphs may reach a little below.
constexpr int kTextSpill = 4;

// Draws the `source` part of a skin picture (in its 1x pixels) into `target`.
void DrawPart(QPainter& painter, const QRect& target, const QPixmap& picture, const QRect& source) {
    // A null picture draws nothing, and the background fill shows through.
    if (picture.isNull()) return;
    const qreal ratio = picture.devicePixelRatio();
    const QRectF from(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                      source.height() * ratio);
    // The source is given in 1x pixels and scaled by the picture's ratio: at ratio 2, a source of
    // (0,0,60,40) reads (0,0,120,80). Clipping to the picture keeps a smaller picture from being
    // read past its edge.
    painter.drawPixmap(QRectF(target), picture, from.intersected(QRectF(picture.rect())));
}

void DrawWhole(QPainter& painter, const QRect& target, const QPixmap& picture) {
    // Uses the top-left part of the picture that is the same size as the target.
    DrawPart(painter, target, picture, QRect(QPoint(0, 0), target.size()));
}

// A line of text from the top-left of `box`, cut short with "…" where it
// would leave the box.
void DrawLine(QPainter& painter, const QRect& box, QRgb colour, const QString& text) {
    if (text.isEmpty()) return;
    painter.setPen(QColor::fromRgba(colour));
    // Eliding is by width only; TextDontClip lets descenders go below the box, which the text
    // spill allows for.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine,
                     shown);
}

bool IsKeyboardReason(Qt::FocusReason reason) {
    // OtherFocusReason counts as keyboard because the list's arrow-key moves use it; mouse and
    // window reasons do not.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::OtherFocusReason || reason == Qt::ShortcutFocusReason;
}

}  // namespace

CConvertListItemDlg::CConvertListItemDlg(QWidget* parent)
    : QWidget(parent),
      placeholder_(ui::SkinPixmap(QStringLiteral("Convert\\NoVideoSrc.png"))),
      converted_(ui::SkinPixmap(QStringLiteral("Convert\\Converted.png"))),
      error_(ui::SkinPixmap(QStringLiteral("Convert\\Error.png"))),
      tip_(ui::SkinPixmap(QStringLiteral("Convert\\Tip.png"))),
      progress_(new CMyProgressBar(this)),
      pin_(new CKbcButton(this)),
      remove_(new CKbcButton(this)) {
    RowAccessible::Install();
    // QRect's right edge is inclusive, so the row ends one pixel past the remove button's right.
    resize(ConvertListGeometry::kRemoveRect.right() + 1, ConvertListGeometry::kRowHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);  // the pin shows on any move over the row
    // The row is reached by Tab only; a mouse press sends the focus to the list instead.
    setFocusPolicy(Qt::TabFocus);

    progress_->setGeometry(ConvertListGeometry::kProgressRect);
    progress_->SetRange(0, 100);
    progress_->SetPos(0);
    // It fills its box itself: the row underneath need not be repainted
    // with it.
    progress_->setAttribute(Qt::WA_OpaquePaintEvent);

    // With an empty skin name no picture is loaded, so the pin is drawn from its caption and kind
    // alone.
    pin_->SetImage(QString(), QStringLiteral("置顶"));
    pin_->SetKind(6);
    pin_->SetBackgroundStyle(1);
    pin_->setGeometry(ConvertListGeometry::kPinRect);
    pin_->SetHandCursor(true);
    // The pin stays hidden until UpdatePin finds it wanted.
    pin_->hide();
    connect(pin_, &CKbcButton::clicked, this, &CConvertListItemDlg::RequestMoveToTop);

    // The caption for state 0 is only the start; SetTask replaces it with the caption for each
    // task state.
    remove_->SetImage(QStringLiteral("Convert\\Close.png"), ConvertRowLook::RemoveCaption(0));
    remove_->SetKind(7);
    remove_->SetBackgroundStyle(6);
    remove_->setGeometry(ConvertListGeometry::kRemoveRect);
    remove_->SetHandCursor(true);
    connect(remove_, &CKbcButton::clicked, this, &CConvertListItemDlg::RequestRemove);

    // A click leaves the focus where it was (on the list, so the wheel and
    // the keys go on scrolling it); the keyboard reaches them with Tab.
    for (CKbcButton* button : {pin_, remove_}) {
        button->setFocusPolicy(Qt::TabFocus);
        // The filter lets the row follow focus entering and leaving its buttons.
        button->installEventFilter(this);
    }
    // Stays unusable and invisible until the list's Relayout enables and shows it.
    setEnabled(false);
    hide();
}

// --- the task ------------------------------------------------------------------

void CConvertListItemDlg::SetTexts(const ConvertTask& task) {
    sizeText_ = ConvertRowLook::SizeText(task.size);
    // An empty path leaves the thumbnail null, so the placeholder is drawn instead. SetTask calls
    // this only when the source fields change, so the file is not reloaded on every update.
    thumbnail_ = task.thumbnailPath.isEmpty() ? QPixmap() : QPixmap(task.thumbnailPath);
    setToolTip(task.name);
    setAccessibleName(task.name);
    textsSet_ = true;
}

void CConvertListItemDlg::SetTask(const ConvertTask& task) {
    // A copy, since task_ is overwritten below and the old values are still needed for the
    // comparisons.
    const ConvertTask before = task_;
    const bool fresh = !textsSet_;
    if (fresh || task.name != before.name || task.size != before.size ||
        task.thumbnailPath != before.thumbnailPath)
        SetTexts(task);
    task_ = task;

    // The bar, its visibility, the remove caption and the pin are set on every call, whether or
    // not anything changed.
    progress_->SetPos(task.progress);
    progress_->setVisible(ConvertRowLook::ProgressShown(task.state));
    remove_->setText(ConvertRowLook::RemoveCaption(task.state));
    UpdatePin();

    // Any change to a drawn field repaints the whole row. A change in progress alone repaints only
    // the status area, and no change repaints nothing.
    if (fresh || task.state != before.state || task.name != before.name ||
        task.size != before.size || task.thumbnailPath != before.thumbnailPath ||
        task.preset.name != before.preset.name) {
        update();
    } else if (task.progress != before.progress) {
        update(ConvertListGeometry::StatusArea());
    }
    // The first call only fills the row, so it sends no accessibility event.
    if (!fresh) TellAccessibility(before.state);
}

void CConvertListItemDlg::SetRowIndex(int index) {
    rowIndex_ = index;
    UpdatePin();
}

void CConvertListItemDlg::SetProgress(int percent) {
    // Progress counts only while converting. A report arriving after the state moved on, or one
    // repeating the current percent, is dropped: with the task stopped at 40, a late 45 leaves 40.
    if (task_.state != transcode::TS_CONVERTING || task_.progress == percent) return;
    task_.progress = percent;
    progress_->SetPos(percent);
    update(ConvertListGeometry::StatusArea());
}

QString CConvertListItemDlg::StatusText() const {
    return ConvertRowLook::StatusOf(task_.state, task_.progress).text;
}

// Stopped and interrupted tasks get their own spoken wording; every other state reads the visible
// status text.
QString CConvertListItemDlg::AccessibleStatus() const {
    switch (task_.state) {
        case transcode::TS_STOPPED:
            return QStringLiteral("已停止");
        case transcode::TS_INTERRUPTED:
            return QStringLiteral("转码已中断");
        default:
            return StatusText();
    }
}

void CConvertListItemDlg::TellAccessibility(int stateBefore) {
    // Only a change of state is announced, and only while an accessibility client is active.
    if (!QAccessible::isActive() || stateBefore == task_.state) return;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

// --- the buttons ---------------------------------------------------------------

void CConvertListItemDlg::RequestRemove() {
    emit commandRequested(task_.key, transcode::RowCommand::Remove);
}

void CConvertListItemDlg::RequestMoveToTop() {
    emit commandRequested(task_.key, transcode::RowCommand::MoveToTop);
    // The row is about to leave its place under the pointer, so the hover is cleared and the pin
    // hides.
    SetHovered(false);
}

// The pin shows while the mouse is over a row that may move up, or while the
// keyboard is in it (so it can be reached without a mouse).
void CConvertListItemDlg::UpdatePin() {
    const bool wanted =
        ConvertRowLook::PinShown(rowIndex_, task_.state) && (hovered_ || keyboardWithin_);
    // setVisible is called only on a change.
    if (pin_->isVisible() != wanted) pin_->setVisible(wanted);
}

void CConvertListItemDlg::SetHovered(bool hovered) {
    hovered_ = hovered;
    UpdatePin();
}

// --- mouse ---------------------------------------------------------------------

void CConvertListItemDlg::mouseMoveEvent(QMouseEvent* event) {
    // Only the first move after leaving sets the hover.
    if (!hovered_) SetHovered(true);
    QWidget::mouseMoveEvent(event);
}

void CConvertListItemDlg::wheelEvent(QWheelEvent* event) {
    // The list scrolls, wherever over it the wheel turns.
    if (parentWidget()) QCoreApplication::sendEvent(parentWidget(), event);
}

void CConvertListItemDlg::leaveEvent(QEvent* event) {
    // Moving onto the pin is not leaving the row.
    if (!ConvertListGeometry::kPinRect.contains(mapFromGlobal(QCursor::pos()))) SetHovered(false);
    QWidget::leaveEvent(event);
}

void CConvertListItemDlg::hideEvent(QHideEvent* event) {
    // A hidden row never sees the mouse leave.
    hovered_ = false;
    UpdatePin();
    QWidget::hideEvent(event);
}

void CConvertListItemDlg::mousePressEvent(QMouseEvent* event) {
    // The list takes the focus, so the wheel and the keys scroll it.
    if (event->button() == Qt::LeftButton &&
        !ConvertListGeometry::kPresetBox.contains(event->position().toPoint()) && parentWidget()) {
        parentWidget()->setFocus(Qt::MouseFocusReason);
        update();
    }
    // The press is always accepted, so it goes no further up. Inside the preset box the focus is
    // left where it is.
    event->accept();
}

// --- focus ---------------------------------------------------------------------

void CConvertListItemDlg::OnFocusIn(QFocusEvent* event) {
    // Window activation is ignored, so switching windows keeps the keyboard flag as it was.
    if (event->reason() == Qt::ActiveWindowFocusReason) return;
    // A mouse reason clears the flag, so a clicked row shows neither the ring nor a keyboard-only
    // pin.
    keyboardWithin_ = IsKeyboardReason(event->reason());
    UpdatePin();
    update();
}

void CConvertListItemDlg::OnFocusOut() {
    // By now the application's focus widget is the one that takes over.
    const QWidget* now = QApplication::focusWidget();
    // Focus moving between the row and its own buttons keeps the keyboard flag.
    if (now && (now == this || isAncestorOf(now))) return;
    if (now == nullptr && !isActiveWindow()) return;  // the window went away
    keyboardWithin_ = false;
    UpdatePin();
    update();
}

void CConvertListItemDlg::focusInEvent(QFocusEvent* event) {
    OnFocusIn(event);
    // Only keyboard arrivals ask the list to scroll this row into view.
    if (keyboardWithin_) emit focusEntered(task_.key);
    QWidget::focusInEvent(event);
}

void CConvertListItemDlg::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::ActiveWindowFocusReason) OnFocusOut();
    QWidget::focusOutEvent(event);
}

bool CConvertListItemDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pin_ || watched == remove_) {
        if (event->type() == QEvent::FocusIn) {
            auto* focus = static_cast<QFocusEvent*>(event);
            OnFocusIn(focus);
            if (keyboardWithin_) emit focusEntered(task_.key);
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
            OnFocusOut();
        }
    }
    // The filter only watches: every event still reaches the buttons.
    return QWidget::eventFilter(watched, event);
}

// --- painting ------------------------------------------------------------------

void CConvertListItemDlg::paintEvent(QPaintEvent* event) {
    using G = ConvertListGeometry;
    // Each part below is drawn only if it meets the exposed rectangle, so a status-area update
    // skips the rest.
    const QRect exposed = event->rect();
    QPainter painter(this);
    painter.fillRect(exposed, kBackground);
    painter.setFont(ui::SkinFont(kTextPixels));
    const auto spilled = [](const QRect& box) { return box.adjusted(0, 0, 0, kTextSpill); };

    if (exposed.intersects(G::kThumbnailRect)) {
        DrawPart(painter, G::kThumbnailRect, thumbnail_.isNull() ? placeholder_ : thumbnail_,
                 G::kThumbnailSource);
    }
    const ConvertRowLook::Status status = ConvertRowLook::StatusOf(task_.state, task_.progress);
    if (status.errorBadge && exposed.intersects(G::kErrorBadgeRect))
        DrawWhole(painter, G::kErrorBadgeRect, error_);

    if (exposed.intersects(spilled(G::kNameRect)))
        DrawLine(painter, G::kNameRect, ConvertRowLook::NameColour(task_.state), task_.name);
    if (exposed.intersects(spilled(G::kSizeRect)))
        DrawLine(painter, G::kSizeRect, ConvertRowLook::SizeColour(task_.state), sizeText_);
    if (exposed.intersects(G::kPresetBox)) {
        // The preset text box runs from its anchor to the preset box's right edge and is 14 pixels
        // high, since the bottom coordinate is inclusive.
        const QRect text(G::kPresetTextAt,
                         QPoint(G::kPresetBox.right(), G::kPresetTextAt.y() + 13));
        DrawLine(painter, text, ConvertRowLook::kPresetColour, task_.preset.name);
    }

    if (exposed.intersects(G::StatusArea())) {
        if (status.converted) DrawWhole(painter, G::kConvertedIconRect, converted_);
        // The status text box has the status rectangle's size and sits at the point the status
        // gives, which may move with the icons.
        DrawLine(painter, QRect(status.textAt, G::kStatusRect.size()), status.colour, status.text);
        if (status.tip) DrawWhole(painter, G::kTipIconRect, tip_);
    }

    const QLine separator = G::Separator(width());
    painter.setPen(kSeparator);
    // The separator is drawn on every paint, whatever the exposed area.
    painter.drawLine(separator);

    // The ring shows only while the row itself holds keyboard focus, not while one of its buttons
    // does.
    if (keyboardWithin_ && hasFocus()) {
        painter.setPen(kFocusRing);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

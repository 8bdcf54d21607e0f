/*
 * Paints a skinned QAbstractButton from a vertical strip of state rows plus a caption. It picks a
 * tab layout, a check-box glyph layout or the plain row-and-caption layout from the background
 * style, the kind and whether the button is checkable. Row() maps state to a strip row: 3 when
 * disabled, 2 when pressed or checked, 1 when hovered and 0 otherwise. Hover shows only after a
 * timer delay from entering, and it is cleared on leave, on hide and when the enabled state
 * changes. The focus ring is drawn only while keyboardFocus_, set from focus reasons and key
 * presses, says focus came from the keyboard.
 */
#include "ui/controls/CKbcButton.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>

#include "ui/controls/ButtonAccessible.h"
#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

namespace {

const QColor kFocusRing(0xEE, 0x8E, 0x31);
const QColor kDarkText(0xFF, 0xFF, 0xFF);
const QColor kLightText(0x3E, 0x3D, 0x42);
const QColor kDimText(0x76, 0x76, 0x76);
const QColor kTabFill(0xF2, 0xF3, 0xF3);
const QColor kTabLine(0xD9, 0xD9, 0xD9);
const QColor kTabCheckedText(0xF1, 0x94, 0x10);
const QColor kCheckText(0x3E, 0x3D, 0x40);

// The side of the check-box glyph. DrawCheckGlyph reads its rows from y 0, 14 and 28 of the strip.
constexpr int kGlyph = 14;

// The colour each background style clears to; style 0 leaves the parent's
// pixels in place.
QColor BackgroundColour(int style) {
    static const QRgb kColours[] = {0,          0xFFF2F3F3, 0xFFF8F8F8, 0xFF57565B,
                                    0xFF3E3D42, 0xFFEEEEEE, 0xFFF2F3F3, 0xFFEAE9E6,
                                    0xFFF7F7F7, 0xFFF1DDCA, 0xFFFFFFFF};
    // Style 0 and any value outside 1 to 10 return an invalid colour, so paintEvent fills nothing.
    if (style <= 0 || style > 10) return {};
    return QColor::fromRgba(kColours[style]);
}

bool IsDarkStyle(int style) { return style == 3 || style == 4; }

// Kinds not listed fall back to a 12 px caption.
int CaptionPixelSize(int kind) {
    switch (kind) {
        case 1:
        case 3:
        case 8:
            return 14;
        case 9:
        case 10:
            return 16;
        default:
            return 12;
    }
}

struct CaptionBox {
    QRect box;
    Qt::Alignment alignment;
};

// Where a caption goes. Plain buttons carry their caption after a 25 px
// glyph; dialog buttons (kind 3) place two- and four-character captions so
// that they look centred in the 90 px picture; the rest are centred.
CaptionBox PlaceCaption(int kind, const QString& caption, int row, QSize size) {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    if (kind == 0) {
        if (caption == QLatin1String("Convert")) return {QRect(25, 4, 70, 25), left};
        // The Delete caption moves 3 px further right in row 3, the disabled row.
        if (caption == QLatin1String("Delete")) return {QRect(row == 3 ? 28 : 25, 4, 70, 25), left};
        return {QRect(25, 4, 40, 25), left};
    }
    if (kind == 1) return {QRect(20, 0, size.width() - 20, size.height()), left};
    if (kind == 3 && (caption.size() == 2 || caption.size() == 4)) {
        // For example, a two-character caption starts at x 28 and a four-character one at x 14,
        // both left-aligned.
        const int x = caption.size() == 2 ? 28 : 14;
        return {QRect(x, 0, size.width() - x, size.height()), left};
    }
    return {QRect(QPoint(0, 0), size), Qt::AlignCenter};
}

}  // namespace

CKbcButton::CKbcButton(QWidget* parent) : QAbstractButton(parent) {
    // Constructing further buttons only inserts the same class name again.
    ButtonAccessible::Install("CKbcButton");
    setFocusPolicy(Qt::StrongFocus);
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(kHoverDelayMs);
    hoverTimer_.setTimerType(Qt::PreciseTimer);
    // Hover appears only after the mouse has stayed inside for kHoverDelayMs.
    connect(&hoverTimer_, &QTimer::timeout, this, [this] { SetHovered(true); });
}

void CKbcButton::SetImage(const QString& skinName, const QString& caption) {
    // An empty skin name keeps the current picture and changes only the caption.
    if (!skinName.isEmpty()) image_ = ui::SkinPixmap(skinName);
    // QAbstractButton reports its text as the accessible name unless the
    // owner set one.
    setText(caption);
    update();
}

void CKbcButton::SetSize(int width, int height) {
    // updateGeometry makes a layout read sizeHint again, and sizeHint returns this size.
    resize(width, height);
    updateGeometry();
}

// A layout keeps the size the owner gave.
QSize CKbcButton::sizeHint() const { return size(); }

void CKbcButton::SetChecked(bool checked) {
    // Unlike setChecked, this also repaints; it is ignored on a button that is not checkable.
    if (!isCheckable()) return;
    setChecked(checked);
    update();
}

void CKbcButton::SetKind(int kind) {
    kind_ = kind;
    update();
}

void CKbcButton::SetBackgroundStyle(int style) {
    background_ = style;
    update();
}

void CKbcButton::SetDisabled(bool disabled) { setEnabled(!disabled); }

void CKbcButton::SetHandCursor(bool on) {
    if (!on) {
        unsetCursor();
        return;
    }
    const QPixmap hand = ui::SkinPixmap(QStringLiteral("Comm\\Hand.png"));
    if (hand.isNull())
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(QCursor(hand, 10, 1));  // the fingertip
}

// Disabled comes before pressed or checked, which comes before hover. For example, a checked
// button under the mouse uses row 2.
int CKbcButton::Row() const {
    if (!isEnabled()) return 3;
    if (isDown() || isChecked()) return 2;
    if (hovered_) return 1;
    return 0;
}

void CKbcButton::SetHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    update();
}

void CKbcButton::enterEvent(QEnterEvent* event) {
    // Entering again while the timer is already running does not restart it.
    if (!hovered_ && !hoverTimer_.isActive()) hoverTimer_.start();
    QAbstractButton::enterEvent(event);
}

void CKbcButton::leaveEvent(QEvent* event) {
    hoverTimer_.stop();
    // Leaving cancels a pending hover and clears one already shown.
    SetHovered(false);
    QAbstractButton::leaveEvent(event);
}

void CKbcButton::hideEvent(QHideEvent* event) {
    // A hidden button may never see the mouse leave.
    hoverTimer_.stop();
    SetHovered(false);
    QAbstractButton::hideEvent(event);
}

void CKbcButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        hoverTimer_.stop();
        // Enabling or disabling drops any hover, whether shown or still pending.
        hovered_ = false;
        update();
    }
    QAbstractButton::changeEvent(event);
}

void CKbcButton::focusInEvent(QFocusEvent* event) {
    // The ring is for keyboard users: a click gives focus without one. A
    // window coming back keeps what its button showed before.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        keyboardFocus_ =
            event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason;
    QAbstractButton::focusInEvent(event);
}

void CKbcButton::focusOutEvent(QFocusEvent* event) {
    // Losing focus to another widget clears the flag. Losing it because the window deactivates
    // keeps the flag for when the window comes back.
    if (event->reason() != Qt::ActiveWindowFocusReason) keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

void CKbcButton::keyPressEvent(QKeyEvent* event) {
    if (!keyboardFocus_) {
        // A key press on a button that was focused by the mouse turns the ring on from then on.
        keyboardFocus_ = true;
        update();
    }
    // Space is the base class's; Enter presses a focused button too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeats are ignored, so holding Enter down clicks only once.
    if (enter && !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CKbcButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor fill = BackgroundColour(background_);
    if (fill.isValid()) painter.fillRect(rect(), fill);

    const int row = Row();
    // The tab test comes first, so a checkable kind-1 button on background 5 draws as a tab, not
    // as a check box.
    if (isCheckable() && background_ == 5) {
        DrawTab(painter, row);
    } else if (kind_ == 1 && background_ == 1) {
        DrawCheckGlyph(painter);
    } else {
        DrawStateRow(painter, row);
        DrawCaption(painter, row);
    }
    // Both conditions are needed because keyboardFocus_ outlives focus while the window is
    // inactive.
    if (keyboardFocus_ && hasFocus()) DrawFocusRing(painter);
}

void CKbcButton::DrawStateRow(QPainter& painter, int row) const {
    if (image_.isNull()) return;
    const qreal ratio = image_.devicePixelRatio();
    const int rowHeight = height();
    // Heights are compared in device-independent pixels: a 2x strip 160 px tall counts as 80.
    const int pictureHeight = qRound(image_.height() / ratio);
    // A strip without the wanted row (three rows, or a single picture) shows
    // its first row; dimmed when it stands in for the disabled one.
    const bool present = (row + 1) * rowHeight <= pictureHeight;
    const int top = present ? row * rowHeight : 0;
    const int sourceHeight = qMin(rowHeight, pictureHeight - top);
    // A picture shorter than the button yields a partial row, which is stretched over the whole
    // button.
    if (sourceHeight <= 0) return;
    // The source rectangle is in the pixmap's device pixels, so the vertical offsets are scaled by
    // the ratio.
    const QRectF source(0, top * ratio, image_.width(), sourceHeight * ratio);
    painter.save();
    if (!present && row == 3) painter.setOpacity(0.4);
    painter.drawPixmap(QRectF(rect()), image_, source);
    painter.restore();
}

void CKbcButton::DrawCheckGlyph(QPainter& painter) const {
    if (!image_.isNull()) {
        const qreal ratio = image_.devicePixelRatio();
        // The glyph has no disabled row; only the text is dimmed when the button is disabled.
        const int top = (isChecked() || isDown()) ? 2 * kGlyph : (hovered_ ? kGlyph : 0);
        painter.drawPixmap(QRectF(2, 2, kGlyph, kGlyph), image_,
                           QRectF(0, top * ratio, kGlyph * ratio, kGlyph * ratio));
    }
    painter.setFont(ui::SkinFont(14));
    painter.setPen(isEnabled() ? kCheckText : kDimText);
    painter.drawText(QRect(20, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

void CKbcButton::DrawTab(QPainter& painter, int row) const {
    // The tab fill goes under the state row, and the 1 px lines at top and bottom are drawn over
    // it.
    painter.fillRect(rect(), kTabFill);
    DrawStateRow(painter, row);
    painter.fillRect(QRect(0, 0, width(), 1), kTabLine);
    painter.fillRect(QRect(0, height() - 1, width(), 1), kTabLine);
    painter.setFont(ui::SkinFont(14));
    // A checked tab keeps its checked text colour even when it is disabled.
    painter.setPen(isChecked() ? kTabCheckedText : (isEnabled() ? kLightText : kDimText));
    painter.drawText(QRect(33, 6, width() - 33, height() - 6), Qt::AlignLeft | Qt::AlignTop,
                     text());
}

void CKbcButton::DrawCaption(QPainter& painter, int row) const {
    if (text().isEmpty()) return;
    const CaptionBox place = PlaceCaption(kind_, text(), row, size());
    painter.setFont(ui::SkinFont(CaptionPixelSize(kind_)));
    // On dark styles the caption keeps the same text colour even when the button is disabled.
    if (IsDarkStyle(background_))
        painter.setPen(kDarkText);
    else
        painter.setPen(row == 3 ? kDimText : kLightText);
    painter.drawText(place.box, place.alignment, text());
}

void CKbcButton::DrawFocusRing(QPainter& painter) const {
    painter.save();
    painter.setPen(QPen(kFocusRing, 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by 1 px so that the ring's right and bottom edges stay inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.restore();
}

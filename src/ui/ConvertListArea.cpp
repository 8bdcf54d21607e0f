#include "ui/ConvertListArea.h"

#include <QKeyEvent>
#include <QMovie>
#include <QPainter>

#include "ui/controls/ButtonAccessible.h"
#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

namespace {

const QColor kRail(0x3E, 0x3D, 0x42);
const QColor kCaption = QColor::fromRgba(0xFF99989C);
const QColor kCaptionLit(0xFF, 0xFF, 0xFF);
const QColor kFocusRing(0xEE, 0x8E, 0x31);

// Where the 48 x 48 animation goes in the item.
const QRect kAnimationBox(20, 0, 48, 48);

// The animation's frames are painted on a ground of their own (the frame's
// corner colour). That ground is cut out so the row's hover or selection
// fill shows around the turning glyph.
QImage WithoutGround(const QImage& frame) {
    QImage image = frame.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return image;
    const QRgb ground = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == ground) line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

}  // namespace

ConvertListArea::ConvertListArea(QWidget* parent)
    : QAbstractButton(parent),
      rows_(ui::SkinPixmap(QStringLiteral("LeftMenu\\ConvertList.png"))),
      movie_(new QMovie(this)) {
    ButtonAccessible::Install("ConvertListArea");
    setCheckable(true);
    setText(QStringLiteral("转码"));
    setFocusPolicy(Qt::StrongFocus);
    resize(kWidth, kHeight);
    const QPixmap hand = ui::SkinPixmap(QStringLiteral("Comm\\Hand.png"));
    if (hand.isNull())
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(QCursor(hand, 10, 1));  // the fingertip

    movie_->setFileName(ui::SkinPath(QStringLiteral("LeftMenu\\ConvertList.gif")));
    movie_->setCacheMode(QMovie::CacheAll);
    connect(movie_, &QMovie::frameChanged, this, [this] { update(kAnimationBox); });
}

void ConvertListArea::SetAnimating(bool on) {
    if (animating_ == on) return;
    animating_ = on;
    UpdateMovie();
    update();
}

bool ConvertListArea::IsAnimating() const { return movie_->state() == QMovie::Running; }

// Runs the animation only where someone can see it.
void ConvertListArea::UpdateMovie() {
    if (animating_ && isVisible()) {
        if (movie_->state() == QMovie::NotRunning) movie_->start();
        movie_->setPaused(false);
    } else if (movie_->state() == QMovie::Running) {
        movie_->setPaused(true);
    }
}

int ConvertListArea::Row() const {
    if (isChecked()) return 2;
    if (hovered_) return 1;
    return 0;
}

void ConvertListArea::SetHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    update();
}

void ConvertListArea::enterEvent(QEnterEvent* event) {
    SetHovered(true);
    QAbstractButton::enterEvent(event);
}

void ConvertListArea::leaveEvent(QEvent* event) {
    SetHovered(false);
    QAbstractButton::leaveEvent(event);
}

void ConvertListArea::showEvent(QShowEvent* event) {
    UpdateMovie();
    QAbstractButton::showEvent(event);
}

void ConvertListArea::hideEvent(QHideEvent* event) {
    // A hidden item never sees the mouse leave.
    SetHovered(false);
    UpdateMovie();
    QAbstractButton::hideEvent(event);
}

void ConvertListArea::focusInEvent(QFocusEvent* event) {
    // The ring is for keyboard users; a window coming back keeps its ring.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        keyboardFocus_ =
            event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ConvertListArea::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::ActiveWindowFocusReason) keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

void ConvertListArea::keyPressEvent(QKeyEvent* event) {
    if (!keyboardFocus_) {
        keyboardFocus_ = true;
        update();
    }
    // Space is the base class's; Enter picks the item too, as on the
    // skinned buttons beside it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ConvertListArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kRail);
    const int row = Row();
    DrawRow(painter, row);
    if (animating_) DrawAnimation(painter, row);

    painter.setFont(ui::SkinFont(12, true));
    painter.setPen(row > 0 ? kCaptionLit : kCaption);
    painter.drawText(rect(), Qt::AlignCenter, text());

    if (keyboardFocus_ && hasFocus()) {
        painter.setPen(QPen(kFocusRing, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ConvertListArea::DrawRow(QPainter& painter, int row) const {
    if (rows_.isNull()) return;
    const qreal ratio = rows_.devicePixelRatio();
    painter.drawPixmap(QRectF(0, 0, kWidth, kHeight), rows_,
                       QRectF(0, row * kHeight * ratio, kWidth * ratio, kHeight * ratio));
}

// The row's colour at `at` over the rail: what the animation's ground is
// replaced with, hiding the row's still glyph beneath.
QColor ConvertListArea::RowGround(int row, QPoint at) const {
    QImage dot(1, 1, QImage::Format_ARGB32_Premultiplied);
    dot.fill(kRail);
    if (!rows_.isNull()) {
        const qreal ratio = rows_.devicePixelRatio();
        QPainter painter(&dot);
        painter.drawPixmap(QRectF(0, 0, 1, 1), rows_,
                           QRectF(at.x() * ratio, (row * kHeight + at.y()) * ratio, 1, 1));
    }
    return dot.pixelColor(0, 0);
}

void ConvertListArea::DrawAnimation(QPainter& painter, int row) const {
    const QImage frame = movie_->currentImage();
    if (frame.isNull()) return;
    painter.fillRect(kAnimationBox, RowGround(row, kAnimationBox.topLeft()));
    painter.drawImage(kAnimationBox, WithoutGround(frame));
}

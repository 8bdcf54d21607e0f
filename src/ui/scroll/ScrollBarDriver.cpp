/*
 * Ties a QScrollBar to an app::VerticalScroll that owns the scroll position. The bar's actions and
 * value changes go into the model. Changes made through SetRange, Apply, Reveal or Wheel are
 * pushed to the bar with syncing_ set, so OnValue ignores the valueChanged they cause. After each
 * change of position, place_ moves the owner's contents. The bar starts hidden and only appears
 * once SetRange finds something to scroll.
 */
#include "ui/scroll/ScrollBarDriver.h"

#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <utility>

using app::VerticalScroll;

namespace ui {

ScrollBarDriver::ScrollBarDriver(QWidget& owner, std::function<void()> place)
    : owner_(owner), place_(std::move(place)), bar_(new QScrollBar(Qt::Vertical, &owner)) {
    bar_->setSingleStep(VerticalScroll::kLine);
    // NoFocus keeps keyboard focus on the owner, where Page Up/Down, Home and End reach ApplyKey.
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->hide();
    bar_->installEventFilter(this);
    connect(bar_, &QScrollBar::actionTriggered, this, &ScrollBarDriver::OnAction);
    connect(bar_, &QScrollBar::valueChanged, this, &ScrollBarDriver::OnValue);
}

// isVisibleTo(&owner_) rather than isVisible, so the width is counted while the owner itself is
// not shown yet.
int ScrollBarDriver::BarWidth() const { return bar_->isVisibleTo(&owner_) ? bar_->width() : 0; }

void ScrollBarDriver::SetRange(int min, int max, int page) {
    scroll_.SetRange(min, max, page);
    // setRange and setValue can emit valueChanged; without syncing_ set, OnValue would write the
    // bar's intermediate values back into scroll_.
    syncing_ = true;
    bar_->setRange(scroll_.min(), scroll_.End());
    bar_->setPageStep(scroll_.page());
    bar_->setValue(scroll_.position());
    syncing_ = false;
    // The style's scroll bar extent sets the width; the bar spans the owner's full height at its
    // right edge and is raised above the owner's other children.
    const int extent = owner_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar_);
    bar_->setGeometry(owner_.width() - extent, 0, extent, owner_.height());
    bar_->setVisible(scroll_.Scrolls());
    bar_->raise();
    // place_ runs even if the position looks unchanged, since the new range may have clamped it or
    // the owner's size changed.
    place_();
}

void ScrollBarDriver::Apply(VerticalScroll::Request request) {
    const int before = scroll_.position();
    scroll_.Apply(request);
    ShowScrolled(before);
}

void ScrollBarDriver::Reveal(int top, int bottom, int margin) {
    const int before = scroll_.position();
    scroll_.Reveal(top, bottom, margin);
    ShowScrolled(before);
}

void ScrollBarDriver::Wheel(QWheelEvent* event) {
    const int before = scroll_.position();
    scroll_.Wheel(event->angleDelta().y());
    ShowScrolled(before);
    event->accept();
}

bool ScrollBarDriver::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over the bar scrolls as over the contents: a line per notch.
    if (watched == bar_ && event->type() == QEvent::Wheel) {
        // Returning true stops the bar's own wheel handling, which would step by its own amount
        // instead of the model's line.
        Wheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ScrollBarDriver::ShowScrolled(int before) {
    // When the model did not move, for example at the top already, neither the bar nor the
    // contents are touched.
    if (scroll_.position() == before) return;
    syncing_ = true;
    bar_->setValue(scroll_.position());
    syncing_ = false;
    place_();
}

void ScrollBarDriver::OnAction(int action) {
    using Request = VerticalScroll::Request;
    Request request;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            request = Request::LineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            request = Request::LineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            request = Request::PageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            request = Request::PageUp;
            break;
        case QAbstractSlider::SliderToMinimum:
            request = Request::Top;
            break;
        case QAbstractSlider::SliderToMaximum:
            request = Request::Bottom;
            break;
        case QAbstractSlider::SliderMove:
            request = Request::ThumbTrack;
            break;
        // Any other action keeps the move the bar made itself.
        default:
            return;
    }
    // The bar has moved its thumb its own way; the position is ours.
    bar_->setSliderPosition(scroll_.Apply(request, bar_->sliderPosition()));
}

void ScrollBarDriver::OnValue(int value) {
    // Skips the valueChanged caused by this class's own setValue calls.
    if (syncing_) return;
    scroll_.ScrollTo(value);
    place_();
}

bool ScrollBarDriver::ApplyKey(int key) {
    using Request = app::VerticalScroll::Request;
    switch (key) {
        case Qt::Key_PageUp:
            Apply(Request::PageUp);
            return true;
        case Qt::Key_PageDown:
            Apply(Request::PageDown);
            return true;
        case Qt::Key_Home:
            Apply(Request::Top);
            return true;
        case Qt::Key_End:
            Apply(Request::Bottom);
            return true;
        default:
            // Arrow keys and all other keys return false, so the owner can handle them itself.
            return false;
    }
}

}  // namespace ui

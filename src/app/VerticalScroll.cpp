/*
 * Keeps a scroll position within [min, End()] and turns bar requests and wheel deltas into new
 * positions. Every move goes through ScrollTo, which clamps, and SetRange clamps the kept position
 * again when the range changes.
 */
#include "app/VerticalScroll.h"

#include <algorithm>

namespace app {

void VerticalScroll::SetRange(int min, int max, int page) {
    min_ = min;
    max_ = std::max(min, max);
    page_ = std::max(0, page);
    position_ = Clamp(position_);
}

// Example: min 1, max 500, page 100 give 401, so the last page covers 401..500; a page larger than
// the range gives min.
int VerticalScroll::End() const { return std::max(min_, max_ - page_ + 1); }

int VerticalScroll::Clamp(int position) const { return std::clamp(position, min_, End()); }

int VerticalScroll::ScrollTo(int position) {
    position_ = Clamp(position);
    return position_;
}

int VerticalScroll::Reveal(int top, int bottom, int margin) {
    const int offset = Offset();
    // Offsets count from min, so the target is min plus the wanted offset: top 300, margin 10 and
    // offset 400 scroll to min + 290.
    if (top - margin < offset) return ScrollTo(min_ + top - margin);
    if (bottom + margin > offset + page_) return ScrollTo(min_ + bottom + margin - page_);
    return position_;
}

int VerticalScroll::Apply(Request request, int track) {
    switch (request) {
        case Request::LineUp:
            return ScrollTo(position_ - kLine);
        case Request::LineDown:
            return ScrollTo(position_ + kLine);
        case Request::PageUp:
            return ScrollTo(position_ - page_);
        case Request::PageDown:
            return ScrollTo(position_ + page_);
        case Request::ThumbTrack:
            return ScrollTo(track);
        case Request::Top:
            return ScrollTo(min_);
        case Request::Bottom:
            return ScrollTo(End());
        case Request::ThumbPosition:
        case Request::EndScroll:
            break;
    }
    return position_;
}

int VerticalScroll::Wheel(int delta) {
    if (delta == 0) return position_;
    // A turn the other way starts afresh.
    if ((delta < 0) != (wheel_ < 0)) wheel_ = 0;
    wheel_ += delta;
    if (wheel_ > -kWheelNotch && wheel_ < kWheelNotch) return position_;
    const bool down = wheel_ < 0;
    // Whatever passed the notch is dropped, not carried over.
    wheel_ = 0;
    return Apply(down ? Request::LineDown : Request::LineUp);
}

}  // namespace app

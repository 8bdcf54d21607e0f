#pragma once

namespace app {

// A vertical scroll bar's range and position and how each request moves it,
// as the video grid and the conversion list scroll: lines of 25 pixels,
// pages of the client's height, and one line per wheel notch. The window
// applies the change by moving its contents by Offset().
class VerticalScroll {
public:
    enum class Request {
        LineUp,
        LineDown,
        PageUp,
        PageDown,
        ThumbTrack,  // the thumb is being dragged to a position
        Top,
        Bottom,
        ThumbPosition,  // the drag ended: the position already stands
        EndScroll,
    };

    static constexpr int kLine = 25;
    static constexpr int kWheelNotch = 120;

    // The range (min, max) and the page. The position is kept where it was,
    // clamped to the new range, so a list that shrank never stays scrolled
    // past its end.
    void SetRange(int min, int max, int page);

    // Moves for a scroll bar request; `track` is the thumb's position for
    // ThumbTrack. Returns the new position.
    int Apply(Request request, int track = 0);
    // One wheel event: one line down for a negative delta, up for a positive
    // one. Smaller deltas (touchpads, high-resolution wheels) add up until
    // they make a notch, so a swipe does not scroll a line per event.
    int Wheel(int delta);
    // Moves to `position`, clamped to the range.
    int ScrollTo(int position);
    // Moves as little as needed for the rows [top, bottom) of the contents
    // (pixels from the top) to be within the page, leaving `margin` pixels
    // beside them where there is room.
    int Reveal(int top, int bottom, int margin = 0);

    int min() const { return min_; }
    int max() const { return max_; }
    int page() const { return page_; }
    int position() const { return position_; }
    // The last position a thumb can take: max - page + 1, never below min.
    int End() const;
    // How far the contents are scrolled from the top, in pixels.
    int Offset() const { return position_ - min_; }
    // Whether there is anywhere to scroll to.
    bool Scrolls() const { return End() > min_; }

private:
    int Clamp(int position) const;

    int min_ = 1;
    int max_ = 1;
    int page_ = 1;
    int position_ = 1;
    int wheel_ = 0;  // wheel delta not yet turned into a line
};

}  // namespace app

#pragma once

#include <QObject>
#include <functional>

#include "app/VerticalScroll.h"

class QEvent;
class QScrollBar;
class QWheelEvent;
class QWidget;

namespace ui {

// The vertical scroll bar on a window's right edge, driven by an
// app::VerticalScroll: the bar's actions become scroll requests, wheel
// notches over the window or the bar become line steps, and after every
// change of position the window is called back to move its contents by
// scroll().Offset(). The bar only shows the position; it never sets it back
// while being updated from it.
class ScrollBarDriver : public QObject {
    Q_OBJECT

public:
    // Puts a hidden bar on `owner` (a child of it); `place` moves the
    // owner's contents for the current position.
    ScrollBarDriver(QWidget& owner, std::function<void()> place);

    const app::VerticalScroll& scroll() const { return scroll_; }
    QScrollBar& bar() const { return *bar_; }
    // The width the bar takes from the owner's client: 0 while it is hidden.
    int BarWidth() const;

    // New range and page (the position is kept, clamped); the bar follows,
    // along the owner's right edge and shown only when there is somewhere to
    // scroll to, then the contents are placed.
    void SetRange(int min, int max, int page);
    // A request from the keyboard.
    void Apply(app::VerticalScroll::Request request);
    // Page Up/Down, Home and End scroll the page; true when `key` was one.
    bool ApplyKey(int key);
    // Brings the contents' rows [top, bottom) into view (a focused item).
    void Reveal(int top, int bottom, int margin = 0);
    // A wheel event over the owner or the bar: a line per notch.
    void Wheel(QWheelEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnAction(int action);
    void OnValue(int value);
    // Shows a position the scroll moved to itself.
    void ShowScrolled(int before);

    QWidget& owner_;
    app::VerticalScroll scroll_;
    std::function<void()> place_;
    QScrollBar* bar_;       // child of owner_
    bool syncing_ = false;  // the bar is being set from scroll_
};

}  // namespace ui

/*
 * Moves a frameless window with the mouse. Press tries the system move first; if that is refused,
 * it records the grip offset, which Move applies until Release stops following.
 */
#include "ui/frame/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace ui {

void WindowDrag::Press(QMouseEvent& event) {
    QWindow* handle = window_.windowHandle();
    if (handle && handle->startSystemMove()) return;
    following_ = true;
    grip_ = event.globalPosition().toPoint() - window_.pos();
}

bool WindowDrag::Move(QMouseEvent& event) {
    if (!following_) return false;
    window_.move(event.globalPosition().toPoint() - grip_);
    return true;
}

void WindowDrag::Release() { following_ = false; }

}  // namespace ui

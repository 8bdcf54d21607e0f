#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace ui {

// Moves a frameless window by a press on one of its empty spots: the window
// manager's own move where it offers one, else the window follows the mouse
// itself until the button is released.
class WindowDrag {
public:
    explicit WindowDrag(QWidget& window) : window_(window) {}

    void Press(QMouseEvent& event);
    // True while this drag moves the window itself.
    bool Move(QMouseEvent& event);
    void Release();

private:
    QWidget& window_;
    bool following_ = false;
    QPoint grip_;  // the press, relative to the window's top-left corner
};

}  // namespace ui

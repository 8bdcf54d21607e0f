#pragma once

#include <QListWidget>

// The drop-down's list: the item under the mouse is selected as it moves, and
// releasing the button picks it. Keyboard: arrows move, Enter picks.
class CMyListBox : public QListWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 22;

    explicit CMyListBox(QWidget* parent = nullptr);

    // The text of the last picked item.
    QString PickedText() const { return pickedText_; }

signals:
    void picked(int row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Pick();

    QString pickedText_;
};

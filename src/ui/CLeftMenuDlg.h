#pragma once

#include <QWidget>

// The 160-pixel column on the left of the main window: the logo on the dark
// rail. Presses on its empty parts reach the main window, which drags itself.
class CLeftMenuDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 160;

    explicit CLeftMenuDlg(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

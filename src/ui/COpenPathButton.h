#pragma once

#include <QAbstractButton>

// The conversion page's open-folder icon: "Convert\OpenPath.png", three
// 24x24 cells side by side for normal, hover and pressed.
class COpenPathButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 24;

    explicit COpenPathButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

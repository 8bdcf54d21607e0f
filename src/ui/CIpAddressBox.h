#pragma once

#include <QAbstractButton>

// The main panel's address box: "IP: <address>" in the accent colour while
// phones are connected, the box picture shown while the mouse is over it or
// its list is open. A click (or Space) asks for the address list.
class CIpAddressBox : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 126;
    static constexpr int kHeight = 22;

    explicit CIpAddressBox(QWidget* parent);

    void SetAddress(const QString& address);
    void SetConnected(bool connected);
    void SetOpen(bool open);
    bool IsOpen() const { return open_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
    bool open_ = false;
    bool connected_ = false;
};

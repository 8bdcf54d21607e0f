#pragma once

#include <QImage>
#include <QString>

#include "ui/CSkinDialog.h"

// The browser page's address as a QR code, enlarged for a phone's camera,
// with the address as text underneath. Closed by its close button or Esc.
// The panel hands it every change of address, open or not.
class CQrCodeDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 360;
    static constexpr int kClientHeight = 430;
    // Where the code is drawn in the client area (centred in it).
    static constexpr int kCodeTop = 66;
    static constexpr int kCodeSide = 290;

    explicit CQrCodeDlg(QWidget* owner);

    // The service's address ("192.168.1.20"); empty shows no code.
    void SetAddress(const QString& address);
    QString url() const { return url_; }
    // The code as drawn, for those who check it (null without one).
    const QImage& picture() const { return picture_; }

protected:
    void PaintClient(QPainter& painter) override;

private:
    QString url_;
    QImage picture_;
};

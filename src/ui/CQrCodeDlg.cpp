/*
 * A skinned dialog that shows a QR code of the play page for the current address, with the URL and
 * a hint underneath. SetAddress rebuilds both the URL and the picture on every call, so an empty
 * address or a failed encode leaves both empty. PaintClient then draws only the no-address text in
 * place of the code.
 */
#include "ui/CQrCodeDlg.h"

#include <QPainter>

#include "qr/PlayPageUrl.h"
#include "qr/QrMatrix.h"
#include "ui/QrPicture.h"
#include "ui/controls/CKbcButton.h"
#include "ui/skin/SkinFont.h"

namespace {
constexpr int kTitleBand = 50;
}

CQrCodeDlg::CQrCodeDlg(QWidget* owner)
    : CSkinDialog(owner, QSize(kClientWidth, kClientHeight), kTitleBand) {
    setWindowTitle(QStringLiteral("扫码播放"));
    setAccessibleName(windowTitle());

    auto* close = new CKbcButton(client());
    close->SetImage(QStringLiteral("Msg\\Close.png"), QString());
    close->SetBackgroundStyle(3);  // on the dark title band
    close->move(kClientWidth - 40, 4);
    close->SetSize(24, 24);
    close->SetHandCursor(true);
    close->setAccessibleName(QStringLiteral("关闭"));
    // Esc rejects, as any dialog's does.
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
}

void CQrCodeDlg::SetAddress(const QString& address) {
    // Both are cleared first, so a failed encode never leaves the previous address's code on
    // screen.
    url_.clear();
    picture_ = QImage();
    if (!address.isEmpty()) {
        const std::string url = qr::PlayPageUrl(address.toStdString());
        if (const auto code = qr::QrMatrix::Encode(url)) {
            // url_ is set only when the code encodes, so the text and the picture always belong to
            // the same address.
            url_ = QString::fromStdString(url);
            picture_ = ui::QrPicture(*code, kCodeSide);
        }
    }
    setAccessibleDescription(url_);
    update();
}

void CQrCodeDlg::PaintClient(QPainter& painter) {
    PaintTitleBand(painter, windowTitle());
    if (!picture_.isNull()) {
        // Whole pixels, unscaled: centred in the code's square.
        const int left = (kClientWidth - picture_.width()) / 2;
        // Integer halves centre the picture without scaling. For example, a 261-pixel picture
        // lands at left (360-261)/2 = 49 and top 66+14 = 80.
        const int top = kCodeTop + (kCodeSide - picture_.height()) / 2;
        painter.drawImage(QPoint(left, top), picture_);
    }
    // Below the code's square: 66+290+10 = 366.
    const int textTop = kCodeTop + kCodeSide + 10;
    painter.setFont(ui::SkinFont(14));
    painter.setPen(QColor(0x3E, 0x3D, 0x42));
    painter.drawText(QRect(10, textTop, kClientWidth - 20, 24), Qt::AlignCenter,
                     url_.isEmpty() ? QStringLiteral("没有可用的地址") : url_);
    painter.setFont(ui::SkinFont(12));
    painter.setPen(QColor(0x8E, 0x8E, 0x8E));
    painter.drawText(QRect(10, textTop + 26, kClientWidth - 20, 20), Qt::AlignCenter,
                     QStringLiteral("同一局域网内的手机扫码，在浏览器中观看"));
}

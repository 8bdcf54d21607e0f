/*
 * A skinned dialog that mirrors an UpdateFlow's download. The flow's progressChanged drives the
 * bar and the status line, and downloadEnded or the flow's destruction closes the dialog through
 * Finish. running_ gates its behaviour: while it is true, Finish closes the dialog once, and Esc,
 * Enter and reject are swallowed. Once it is false, the dialog behaves as a plain QDialog.
 */
#include "ui/CDownLoadDlg.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QUrl>

#include "app/UpdateFlow.h"
#include "ui/controls/CMyProgressBar.h"
#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

namespace {

constexpr int kBannerHeight = 140;
const QColor kStatusText(0x6B, 0x6B, 0x6B);

QString RunningText() { return QStringLiteral("VR助手升级中，请稍后..."); }
QString DoneText() { return QStringLiteral("升级文件下载完毕"); }

}  // namespace

CDownLoadDlg::CDownLoadDlg(QWidget* owner, app::UpdateFlow& flow)
    // The banner drags the dialog.
    : CSkinDialog(owner, QSize(kClientWidth, kClientHeight), kBannerHeight),
      progress_(new CMyProgressBar(client())),
      status_(new QLabel(RunningText(), client())),
      running_(flow.state() == app::UpdateFlow::State::kDownloading) {
    setWindowTitle(QStringLiteral("升级"));
    setAccessibleName(windowTitle());

    const int centre = kClientWidth / 2;
    // The 326-pixel bar is centred: (460 - 326) / 2 = 67, so it spans x 67 to 393 at y 206.
    progress_->setGeometry((kClientWidth - 326) / 2, 206, 326, 10);
    progress_->SetRange(0, 100);
    progress_->setAccessibleName(QStringLiteral("下载进度"));
    // Centred in the band from c - 193 to 2c - 30, 230 to 250.
    status_->setGeometry(QRect(QPoint(centre - 193, 230), QPoint(2 * centre - 31, 249)));
    status_->setAlignment(Qt::AlignCenter);
    status_->setFont(ui::SkinFont(14));
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, kStatusText);
    status_->setPalette(palette);

    SetUpdateInfo(flow.url(), flow.version());
    connect(&flow, &app::UpdateFlow::progressChanged, this, &CDownLoadDlg::SetProgress);
    connect(&flow, &app::UpdateFlow::downloadEnded, this, &CDownLoadDlg::Finish);
    // A flow gone takes its download with it.
    connect(&flow, &QObject::destroyed, this, [this] { Finish(false); });
}

void CDownLoadDlg::SetUpdateInfo(const QString& url, const QString& version) {
    setAccessibleDescription(version + QLatin1Char(' ') + url);
}

void CDownLoadDlg::SetProgress(int percent) {
    progress_->SetPos(percent);
    // done_ makes the text switch happen once, even if 100 is reported again.
    if (percent >= 100 && !done_) {
        done_ = true;
        status_->setText(DoneText());
    }
}

void CDownLoadDlg::Finish(bool complete) {
    // Both downloadEnded and the flow's destruction may arrive; only the first one closes the
    // dialog, with Accepted or Rejected.
    if (!running_) return;
    running_ = false;
    done(complete ? Accepted : Rejected);
}

QString CDownLoadDlg::statusText() const { return status_->text(); }

bool CDownLoadDlg::OpenInstaller(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Esc and the window manager's close end up here: ignored while the
// download runs, so the dialog never goes before its outcome is known.
void CDownLoadDlg::reject() {
    if (running_) return;
    QDialog::reject();
}

void CDownLoadDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (running_) {
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

void CDownLoadDlg::PaintClient(QPainter& painter) {
    painter.fillRect(QRect(0, 0, kClientWidth, kClientHeight), Qt::white);
    // The banner is the image's top 140 pixels. The source rectangle is in device pixels, so it is
    // scaled by the pixmap's ratio to keep a high-DPI picture sharp.
    const QPixmap banner = ui::SkinPixmap(QStringLiteral("Update\\Update.png"));
    if (!banner.isNull()) {
        const qreal ratio = banner.devicePixelRatio();
        painter.drawPixmap(QRectF(0, 0, kClientWidth, kBannerHeight), banner,
                           QRectF(0, 0, kClientWidth * ratio, kBannerHeight * ratio));
    }
}

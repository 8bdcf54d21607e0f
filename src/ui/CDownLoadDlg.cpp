#include "ui/CDownLoadDlg.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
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
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      client_(new QWidget(this)),
      progress_(new CMyProgressBar(client_)),
      status_(new QLabel(RunningText(), client_)),
      frame_(*this, *client_),
      drag_(*this),
      running_(flow.state() == app::UpdateFlow::State::kDownloading) {
    client_->resize(kClientWidth, kClientHeight);
    frame_.Arrange();
    setModal(true);
    setWindowTitle(QStringLiteral("升级"));
    setAccessibleName(windowTitle());

    const int centre = kClientWidth / 2;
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
    if (percent >= 100 && !done_) {
        done_ = true;
        status_->setText(DoneText());
    }
}

void CDownLoadDlg::Finish(bool complete) {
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

void CDownLoadDlg::showEvent(QShowEvent* event) {
    CentreOverOwner();
    QDialog::showEvent(event);
}

// Over the owner while it is on screen, else in the middle of the screen.
void CDownLoadDlg::CentreOverOwner() {
    QWidget* owner = parentWidget();
    QRect area;
    if (owner && owner->isVisible() && !owner->isMinimized())
        area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) move(area.center() - rect().center());
}

void CDownLoadDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    frame_.Paint(painter);
    painter.translate(frame_.clientRect().topLeft());
    painter.fillRect(QRect(0, 0, kClientWidth, kClientHeight), Qt::white);
    const QPixmap banner = ui::SkinPixmap(QStringLiteral("Update\\Update.png"));
    if (!banner.isNull()) {
        const qreal ratio = banner.devicePixelRatio();
        painter.drawPixmap(QRectF(0, 0, kClientWidth, kBannerHeight), banner,
                           QRectF(0, 0, kClientWidth * ratio, kBannerHeight * ratio));
    }
}

// The banner drags the dialog (and its shadow with it).
void CDownLoadDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint inClient = event->position().toPoint() - frame_.clientRect().topLeft();
    if (event->button() == Qt::LeftButton && inClient.y() >= 0 && inClient.y() < kBannerHeight) {
        drag_.Press(*event);
        return;
    }
    QDialog::mousePressEvent(event);
}

void CDownLoadDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.Move(*event)) QDialog::mouseMoveEvent(event);
}

void CDownLoadDlg::mouseReleaseEvent(QMouseEvent* event) {
    drag_.Release();
    QDialog::mouseReleaseEvent(event);
}

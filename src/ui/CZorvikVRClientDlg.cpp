#include "ui/CZorvikVRClientDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>

#include "app/CloseCommand.h"
#include "app/PanelButtons.h"
#include "app/UpdateFlow.h"
#include "messages/Messages.h"
#include "support/AppSettings.h"
#include "ui/CDownLoadDlg.h"
#include "ui/CLeftMenuDlg.h"
#include "ui/CNotifyMsgDlg.h"
#include "ui/CRightVideoDlg.h"
#include "ui/CSetContentDlg.h"
#include "ui/CUpdateNoticeDlg.h"
#include "ui/MainWindowTray.h"
#include "ui/skin/SkinFolder.h"

namespace {

QIcon ProgramIcon() {
    QIcon icon(ui::SkinPath(QStringLiteral("Comm\\Icon.png")));
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("ZorvikVRClient"));
    return icon;
}

}  // namespace

CZorvikVRClientDlg::CZorvikVRClientDlg(const app::CommandLine& options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      options_(options),
      client_(new QWidget(this)),
      frame_(*this, *client_),
      drag_(*this),
      tray_(new MainWindowTray(ProgramIcon(), this)),
      clashAsker_(this) {
    client_->resize(kClientWidth, kClientHeight);
    connect(tray_, &MainWindowTray::toggleRequested, this, &CZorvikVRClientDlg::ToggleFromTray);
    connect(tray_, &MainWindowTray::closeRequested, this, &CZorvikVRClientDlg::CloseCommand);
}

CZorvikVRClientDlg::~CZorvikVRClientDlg() {
    tray_->Remove();
    // The windows that show the core go before it: then the shutdown
    // sequence (conversions, lists, service, log writer last).
    delete client_;
    delete updates_;  // joins a download still running; it uses the program
    program_.reset();
}

bool CZorvikVRClientDlg::Start() {
    setWindowIcon(ProgramIcon());
    setWindowTitle(QStringLiteral("Zorvik助手"));
    setAccessibleName(QStringLiteral("Zorvik助手"));
    frame_.Arrange();
    tray_->Show();
    // Centred in the primary screen's work area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    program_ = std::make_unique<app::Program>(this);
    const app::Program::StartReport report = program_->Start(options_.ip);

    leftMenu_ = new CLeftMenuDlg(client_);
    leftMenu_->setGeometry(0, 0, CLeftMenuDlg::kWidth, kClientHeight);
    panel_ = new CRightVideoDlg(client_, *program_);
    panel_->setGeometry(CLeftMenuDlg::kWidth, 0, kClientWidth - CLeftMenuDlg::kWidth,
                        kClientHeight);
    ConnectCore();
    AddFromCommandLine();
    if (!report.problems.empty()) {
        QStringList lines;
        for (const std::string& problem : report.problems) lines << QString::fromStdString(problem);
        // Once the window shows, and without holding the start-up.
        QTimer::singleShot(0, this, [this, text = lines.join(QStringLiteral("\n\n"))] {
            auto* notice = new CNotifyMsgDlg(this, CNotifyMsgDlg::kNotice, text);
            notice->setAttribute(Qt::WA_DeleteOnClose);
            notice->open();
        });
    }
    return true;
}

void CZorvikVRClientDlg::ConnectCore() {
    connect(panel_, &CRightVideoDlg::minimiseRequested, this, &QWidget::showMinimized);
    connect(panel_, &CRightVideoDlg::closeRequested, this, &CZorvikVRClientDlg::CloseCommand);
    // The left menu's items: 1 the library, 3 the conversion list, 4 settings.
    connect(leftMenu_, &CLeftMenuDlg::pageSelected, panel_, [this](int code) {
        if (code == 1) panel_->SetPage(app::kLibraryPage);
        if (code == 3) panel_->SetPage(app::kConversionPage);
        if (code == 4) panel_->SetPage(app::kSettingsPage);
    });
    ConnectUpdates();
    transcode::ConversionQueue& queue = program_->panel().queue();
    connect(&queue, &transcode::ConversionQueue::listChanged, leftMenu_,
            [this, &queue] { leftMenu_->SetConverting(queue.IsConverting()); });
    library::VideoLibrary& library = program_->panel().library();
    library.SetClashQuestion(&clashAsker_);
    connect(&library, &library::VideoLibrary::toast, panel_,
            [this](int code, const QString&, const QString&) { panel_->ShowToast(code); });
    connect(&library, &library::VideoLibrary::conversionFinished, tray_,
            &MainWindowTray::ShowConvertedBalloon);
    connect(program_.get(), &app::Program::serviceNotice, tray_,
            &MainWindowTray::ShowServiceNotice);
}

// Files named on the command line (a file manager's "open with") go through
// the library's add rules as dropped files do: a file that is no video is
// refused with a toast.
void CZorvikVRClientDlg::AddFromCommandLine() {
    QStringList paths;
    for (const auto* files : {&options_.add, &options_.convert})
        for (const std::string& file : *files) {
            const QString path = QFileInfo(QString::fromStdString(file)).absoluteFilePath();
            if (!paths.contains(path)) paths << path;
        }
    if (!paths.isEmpty()) program_->panel().library().OnDropFiles(paths);
}

void CZorvikVRClientDlg::OpenHandedOver(const QStringList& paths) {
    showNormal();
    raise();
    activateWindow();
    if (!paths.isEmpty()) program_->panel().library().OnDropFiles(paths);
}

// "检测更新": the check and the download run off this thread; the dialogs
// follow the flow, and a handed-over installer ends the program in order.
void CZorvikVRClientDlg::ConnectUpdates() {
    updates_ = new app::UpdateFlow(*program_, &CDownLoadDlg::OpenInstaller, this);
    connect(&panel_->settings(), &CSetContentDlg::checkUpdateRequested, updates_,
            &app::UpdateFlow::Start);
    connect(updates_, &app::UpdateFlow::downloadStarted, this, [this] {
        auto* dialog = new CDownLoadDlg(this, *updates_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    connect(updates_, &app::UpdateFlow::message, this, [this](const QString& text) {
        auto* notice = new CUpdateNoticeDlg(this, text);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->open();
    });
    connect(updates_, &app::UpdateFlow::quitRequested, this, &CZorvikVRClientDlg::Quit);
}

void CZorvikVRClientDlg::CloseCommand() {
    if (exitQuestion_) return;  // one question at a time
    app::CloseAction action = app::ActionForExitType(support::Settings().ExitWndType);
    if (action == app::CloseAction::Ask) {
        CNotifyMsgDlg question(this, CNotifyMsgDlg::kExitQuestion);
        exitQuestion_ = &question;
        question.exec();
        exitQuestion_ = nullptr;
        action = app::ActionForExitAnswer(question.answer());
    }
    if (action == app::CloseAction::Hide)
        HideToTray();
    else if (action == app::CloseAction::Quit)
        Quit();
}

void CZorvikVRClientDlg::HideToTray() {
    if (tray_->Available())
        hide();
    else
        showMinimized();
}

void CZorvikVRClientDlg::ToggleFromTray() {
    if (isVisible() && !isMinimized()) {
        hide();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void CZorvikVRClientDlg::Quit() {
    if (exitAllowed_) return;
    exitAllowed_ = true;
    // The window leaves the screen at once; the conversions, the lists, the
    // service and the log writer are ended in order when it goes, after the
    // event loop.
    tray_->Remove();
    hide();
    QCoreApplication::quit();
}

void CZorvikVRClientDlg::closeEvent(QCloseEvent* event) {
    if (exitAllowed_) {
        event->accept();
        return;
    }
    event->ignore();
    CloseCommand();
}

void CZorvikVRClientDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    frame_.Paint(painter);
    if (!painted_) {
        painted_ = true;
        ReportFirstPaint();
    }
}

// For the start-up benchmark: ZORVIK_REPORT_FIRST_PAINT=1 prints the
// monotonic clock when the window is first painted.
void CZorvikVRClientDlg::ReportFirstPaint() {
    if (qEnvironmentVariableIntValue("ZORVIK_REPORT_FIRST_PAINT") != 1) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first paint %lld\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

// Any spot of the window that no control takes drags it.
void CZorvikVRClientDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        frame_.clientRect().contains(event->position().toPoint())) {
        drag_.Press(*event);
        return;
    }
    QWidget::mousePressEvent(event);
}

bool CZorvikVRClientDlg::event(QEvent* event) {
    const int type = static_cast<int>(event->type());
    // The LAN service's file-status notices: nothing to show for them.
    if (type == messages::WM_FILE_STATUS_SOURCE || type == messages::WM_FILE_STATUS_CONVERTED)
        return true;
    return QWidget::event(event);
}

void CZorvikVRClientDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.Move(*event)) QWidget::mouseMoveEvent(event);
}

void CZorvikVRClientDlg::mouseReleaseEvent(QMouseEvent* event) {
    drag_.Release();
    QWidget::mouseReleaseEvent(event);
}

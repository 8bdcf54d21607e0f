/*
 * The right-hand panel of the main window. It builds the header buttons, three pages stacked in
 * one area, the bottom bar and three windows of its own (the address list, the toast and the QR
 * dialog), then wires them to the core in ConnectCore. Clicks are forwarded to the library, the
 * conversion queue, the settings helpers or the program. Library and queue signals come back
 * through UpdateButtons, which asks app::ButtonsFor which bottom controls to show. A timer polls
 * the service's connected-client count only while the panel is shown. paintEvent draws the bands,
 * the connection icon and the conversion page's save path.
 */
#include "ui/CRightVideoDlg.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "app/PanelButtons.h"
#include "app/PanelTexts.h"
#include "app/Program.h"
#include "library/LibraryToasts.h"
#include "support/AppSettings.h"
#include "support/LogRecorder.h"
#include "support/SystemUtils.h"
#include "ui/CIpAddressBox.h"
#include "ui/CMenuDlg.h"
#include "ui/CMsgBoxDlg.h"
#include "ui/COpenPathButton.h"
#include "ui/CQrCodeDlg.h"
#include "ui/CSetContentDlg.h"
#include "ui/controls/CKbcButton.h"
#include "ui/convert/CConvertList.h"
#include "ui/grid/CVideoWndList.h"
#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

namespace {

constexpr int kHeader = 50;
constexpr int kDevicePollMs = 250;
// The pages start just below the 50-pixel header and its line, and end at y 630-52 = 578, the top
// of the bottom bar.
const QRect kPageArea(0, 52, CRightVideoDlg::kWidth - 4, CRightVideoDlg::kHeight - 104);

// The shared factory for this panel's buttons, with background style 2. Callers change the kind or
// style afterwards where a button differs.
CKbcButton* MakeButton(QWidget* parent, const QString& picture, const QString& caption,
                       QRect place) {
    auto* button = new CKbcButton(parent);
    button->SetImage(picture, caption);
    button->SetBackgroundStyle(2);
    button->move(place.topLeft());
    button->SetSize(place.width(), place.height());
    button->SetHandCursor(true);
    return button;
}

}  // namespace

CRightVideoDlg::CRightVideoDlg(QWidget* parent, app::Program& program)
    : QWidget(parent), program_(program) {
    const int w = kWidth;
    const int h = kHeight;
    add_ = MakeButton(this, QStringLiteral("FP\\AddFile.png"), QStringLiteral("添加"),
                      QRect(10, 10, 64, 30));
    convert_ = MakeButton(this, QStringLiteral("FP\\Convert.png"), QStringLiteral("转码"),
                          QRect(84, 10, 64, 30));
    remove_ = MakeButton(this, QStringLiteral("FP\\Delete.png"), QStringLiteral("删除"),
                         QRect(w - 85, h - 41, 64, 30));
    selectAll_ = MakeButton(this, QStringLiteral("Setting\\Check.png"), QStringLiteral("全选"),
                            QRect(w - 186, h - 34, 50, 18));
    // Clicking toggles the tick, but UpdateButtons then sets it from the library's actual
    // selection.
    selectAll_->setCheckable(true);
    selectAll_->SetKind(1);
    selectAll_->SetBackgroundStyle(1);
    minimise_ =
        MakeButton(this, QStringLiteral("Comm\\Min.png"), QString(), QRect(w - 66, 16, 18, 18));
    minimise_->setAccessibleName(QStringLiteral("最小化"));
    close_ =
        MakeButton(this, QStringLiteral("Comm\\Close.png"), QString(), QRect(w - 36, 16, 18, 18));
    close_->setAccessibleName(QStringLiteral("关闭"));

    changeFolder_ = MakeButton(this, QStringLiteral("Setting\\Button.png"), QStringLiteral("修改"),
                               QRect(398, h - 37, 70, 26));
    clean_ = MakeButton(this, QStringLiteral("Convert\\CleanBtn.png"), QStringLiteral("清空已完成"),
                        QRect(w - 106, h - 34, 86, 16));
    changeFolder_->SetKind(4);  // centred 12-pixel captions
    clean_->SetKind(4);
    // Placed between the path box, which ends at x 378, and the 修改 button at x 398.
    openFolder_ = new COpenPathButton(this);
    openFolder_->move(350, h - 36);

    // The browser page's QR code sits left of the connection icon; the phones'
    // count moves left to make room for it.
    qrButton_ =
        MakeButton(this, QStringLiteral("FP\\QrCode.png"), QString(), QRect(w - 247, 16, 18, 18));
    qrButton_->setAccessibleName(QStringLiteral("二维码"));
    qrButton_->setToolTip(QStringLiteral("手机扫码播放"));
    addressBox_ = new CIpAddressBox(this);
    addressBox_->move(w - 205, 14);
    deviceText_ = new QLabel(this);
    deviceText_->setGeometry(w - 361, 15, 120, 17);
    deviceText_->setFont(ui::SkinFont(12));
    deviceText_->setStyleSheet(QStringLiteral("color: #767676;"));
    // Hidden until RefreshDevices sees a nonzero count.
    deviceText_->hide();

    // All three pages share kPageArea; SetPage keeps exactly one of them visible.
    grid_ = new CVideoWndList(this, program_.panel().library());
    grid_->setGeometry(kPageArea);
    conversionList_ = new CConvertList(this, program_.panel().queue());
    conversionList_->setGeometry(kPageArea);
    conversionList_->hide();
    settingsPage_ = new CSetContentDlg(this);
    settingsPage_->setGeometry(kPageArea);
    settingsPage_->hide();

    addressList_ = new CMenuDlg(2, this);
    addressList_->SetAnchor(addressBox_);
    toast_ = new CMsgBoxDlg(this);
    qrDialog_ = new CQrCodeDlg(this);
    // The 250 ms poll starts in showEvent and stops in hideEvent.
    deviceTimer_.setInterval(kDevicePollMs);
    connect(&deviceTimer_, &QTimer::timeout, this, &CRightVideoDlg::RefreshDevices);

    // These calls come last because ShowCurrentAddress and SetPage's UpdateButtons use children
    // created above.
    ConnectCore();
    ShowCurrentAddress();
    SetPage(app::kLibraryPage);
}

// The children, including the three separate windows, are deleted through their QObject parent.
CRightVideoDlg::~CRightVideoDlg() = default;

void CRightVideoDlg::ConnectCore() {
    connect(minimise_, &QAbstractButton::clicked, this, &CRightVideoDlg::minimiseRequested);
    connect(close_, &QAbstractButton::clicked, this, &CRightVideoDlg::closeRequested);
    connect(add_, &QAbstractButton::clicked, this, &CRightVideoDlg::OnAdd);
    connect(convert_, &QAbstractButton::clicked, this, &CRightVideoDlg::OnConvert);
    connect(remove_, &QAbstractButton::clicked, this, &CRightVideoDlg::OnDelete);
    connect(selectAll_, &QAbstractButton::clicked, this, &CRightVideoDlg::OnSelectAll);
    connect(addressBox_, &QAbstractButton::clicked, this, &CRightVideoDlg::OpenAddressList);
    connect(changeFolder_, &QAbstractButton::clicked, this, &CRightVideoDlg::OnChooseFolder);
    connect(openFolder_, &QAbstractButton::clicked, this, &CRightVideoDlg::OnOpenFolder);
    connect(qrButton_, &QAbstractButton::clicked, this, &CRightVideoDlg::OpenQrCode);
    connect(clean_, &QAbstractButton::clicked, &program_.panel().queue(),
            &transcode::ConversionQueue::ClearCompleted);
    connect(addressList_, &CMenuDlg::picked, this,
            [this](int, const QString&, const QString& text) { OnAddressPicked(text); });
    // eventFilter uses this to see the list's Hide event.
    addressList_->installEventFilter(this);
    connect(grid_, &CVideoWndList::addRequested, this, &CRightVideoDlg::OnAdd);

    library::VideoLibrary& library = program_.panel().library();
    connect(&library, &library::VideoLibrary::selectionState, this,
            [this](int selection, int convertible) {
                // Convertible only when both values are exactly 1; any other value counts as not
                // convertible.
                convertible_ = selection == 1 && convertible == 1;
            });
    connect(&library, &library::VideoLibrary::listChanged, this, &CRightVideoDlg::UpdateButtons);
    connect(&library, &library::VideoLibrary::entryChanged, this, &CRightVideoDlg::UpdateButtons);
    connect(&program_.panel().queue(), &transcode::ConversionQueue::taskEvent, this,
            &CRightVideoDlg::UpdateButtons);
    connect(&program_, &app::Program::ipChanged, this, &CRightVideoDlg::ShowCurrentAddress);
}

void CRightVideoDlg::SetPage(int page) {
    page_ = page;
    grid_->setVisible(page == app::kLibraryPage);
    conversionList_->setVisible(page == app::kConversionPage);
    settingsPage_->setVisible(page == app::kSettingsPage);
    UpdateButtons();
    update();
}

// After any change of the selection, the list or a task: the library says
// whether its selection converts, the core which buttons show.
void CRightVideoDlg::UpdateButtons() {
    library::VideoLibrary& library = program_.panel().library();
    // Called first, so that if it emits selectionState directly, convertible_ is current before
    // ButtonsFor reads it.
    library.UpdateSelectionState();
    int selected = 0;
    // Counts the selected entries; for example, 3 of 5 selected gives 3.
    for (int i = 0; i < library.count(); ++i) selected += library.at(i).selected ? 1 : 0;
    const app::PanelButtons buttons =
        app::ButtonsFor(page_, library.count(), selected, convertible_);
    add_->setVisible(buttons.add);
    convert_->setVisible(buttons.convert);
    convert_->SetDisabled(!buttons.convertEnabled);
    remove_->setVisible(buttons.remove);
    remove_->SetDisabled(!buttons.removeEnabled);
    selectAll_->setVisible(buttons.selectAll);
    selectAll_->SetChecked(buttons.selectAllTicked);
    clean_->setVisible(buttons.clean);
    changeFolder_->setVisible(buttons.changeFolder);
    // The open-folder icon follows the change-folder flag because both belong to the path line.
    openFolder_->setVisible(buttons.changeFolder);
    // Only the 52-pixel bottom bar is repainted.
    update(0, height() - 52, width(), 52);
}

void CRightVideoDlg::OnAdd() {
    library::VideoLibrary& library = program_.panel().library();
    if (!library.AddFromDialog({})) return;  // full: the library said so
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("请选择需要转换文件"), QString(),
        QStringLiteral("视频文件 (*.mp4 *.mkv *.flv *.rmvb *.rm *.mov *.wmv *.avi *.mpeg *.3gp)"));
    if (!paths.isEmpty()) program_.panel().Add(paths);
}

void CRightVideoDlg::OnConvert() {
    // The list is relaid out and saved only on result 1; any other result changes only the
    // buttons.
    if (program_.panel().library().ConvertSelected() == 1) {
        conversionList_->Relayout();
        program_.panel().queue().SaveList();
    }
    UpdateButtons();
}

void CRightVideoDlg::OnDelete() {
    grid_->DeleteSelected();
    UpdateButtons();
}

void CRightVideoDlg::OnSelectAll() {
    library::VideoLibrary& library = program_.panel().library();
    int selected = 0;
    for (int i = 0; i < library.count(); ++i) selected += library.at(i).selected ? 1 : 0;
    // A toggle: when every entry is selected they are all cleared. Otherwise, including for an
    // empty library, SelectAll(true) is asked for.
    const bool all = library.count() > 0 && selected == library.count();
    grid_->SelectAll(!all);
    UpdateButtons();
}

// "修改": the folder conversions are written to from now on. A folder
// config.ini could not keep whole is refused rather than cut on the next start.
void CRightVideoDlg::OnChooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("请选择保存路径"), QString::fromStdString(support::GetConvertPath()));
    // An empty result means the dialog was cancelled.
    if (folder.isEmpty()) return;
    std::string why;
    if (!support::ChangeConvertPath(folder.toStdString(), &why)) {
        support::LogPost("保存路径未能使用：" + why, "RightVideoDlg");
        ShowToast(library::kToastFolderRefused);
    }
    // Repaints the bottom bar so the path line shows whichever folder is now in effect.
    update(0, height() - 52, width(), 52);
}

void CRightVideoDlg::OnOpenFolder() {
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(support::GetConvertPath())));
}

// The list opens only with more than one address to choose from.
void CRightVideoDlg::OpenAddressList() {
    QStringList addresses;
    for (const std::string& address : support::EnumAdapterAddresses())
        addresses << QString::fromStdString(address);
    // With zero or one address there is nothing to choose.
    if (addresses.size() <= 1) return;
    addressList_->SetItems(addresses);
    addressList_->SetCurrentSelection(QString::fromStdString(support::GetCurrentIP()));
    // 22 pixels per row; for example, 3 addresses give a 126x66 list.
    addressList_->resize(126, 22 * static_cast<int>(addresses.size()));
    // Global coordinates, because the list is a window of its own, placed right under the box.
    addressList_->move(addressBox_->mapToGlobal(QPoint(0, addressBox_->height())));
    addressList_->show();
    addressList_->raise();
    addressBox_->SetOpen(true);
}

void CRightVideoDlg::OnAddressPicked(const QString& address) {
    addressBox_->SetOpen(false);
    // ShowCurrentAddress reads the address back from support::GetCurrentIP instead of using the
    // picked text, so the box and the QR code show what actually took effect.
    program_.ChangeIp(address.toStdString());
    ShowCurrentAddress();
}

// The address box and the QR code follow every switch; with no address
// there is no page to point a phone at.
void CRightVideoDlg::ShowCurrentAddress() {
    const QString address = QString::fromStdString(support::GetCurrentIP());
    addressBox_->SetAddress(address);
    qrButton_->SetDisabled(address.isEmpty());
    qrDialog_->SetAddress(address);
    // An open QR dialog is closed when the address goes away.
    if (address.isEmpty() && qrDialog_->isVisible()) qrDialog_->reject();
}

void CRightVideoDlg::OpenQrCode() {
    const QString address = QString::fromStdString(support::GetCurrentIP());
    if (address.isEmpty()) return;
    // The code is rebuilt from the address current at the moment of opening.
    qrDialog_->SetAddress(address);
    qrDialog_->show();
    qrDialog_->raise();
    qrDialog_->activateWindow();
}

void CRightVideoDlg::RefreshDevices() {
    const int count = program_.service().ConnectedClients();
    // An unchanged count causes no work. devices_ starts at 0, so a first poll of 0 leaves the
    // label hidden.
    if (count == devices_) return;
    devices_ = count;
    addressBox_->SetConnected(count != 0);
    deviceText_->setText(QStringLiteral("【已连接%1台设备】").arg(count));
    deviceText_->setVisible(count != 0);
    // Repaints just the 18x18 connection icon, whose cell paintEvent picks by devices_.
    update(width() - 223, 16, 18, 18);
}

void CRightVideoDlg::showEvent(QShowEvent* event) {
    // Refreshes at once instead of waiting for the first 250 ms tick.
    RefreshDevices();
    deviceTimer_.start();
    QWidget::showEvent(event);
}

void CRightVideoDlg::hideEvent(QHideEvent* event) {
    deviceTimer_.stop();
    QWidget::hideEvent(event);
}

void CRightVideoDlg::ShowToast(int code) { toast_->Show(code); }

// However the address list closes (a pick, Esc, a click elsewhere), the box
// shows it closed.
bool CRightVideoDlg::eventFilter(QObject* watched, QEvent* event) {
    // Returning the base result lets the Hide event go on to the list.
    if (watched == addressList_ && event->type() == QEvent::Hide) addressBox_->SetOpen(false);
    return QWidget::eventFilter(watched, event);
}

// A press that no control takes drags the window (the main window does it).
void CRightVideoDlg::mousePressEvent(QMouseEvent* event) { event->ignore(); }

void CRightVideoDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(0, 0, w, kHeader), QColor(0xF8, 0xF8, 0xF8));
    painter.fillRect(QRect(0, kHeader, w, h - kHeader), QColor(0xF2, 0xF3, 0xF3));
    painter.setPen(QColor(0xDD, 0xDD, 0xDD));
    painter.drawLine(0, kHeader, w - 2, kHeader);

    const QPixmap state = ui::SkinPixmap(QStringLiteral("FP\\IPState.png"));
    if (!state.isNull()) {
        const qreal ratio = state.devicePixelRatio();
        // Cell 0 means not connected; the cell at x 18 means at least one device. Both are scaled
        // by the pixmap's ratio.
        const int cell = devices_ != 0 ? 18 : 0;
        painter.drawPixmap(QRect(w - 223, 16, 18, 18), state,
                           QRectF(cell * ratio, 0, 18 * ratio, 18 * ratio));
    }
    const app::PanelButtons buttons =
        app::ButtonsFor(page_, program_.panel().library().count(), 0, false);
    if (buttons.bottomBar) {
        painter.fillRect(QRect(0, h - 52, w, 52), QColor(0xF8, 0xF8, 0xF8));
        painter.setPen(QColor(0xDD, 0xDD, 0xDD));
        painter.drawLine(0, h - 52, w, h - 52);
    }
    if (page_ == app::kConversionPage) {
        // The path line: "保存至:" and the output folder, clipped to its box.
        const QRect box(20, h - 38, 358, 28);
        painter.setPen(QColor(0xD6, 0xD6, 0xD6));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setFont(ui::SkinFont(12));
        painter.setPen(QColor(0x3E, 0x3F, 0x42));
        painter.drawText(QRect(21, h - 32, 42, 20), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("保存至:"));
        painter.setPen(QColor(0x8E, 0x8E, 0x8E));
        // The clip runs from x 63 for 285 pixels, stopping 2 pixels short of the open-folder icon
        // at x 350.
        painter.setClipRect(QRect(63, h - 38, 350 - 63 - 2, 28));
        painter.drawText(QRect(63, h - 32, 280, 20), Qt::AlignLeft | Qt::AlignTop,
                         app::ShownFolderPath(QString::fromStdString(support::GetConvertPath())));
        painter.setClipping(false);
    }
}

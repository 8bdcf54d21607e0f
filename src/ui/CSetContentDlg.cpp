/*
 * Builds the settings page: fixed-position labels, the "检测更新" button, two auto-exclusive quality
 * radio buttons and a keep-awake check button, all children of the page. The constructor creates
 * the four buttons, places them, shows the values from the settings record and only then connects
 * their clicks. Quality clicks store ratio 1 or 2 in VideoConvertRatio, the keep-awake click
 * stores 1 or 0 in ComSleepUnSleep, and each change is saved at once through Save. shownQuality_
 * is the page's own note of which radio is shown selected, so a repeated click on it writes
 * nothing.
 */
#include "ui/CSetContentDlg.h"

#include <QLabel>
#include <QPainter>
#include <QWheelEvent>

#include "support/AppSettings.h"
#include "support/LogRecorder.h"
#include "support/SystemUtils.h"
#include "ui/controls/CKbcButton.h"
#include "ui/skin/SkinFont.h"

namespace {

// Tag on the log entry written when saving fails.
constexpr char kTag[] = "SetContentDlg";
// Fill for the whole page, drawn by paintEvent.
const QColor kBackground(242, 242, 243);
const QColor kLabelText(0x3E, 0x3D, 0x42);
// Colour of the grey hint under the quality choices, lighter than kLabelText.
const QColor kHintText(0x6C, 0x6B, 0x64);

// A line of text in the page's look; a label, so screen readers read it.
QLabel* MakeLabel(QWidget* page, const QString& text, const QRect& place,
                  const QColor& colour = kLabelText) {
    // The label is a child of `page`, so Qt deletes it with the page; callers may drop the
    // returned pointer.
    auto* label = new QLabel(text, page);
    label->setFont(ui::SkinFont(14));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

}  // namespace

CSetContentDlg::CSetContentDlg(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    setAccessibleName(QStringLiteral("设置"));

    // QRect from two corners counts both ends: (72,23)-(171,40) is 100 wide and 18 high.
    MakeLabel(this, QStringLiteral("版本状态："), QRect(QPoint(72, 23), QPoint(171, 40)));
    const QString version = QString::fromStdString(support::GetAppVersionText());
    MakeLabel(this, QStringLiteral("当前版本：V%1 ").arg(version),
              QRect(QPoint(138, 60), QPoint(317, 77)));
    MakeLabel(this, QStringLiteral("转码："), QRect(QPoint(72, 101), QPoint(171, 118)));
    // The hint runs from x 138 to the page's right edge: 808 - 138 = 670 wide.
    MakeLabel(this, QStringLiteral("请根据手机屏幕分辨率选取适当的画质设置，我们将为您智能转码"),
              QRect(138, 204, kWidth - 138, 18), kHintText);
    MakeLabel(this, QStringLiteral("休眠设置："), QRect(QPoint(72, 249), QPoint(151, 266)));

    // All four buttons must exist before LayoutControls and LoadValues, which dereference every
    // one of them.
    checkUpdate_ = new CKbcButton(this);
    quality1080_ = MakeChoice(QStringLiteral("Setting\\Radio.png"),
                              QStringLiteral("1080P画质 (1K及以下手机)"));
    quality2k_ = MakeChoice(QStringLiteral("Setting\\Radio.png"),
                            QStringLiteral("  2K画质     (2K及以上手机)"));
    keepAwake_ = MakeChoice(QStringLiteral("Setting\\Check.png"),
                            QStringLiteral("有任务时电脑不自动休眠(推荐开启)"));
    // Only the two radio buttons exclude each other.
    quality1080_->setAutoExclusive(true);
    // Qt's auto-exclusion works among auto-exclusive siblings of one parent; keepAwake_ is left
    // out, so it toggles on its own.
    quality2k_->setAutoExclusive(true);
    LayoutControls();
    LoadValues();

    // The page runs no check itself; it only passes the click on as checkUpdateRequested.
    connect(checkUpdate_, &QAbstractButton::clicked, this, &CSetContentDlg::checkUpdateRequested);
    connect(quality1080_, &QAbstractButton::clicked, this, [this] { OnQuality(quality1080_, 1); });
    connect(quality2k_, &QAbstractButton::clicked, this, [this] { OnQuality(quality2k_, 2); });
    connect(keepAwake_, &QAbstractButton::clicked, this, &CSetContentDlg::OnKeepAwake);
}

// A checkable child button with its picture and caption; its place and size come later from
// LayoutControls.
CKbcButton* CSetContentDlg::MakeChoice(const QString& picture, const QString& caption) {
    auto* button = new CKbcButton(this);
    button->setCheckable(true);
    button->SetImage(picture, caption);
    return button;
}

void CSetContentDlg::LayoutControls() {
    checkUpdate_->SetImage(QStringLiteral("Setting\\Button.png"), QStringLiteral("检测更新"));
    checkUpdate_->SetKind(2);  // caption centred on the picture
    checkUpdate_->SetBackgroundStyle(1);
    checkUpdate_->move(328, 58);
    checkUpdate_->SetSize(70, 26);
    checkUpdate_->show();
    // The place of each choice: x 138, with the two radios at y 133 and 168 and the check at y
    // 288.
    const struct {
        CKbcButton* button;
        QRect place;
    } choices[] = {
        {quality1080_, QRect(138, 133, 200, 18)},
        {quality2k_, QRect(138, 168, 200, 18)},
        {keepAwake_, QRect(138, 288, 250, 18)},
    };
    for (const auto& choice : choices) {
        // The glyph look: a 14 x 14 cell of the picture and the caption beside it.
        choice.button->SetKind(1);
        choice.button->SetBackgroundStyle(1);
        choice.button->move(choice.place.topLeft());
        choice.button->SetSize(choice.place.width(), choice.place.height());
    }
    for (CKbcButton* button : {checkUpdate_, quality1080_, quality2k_, keepAwake_})
        button->SetHandCursor(true);
}

// Reads the shared settings record; any ComSleepUnSleep other than 1 (0, 5, ...) leaves the check
// clear.
void CSetContentDlg::LoadValues() {
    const support::AppSettings& settings = support::Settings();
    keepAwake_->SetChecked(settings.ComSleepUnSleep == 1);
    // Every value but 1 converts to 2K, so it shows 2K.
    shownQuality_ = settings.VideoConvertRatio == 1 ? quality1080_ : quality2k_;
    shownQuality_->SetChecked(true);
    update();
}

// Shown 1080, 2K clicked: shownQuality_ becomes quality2k_, it is checked, VideoConvertRatio
// becomes 2 and the record is saved.
void CSetContentDlg::OnQuality(CKbcButton* chosen, int ratio) {
    // A click on the choice already shown changes and writes nothing.
    if (chosen == shownQuality_) return;
    shownQuality_ = chosen;
    chosen->SetChecked(true);
    support::Settings().VideoConvertRatio = ratio;
    Save();
}

void CSetContentDlg::OnKeepAwake() {
    // The button has already shown its new state.
    support::Settings().ComSleepUnSleep = keepAwake_->isChecked() ? 1 : 0;
    Save();
}

// A failed save is only logged: the new value stays in the settings record and the user is not
// told.
void CSetContentDlg::Save() {
    std::string error;
    if (!support::SaveSettings(&error))
        support::LogPost("cannot save the settings: " + error, kTag);
}

void CSetContentDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
}

// The page does not scroll, and the panel behind it must not either.
void CSetContentDlg::wheelEvent(QWheelEvent* event) { event->accept(); }

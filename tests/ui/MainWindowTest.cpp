// The main window on the real composition (its own network namespace),
// offscreen against a probe skin: geometry, shadow, the close command for
// each ExitWndType, and hiding to the tray.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "common/ProbeSkin.h"
#include "common/QrDecode.h"
#include "common/TestUtil.h"
#include "platform/AppFolders.h"
#include "qr/QrMatrix.h"
#include "support/AppSettings.h"
#include "ui/CNotifyMsgDlg.h"
#include "ui/CQrCodeDlg.h"
#include "ui/CRightVideoDlg.h"
#include "ui/CZorvikVRClientDlg.h"
#include "ui/controls/CKbcButton.h"
#include "ui/grid/CVideoWndList.h"

namespace {

QAbstractButton* FindButton(QWidget& window, const QString& name) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->accessibleName() == name || button->text() == name) return button;
    return nullptr;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetDataHome(home_.path());
        skin_.AddAll();
        app::CommandLine options;
        options.ip = "127.0.0.1";
        window_ = std::make_unique<CZorvikVRClientDlg>(options);
        ASSERT_TRUE(window_->Start());
        window_->show();
    }
    void TearDown() override { window_.reset(); }

    // Runs the close command; `answer` (a button name) answers the exit
    // question if one opens. Returns whether one opened.
    bool Close(const QString& answer) {
        bool asked = false;
        QTimer::singleShot(0, [&] {
            CNotifyMsgDlg* question = window_->exitQuestion();
            if (!question) return;
            asked = true;
            // A second request while the question is open opens nothing.
            window_->CloseCommand();
            EXPECT_EQ(window_->exitQuestion(), question);
            FindButton(*question, answer)->click();
        });
        window_->CloseCommand();
        QCoreApplication::processEvents();
        return asked;
    }

    testutil::TempDir home_;
    uitest::ProbeSkin skin_;
    std::unique_ptr<CZorvikVRClientDlg> window_;
};

TEST_F(MainWindowTest, SizeTitleAndShadow) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Zorvik助手"));
    EXPECT_EQ(window_->clientRect(), QRect(16, 16, 972, 630));
    EXPECT_EQ(window_->size(), QSize(1004, 662));
    EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);
    const QImage image = window_->grab().toImage();
    EXPECT_EQ(image.pixelColor(8, 300),
              uitest::ProbeSkin::Colour(QStringLiteral("Comm\\Frame_Left.png"), 0));
    EXPECT_EQ(image.pixelColor(500, 654),
              uitest::ProbeSkin::Colour(QStringLiteral("Comm\\Frame_Bottom.png"), 0));
    // The left menu's rail and the main panel's header and page.
    EXPECT_EQ(image.pixelColor(16 + 80, 16 + 300), QColor(0x3E, 0x3D, 0x42));
    EXPECT_EQ(image.pixelColor(16 + 400, 16 + 20), QColor(0xF8, 0xF8, 0xF8));
    EXPECT_EQ(image.pixelColor(16 + 170, 16 + 600), QColor(0xF2, 0xF3, 0xF3));
    ASSERT_NE(FindButton(*window_, QStringLiteral("最小化")), nullptr);
    ASSERT_NE(FindButton(*window_, QStringLiteral("关闭")), nullptr);
}

TEST_F(MainWindowTest, CloseCommandFollowsExitWndType) {
    const struct {
        int exitType;
        QString answer;  // the button pressed if the question opens
        bool asks;
        bool onScreenAfter;  // hidden to the tray, or minimised where there is none
        bool quits;
    } cases[] = {
        {1, QStringLiteral("关闭"), true, true, false},
        {1, QStringLiteral("后台运行"), true, false, false},
        {2, QString(), false, false, false},
        {0, QStringLiteral("后台运行"), true, false, false},
        {7, QStringLiteral("关闭"), true, true, false},
        {1, QStringLiteral("完全退出"), true, false, true},
        {3, QString(), false, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.exitType);
        if (row.quits) {
            // A fresh window for each quit: a quit cannot be taken back.
            TearDown();
            SetUp();
        }
        support::Settings().ExitWndType = row.exitType;
        window_->showNormal();
        EXPECT_EQ(Close(row.answer), row.asks);
        EXPECT_EQ(window_->isVisible() && !window_->isMinimized(), row.onScreenAfter);
        EXPECT_EQ(window_->exitAllowed(), row.quits);
    }
}

// Where the window manager offers no move of its own (offscreen here), the
// window follows the mouse from a press on an empty spot; a press on the
// shadow or a control does not move it.
TEST_F(MainWindowTest, DraggedByAnEmptySpot) {
    const QPoint start = window_->pos();
    const auto drag = [&](QWidget* target, QPoint from, QPoint by) {
        const QPoint global = target->mapToGlobal(from);
        QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent move(QEvent::MouseMove, from + by, global + by, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, from + by, global + by, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &release);
    };
    // The main panel's empty page passes the press on to the window.
    QWidget* page = window_->childAt(16 + 500, 16 + 300);
    ASSERT_NE(page, nullptr);
    drag(page, page->mapFrom(window_.get(), QPoint(16 + 500, 16 + 300)), QPoint(40, 25));
    EXPECT_EQ(window_->pos(), start + QPoint(40, 25));

    drag(window_.get(), QPoint(4, 300), QPoint(40, 25));  // the shadow
    drag(FindButton(*window_, QStringLiteral("最小化")), QPoint(5, 5), QPoint(40, 25));
    EXPECT_EQ(window_->pos(), start + QPoint(40, 25));
}

TEST_F(MainWindowTest, LeftMenuSwitchesThePanelsPages) {
    CRightVideoDlg& panel = window_->panel();
    const struct {
        QString item;
        int page;
        bool addShown;
    } steps[] = {
        {QStringLiteral("设置"), 2, false},
        {QStringLiteral("转码"), 1, false},
        {QStringLiteral("飞屏"), 0, true},
    };
    for (const auto& step : steps) {
        QAbstractButton* item = nullptr;
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            if (button->text() == step.item && !panel.isAncestorOf(button)) item = button;
        ASSERT_NE(item, nullptr) << step.item.toStdString();
        item->click();
        EXPECT_EQ(panel.page(), step.page);
        EXPECT_EQ(panel.grid().isVisible(), step.page == 0);
        EXPECT_EQ(FindButton(panel, QStringLiteral("添加"))->isVisible(), step.addShown);
    }
}

// The panel's buttons follow the selection a tile click or "全选" makes.
TEST_F(MainWindowTest, ButtonsFollowTheSelection) {
    CRightVideoDlg& panel = window_->panel();
    library::VideoLibrary& library = window_->program().panel().library();
    QAbstractButton* convert = FindButton(panel, QStringLiteral("转码"));
    QAbstractButton* remove = FindButton(panel, QStringLiteral("删除"));
    QAbstractButton* selectAll = FindButton(panel, QStringLiteral("全选"));
    EXPECT_FALSE(remove->isVisible());  // an empty library has nothing to delete
    EXPECT_FALSE(selectAll->isVisible());

    const std::string clip = home_ / "clip.mp4";
    ASSERT_TRUE(testutil::MakeClip(clip, 1, 160, 120, false));
    library.OnDropFiles({QString::fromStdString(clip)});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return library.count() == 1 && library.at(0).ready; }, 20000));
    EXPECT_TRUE(remove->isVisible());
    EXPECT_FALSE(convert->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    library.ToggleSelected(library.at(0).id);  // a tile click
    EXPECT_TRUE(convert->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(selectAll->isChecked());  // the only tile is ticked

    selectAll->click();  // all ticked: untick all
    EXPECT_FALSE(library.at(0).selected);
    EXPECT_FALSE(convert->isEnabled());
    EXPECT_FALSE(selectAll->isChecked());
    selectAll->click();
    EXPECT_TRUE(library.at(0).selected);
    EXPECT_TRUE(remove->isEnabled());

    remove->click();
    EXPECT_EQ(library.count(), 0);
    EXPECT_FALSE(remove->isVisible());
}

// The phones' count follows the service, also after a switch that failed.
TEST_F(MainWindowTest, DeviceCountFollowsConnectedPhones) {
    CRightVideoDlg& panel = window_->panel();
    const auto connectPhone = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(11718);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    const auto countShown = [&](int count) {
        return QTest::qWaitFor([&] { return panel.deviceCount() == count; }, 5000);
    };
    const int first = connectPhone();
    EXPECT_TRUE(countShown(1));
    window_->program().ChangeIp("300.1.1.1");  // not an address: the switch fails
    const int second = connectPhone();
    EXPECT_TRUE(countShown(2));
    ::close(first);
    ::close(second);
    EXPECT_TRUE(countShown(0));
}

// The header's QR code button opens the browser page's address as a code a
// decoder reads back, and the open code follows an address switch.
TEST_F(MainWindowTest, QrCodeShowsThePlayPageAndFollowsTheAddress) {
    CRightVideoDlg& panel = window_->panel();
    auto* button = qobject_cast<CKbcButton*>(FindButton(panel, QStringLiteral("二维码")));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->geometry(), QRect(CRightVideoDlg::kWidth - 247, 16, 18, 18));
    CQrCodeDlg& dialog = panel.qrCode();
    const auto decoded = [&] {
        const std::string png = home_ / "qr.png";
        dialog.grab().save(QString::fromStdString(png));
        return testutil::DecodeQr(png);
    };

    // Reached from the keyboard.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.url(), QStringLiteral("http://127.0.0.1:11717/play/"));
    EXPECT_EQ(decoded(), "http://127.0.0.1:11717/play/");
    // Crisp: a whole number of pixels, and enough of them, for every module
    // of the code and its quiet zone.
    const auto code = qr::QrMatrix::Encode("http://127.0.0.1:11717/play/");
    ASSERT_TRUE(code);
    const int modules = code->size() + 8;
    EXPECT_EQ(dialog.picture().size(), QSize(dialog.picture().width(), dialog.picture().width()));
    EXPECT_EQ(dialog.picture().width() % modules, 0);
    EXPECT_GE(dialog.picture().width() / modules, 6);

    // A switch to another address of this namespace's loopback.
    window_->program().ChangeIp("127.0.0.2");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog.url() == QLatin1String("http://127.0.0.2:11717/play/"); }, 5000))
        << dialog.url().toStdString();
    EXPECT_EQ(decoded(), "http://127.0.0.2:11717/play/");
    EXPECT_TRUE(dialog.isVisible());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());

    // With no address there is no page: the button is disabled and an open
    // code closes.
    button->click();
    ASSERT_TRUE(dialog.isVisible());
    support::SetCurrentIP("");
    emit window_->program().ipChanged(QString(), false);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(button->Row(), 3);
    button->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MainWindowTest, TrayTogglesHiddenAndMinimisedWindows) {
    window_->ToggleFromTray();
    EXPECT_FALSE(window_->isVisible());
    window_->ToggleFromTray();
    EXPECT_TRUE(window_->isVisible());
    window_->showMinimized();
    window_->ToggleFromTray();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
}

}  // namespace

// The update download dialog following a real download from a one-shot
// local server, and the update message box; offscreen against a probe skin.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/UpdateFlow.h"
#include "common/ProbeSkin.h"
#include "common/TestUtil.h"
#include "ui/CDownLoadDlg.h"
#include "ui/CUpdateNoticeDlg.h"
#include "ui/controls/CMyProgressBar.h"

namespace {

// The status texts during and after a download. A failed download leaves the running text in
// place.
const QString kRunning = QStringLiteral("VR助手升级中，请稍后...");
const QString kDone = QStringLiteral("升级文件下载完毕");

// An HTTP server on 127.0.0.1 for one request: it reads the request and
// holds its answer back until Release.
class OneShotServer {
public:
    // The address is zeroed, so the port is 0 and the kernel picks a free loopback port;
    // getsockname reads it back. If any step fails, the constructor returns with port 0 and no
    // thread, and the test then fails when Requested never turns true.
    explicit OneShotServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Release must come before the join, or Serve would poll forever. The shutdown wakes an accept
    // that never got a client.
    ~OneShotServer() {
        Release();
        ::shutdown(listener_, SHUT_RDWR);  // ends an accept still waiting
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    bool Requested() const { return requested_; }
    void Release() { released_ = true; }

private:
    // Runs on the server thread. It accepts one client and reads until the blank line that ends
    // the headers, or until EOF or an error; any body is left unread. It marks the request, polls
    // every 5 ms until released, writes the answer once and closes.
    void Serve() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::string request;
        char block[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(client, block, sizeof block);
            if (n <= 0) break;
            request.append(block, static_cast<size_t>(n));
        }
        requested_ = true;
        while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        [[maybe_unused]] const ssize_t n = ::write(client, answer_.data(), answer_.size());
        ::close(client);
    }

    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    // These flags are shared between the test thread and the server thread, hence atomic.
    std::atomic<bool> requested_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};

class UpdateDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { skin_.AddAll(); }
    uitest::ProbeSkin skin_;
};

TEST_F(UpdateDialogsTest, DownloadDialogCannotBeEndedUntilTheDownloadEndsThenClosesItself) {
    const struct {
        const char* what;
        std::string answer;
        int result;
        QString status;  // after the end
        int opened;
        QStringList messages;
    } cases[] = {
        {"complete",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello",
         QDialog::Accepted,
         kDone,
         1,
         {}},
        {"404",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         QDialog::Rejected,
         kRunning,
         0,
         {QStringLiteral("下载失败")}},
    };
    // Each case uses a fresh server and a fresh download directory. The second callback counts how
    // many times the downloaded file is opened. `dialog` is declared after `flow`, so it is
    // destroyed first at the end of each iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneShotServer server(c.answer);
        testutil::TempDir dir;
        int opened = 0;
        QStringList messages;
        app::UpdateFlow flow([] { return true; },
                             [&](const QString&) {
                                 ++opened;
                                 return true;
                             });
        flow.SetDownloadDir(dir / "");
        QObject::connect(&flow, &app::UpdateFlow::message,
                         [&](const QString& text) { messages << text; });
        // As the main window opens it.
        std::unique_ptr<CDownLoadDlg> dialog;
        // The dialog is built inside the downloadStarted handler, which must fire during
        // OnChecked. The ASSERT below needs the dialog to exist as soon as OnChecked returns.
        QObject::connect(&flow, &app::UpdateFlow::downloadStarted, [&] {
            dialog = std::make_unique<CDownLoadDlg>(nullptr, flow);
            dialog->show();
        });
        ASSERT_TRUE(flow.Start());
        flow.OnChecked(true, "9.9.9", QString::fromStdString(server.Url("/setup.deb")), {});
        ASSERT_NE(nullptr, dialog);
        // Waiting until the server has read the request ensures the download is still in flight
        // while the dismissals below are tried.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requested(); }));

        // Everything that ends an ordinary dialog.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QTest::keyClick(dialog.get(), Qt::Key_Enter);
        // close() returns false because the dialog refuses to close during the download.
        EXPECT_FALSE(dialog->close());
        dialog->reject();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->running());
        EXPECT_EQ(kRunning, dialog->statusText());

        server.Release();
        // Once released, the dialog must hide by itself within 10 s. A 200 answer accepts it,
        // shows the done text and opens the file once. A 404 rejects it, keeps the running text
        // and emits exactly one message.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 10000));
        EXPECT_FALSE(dialog->running());
        EXPECT_EQ(c.result, dialog->result());
        EXPECT_EQ(c.status, dialog->statusText());
        EXPECT_EQ(c.opened, opened);
        EXPECT_EQ(c.messages, messages);
    }
}

TEST_F(UpdateDialogsTest, DownloadDialogDrawsBannerBarAndStatusInItsShadow) {
    app::UpdateFlow flow([] { return false; }, [](const QString&) { return false; });
    CDownLoadDlg dialog(nullptr, flow);
    // The client area sits inside a 16-pixel margin on every side: 460 + 2 x 16 = 492 and 310 + 2
    // x 16 = 342. The colour lambda below adds this 16 to turn client coordinates into image
    // coordinates.
    EXPECT_EQ(QRect(16, 16, 460, 310), dialog.clientRect());
    EXPECT_EQ(QSize(492, 342), dialog.size());
    EXPECT_EQ(QRect(67, 206, 326, 10), dialog.progressBar().geometry());
    EXPECT_EQ(QStringLiteral("下载进度"), dialog.progressBar().accessibleName());
    dialog.SetProgress(50);
    EXPECT_EQ(kRunning, dialog.statusText());
    const QImage image = dialog.grab().toImage();
    const auto colour = [&](int x, int y) { return image.pixelColor(16 + x, 16 + y); };
    using uitest::ProbeSkin;
    EXPECT_EQ(ProbeSkin::Colour(QStringLiteral("Update\\Update.png"), 0), colour(10, 10));
    // The banner image fills client rows up to 139, and row 140 is already the white body.
    EXPECT_EQ(ProbeSkin::Colour(QStringLiteral("Update\\Update.png"), 0), colour(459, 139));
    EXPECT_EQ(QColor(Qt::white), colour(459, 140));
    EXPECT_EQ(QColor(Qt::white), colour(10, 300));
    // At 50% the 326-pixel bar fills 163 pixels from x 67. So x 67 + 160 is filled and x 67 + 170
    // is track.
    EXPECT_EQ(QColor(0xEE, 0x8E, 0x31), colour(67 + 160, 211));  // half the bar
    EXPECT_EQ(QColor(0xF7, 0xF7, 0xF7), colour(67 + 170, 211));
    // x 8 lies in the left margin, where the left frame image is drawn.
    EXPECT_EQ(ProbeSkin::Colour(QStringLiteral("Comm\\Frame_Left.png"), 0),
              image.pixelColor(8, 100));
    dialog.SetProgress(100);
    EXPECT_EQ(kDone, dialog.statusText());
}

TEST_F(UpdateDialogsTest, MessageBoxShowsItsLineAndEveryWayOutEndsIt) {
    // The five ways to dismiss the box: its two buttons, matched by accessible name or by text
    // with the last match winning, Escape, Return, and an empty string that stands for close().
    // Every way must hide the box.
    for (const QString& way : {QStringLiteral("确定"), QStringLiteral("关闭"),
                               QStringLiteral("Esc"), QStringLiteral("Enter"), QString()}) {
        SCOPED_TRACE(way.toStdString());
        CUpdateNoticeDlg box(nullptr, QStringLiteral("已是最新版"));
        EXPECT_EQ(QStringLiteral("已是最新版"), box.message());
        EXPECT_EQ(QStringLiteral("已是最新版"), box.accessibleDescription());
        box.show();
        if (way == QLatin1String("Esc")) {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else if (way == QLatin1String("Enter")) {
            QTest::keyClick(&box, Qt::Key_Return);
        } else if (way.isEmpty()) {
            box.close();
        } else {
            QAbstractButton* button = nullptr;
            for (QAbstractButton* b : box.findChildren<QAbstractButton*>())
                if (b->accessibleName() == way || b->text() == way) button = b;
            ASSERT_NE(nullptr, button);
            button->click();
        }
        EXPECT_FALSE(box.isVisible());
    }
}

}  // namespace

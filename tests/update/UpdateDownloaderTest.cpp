#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common/ReplyServer.h"
#include "update/UpdateDownloader.h"

namespace {

using update::UpdateDownloader;

class UpdateDownloaderTest : public testutil::ReplyServerTest {
protected:
    testutil::TempDir dir_;
};

// Bytes that show a misplaced or repeated block.
std::string Installer(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

TEST(InstallerPath, StaysInTheDownloadFolder) {
    EXPECT_EQ("/d/Zorvik助手1.0.27.exe", update::InstallerPath("/d/", "1.0.27"));
    EXPECT_EQ("/d/Zorvik助手.exe", update::InstallerPath("/d/", ""));
    EXPECT_EQ("", update::InstallerPath("/d/", "../../x"));
    EXPECT_EQ("", update::InstallerPath("/d/", ".."));
    // Control characters, a NUL or spaces from the network never reach a file
    // name or the terminal.
    for (const std::string& bad : {std::string("1\n2"), std::string("1\x1b[2J"),
                                  std::string("1\0", 2), std::string("1 2"),
                                  std::string(65, '1')})
        EXPECT_EQ("", update::InstallerPath("/d/", bad));
}

TEST_F(UpdateDownloaderTest, WorkerFetchesTheWholeFileIntoANewFolder) {
    const std::string body = Installer(3 * 10240 + 1000);  // four reads
    server_->SetReply("dl/setup.exe", body);
    const std::string folder = dir_ / "not/yet/there/";

    UpdateDownloader downloader;
    std::vector<int> progress;
    int finishedResult = -1;
    std::string finishedPath;
    ASSERT_TRUE(downloader.Start(
        server_->HttpsUrl("dl/setup.exe"), "1.0.27", folder,
        [&](int percent) { progress.push_back(percent); },
        [&](int result, const std::string& path) {
            finishedResult = result;
            finishedPath = path;
        }));
    downloader.Join();

    EXPECT_EQ(update::kDownloadSucceeded, finishedResult);
    EXPECT_EQ(update::kDownloadSucceeded, downloader.DownloadResult());
    EXPECT_EQ(folder + "Zorvik助手1.0.27.exe", finishedPath);
    EXPECT_TRUE(testutil::ReadFile(finishedPath) == body) << "content differs";
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(100, progress.back());
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_LE(progress[i - 1], progress[i]);
    }
    EXPECT_LT(progress.front(), 100);  // reported while running, not only at the end
}

TEST_F(UpdateDownloaderTest, FailuresLeaveNoFile) {
    server_->SetReply("fail/missing.exe", "gone", 404);
    server_->SetReply("fail/setup.exe", "MZ");
    server_->SetReply("fail/plain.exe", "MZ-plain");
    // An https address sent on to plain http is not followed.
    server_->SetRedirect("fail/downgrade.exe", server_->HttpUrl("fail/plain.exe"));
    struct Case {
        const char* what;
        std::string url;
    } cases[] = {
        {"404", server_->HttpsUrl("fail/missing.exe")},
        {"truncated", server_->HttpsUrl("fail/truncate")},
        {"expired certificate", server_->ExpiredUrl("fail/setup.exe")},
        {"certificate for another host", server_->OtherHostUrl("fail/setup.exe")},
        {"empty address", ""},
        {"ftp", "ftp://127.0.0.1:1/setup.exe"},
        {"https redirected to http", server_->HttpsUrl("fail/downgrade.exe")},
    };
    for (const Case& c : cases) {
        const std::string target = dir_ / "setup.exe";
        testutil::WriteFile(target, "old installer");
        UpdateDownloader downloader;
        int last = -1;
        EXPECT_FALSE(downloader.DownloadFile(c.url, target, [&](int p) { last = p; })) << c.what;
        EXPECT_LT(last, 100) << c.what;
        // An earlier installer of the same name stays whole, and nothing of
        // the failed download is left beside it.
        EXPECT_EQ("old installer", testutil::ReadFile(target)) << c.what;
        std::string listing;
        testutil::RunCommand("ls -A '" + dir_.path() + "'", &listing);
        EXPECT_EQ(listing, "setup.exe\n") << c.what;
    }
    const std::string target = dir_ / "partial.exe";
    UpdateDownloader downloader;
    EXPECT_FALSE(downloader.DownloadFile(server_->HttpsUrl("fail/truncate"), target, {}));
    EXPECT_FALSE(testutil::FileExists(target));
}

TEST_F(UpdateDownloaderTest, PlainHttpAndEmptyFiles) {
    server_->SetReply("plain/setup.exe", "MZ-plain");
    server_->SetReply("plain/empty.exe", "");
    UpdateDownloader downloader;
    std::vector<int> progress;
    const auto record = [&](int p) { progress.push_back(p); };
    ASSERT_TRUE(
        downloader.DownloadFile(server_->HttpUrl("plain/setup.exe"), dir_ / "a.exe", record));
    EXPECT_EQ("MZ-plain", testutil::ReadFile(dir_ / "a.exe"));
    EXPECT_EQ(std::vector<int>{100}, progress);

    progress.clear();
    ASSERT_TRUE(
        downloader.DownloadFile(server_->HttpUrl("plain/empty.exe"), dir_ / "b.exe", record));
    EXPECT_TRUE(testutil::FileExists(dir_ / "b.exe"));
    EXPECT_EQ("", testutil::ReadFile(dir_ / "b.exe"));
    EXPECT_EQ(std::vector<int>{100}, progress);
}

TEST_F(UpdateDownloaderTest, AbortEndsAStalledDownload) {
    UpdateDownloader downloader;
    std::atomic<int> finished{-1};
    ASSERT_TRUE(downloader.Start(server_->HttpsUrl("abort/hang"), "1.0.27", dir_ / "d/", {},
                                 [&](int result, const std::string&) { finished = result; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    downloader.Abort();
    downloader.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(update::kDownloadFailed, finished.load());
    EXPECT_EQ(update::kDownloadFailed, downloader.DownloadResult());
}

}  // namespace

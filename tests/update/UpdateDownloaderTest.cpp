/*
 * Tests update::InstallerPath, update::InstallerExtension and UpdateDownloader::DownloadFile. The
 * path helpers turn a version and an offered address into a file name inside the download folder,
 * or refuse with "". DownloadFile fetches an address into a target file, reports progress in
 * percent through an optional callback and returns an UpdateFailure. The tests check the written
 * bytes, the order of the progress values, and that a failure leaves an earlier file whole with
 * nothing beside it.
 */
#include <gtest/gtest.h>

#include <memory>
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

// A version that could leave the folder, such as "../../x" or "..", gives "". An empty version
// gives the base name with only the extension.
TEST(InstallerPath, StaysInTheDownloadFolder) {
    const std::string url = "https://h/files/setup.exe";
    EXPECT_EQ("/d/Zorvik助手1.0.27.exe", update::InstallerPath("/d/", "1.0.27", url));
    EXPECT_EQ("/d/Zorvik助手.exe", update::InstallerPath("/d/", "", url));
    EXPECT_EQ("", update::InstallerPath("/d/", "../../x", url));
    EXPECT_EQ("", update::InstallerPath("/d/", "..", url));
    // Control characters, a NUL or spaces from the network never reach a file
    // name or the terminal.
    for (const std::string& bad : {std::string("1\n2"), std::string("1\x1b[2J"),
                                   std::string("1\0", 2), std::string("1 2"), std::string(65, '1')})
        EXPECT_EQ("", update::InstallerPath("/d/", bad, url));
}

// The extension is taken from the last path segment only, before any ? or #, and ".tar.gz" keeps
// both parts. The empty cases show what is refused.
TEST(InstallerPath, KeepsTheExtensionOfTheOfferedFile) {
    const struct {
        const char* url;
        const char* extension;
    } cases[] = {
        {"https://h/dl/zorvik_1.0.27_amd64.deb", ".deb"},
        {"https://h/dl/Zorvik-1.0.27.AppImage?token=a.b#x.y", ".AppImage"},
        {"https://h/dl/zorvik-1.0.27.tar.gz", ".tar.gz"},
        {"http://h:8080/setup.exe", ".exe"},
        // Nothing usable: no name, no suffix, a suffix of other characters,
        // a dot in the host or the query only, a hidden name.
        {"https://h.example.com", ""},
        {"https://h/dl/", ""},
        {"https://h/dl/installer", ""},
        {"https://h/dl/setup.e%78e", ""},
        {"https://h/dl/setup.sh;rm", ""},
        {"https://h/dl/setup?name=a.deb", ""},
        {"https://h/dl/.deb", ""},
        {"https://h/dl/setup.abcdefghijklm", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.extension, update::InstallerExtension(c.url)) << c.url;
    }
    // InstallerPath uses that extension, so ".deb" replaces the ".exe" of the default case.
    EXPECT_EQ("/d/Zorvik助手1.0.27.deb",
              update::InstallerPath("/d/", "1.0.27", "https://h/dl/zorvik_1.0.27_amd64.deb"));
}

TEST_F(UpdateDownloaderTest, FetchesTheWholeFileIntoANewFolder) {
    // 31720 bytes: three full reads of 10240 and one of 1000.
    const std::string body = Installer(3 * 10240 + 1000);  // four reads
    server_->SetReply("dl/setup.exe", body);
    // None of the three folders exists yet; DownloadFile has to create them.
    const std::string target = dir_ / "not/yet/there/setup.exe";

    UpdateDownloader downloader;
    std::vector<int> progress;
    const update::UpdateFailure failure =
        downloader.DownloadFile(server_->HttpsUrl("dl/setup.exe"), target,
                                [&](int percent) { progress.push_back(percent); });
    EXPECT_FALSE(failure.Failed()) << failure.text;
    EXPECT_TRUE(testutil::ReadFile(target) == body) << "content differs";
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(100, progress.back());
    // Progress values never go down.
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_LE(progress[i - 1], progress[i]);
    }
    EXPECT_LT(progress.front(), 100);  // reported while running, not only at the end
}

// Every case starts with "old installer" in setup.exe and must end with that file untouched and
// alone in the folder, whether the failure is an HTTP 404, a cut-short body, a certificate problem
// or a refused address.
TEST_F(UpdateDownloaderTest, FailuresSayWhyAndLeaveNoFile) {
    server_->SetReply("fail/missing.exe", "gone", 404);
    server_->SetReply("fail/setup.exe", "MZ");
    server_->SetReply("fail/plain.exe", "MZ-plain");
    // An https address sent on to plain http is not followed.
    server_->SetRedirect("fail/downgrade.exe", server_->HttpUrl("fail/plain.exe"));
    using http::RequestError;
    using update::FailureKind;
    struct Case {
        const char* what;
        std::string url;
        FailureKind kind;
        RequestError request;
        std::string text;  // part of the failure's text
    } cases[] = {
        {"404", server_->HttpsUrl("fail/missing.exe"), FailureKind::kRequest,
         RequestError::kHttpStatus, "the server answered HTTP 404 instead of the installer"},
        {"truncated", server_->HttpsUrl("fail/truncate"), FailureKind::kRequest,
         RequestError::kIncomplete, "cut short"},
        {"expired certificate", server_->ExpiredUrl("fail/setup.exe"), FailureKind::kRequest,
         RequestError::kTls, "TLS: SSL certificate problem: certificate has expired"},
        {"untrusted certificate", server_->UntrustedUrl("fail/setup.exe"), FailureKind::kRequest,
         RequestError::kTls, "TLS: SSL certificate problem: self-signed certificate"},
        {"certificate for another host", server_->OtherHostUrl("fail/setup.exe"),
         FailureKind::kRequest, RequestError::kTls, "TLS: SSL: no alternative certificate"},
        {"empty address", "", FailureKind::kRequest, RequestError::kBadRequest,
         "address refused: "},
        {"ftp", "ftp://127.0.0.1:1/setup.exe", FailureKind::kRequest, RequestError::kBadRequest,
         "address refused: "},
        {"https redirected to http", server_->HttpsUrl("fail/downgrade.exe"), FailureKind::kRequest,
         RequestError::kBadRequest, "address refused: "},
    };
    for (const Case& c : cases) {
        const std::string target = dir_ / "setup.exe";
        testutil::WriteFile(target, "old installer");
        UpdateDownloader downloader;
        int last = -1;
        const update::UpdateFailure failure =
            downloader.DownloadFile(c.url, target, [&](int p) { last = p; });
        EXPECT_EQ(update::KindName(c.kind), std::string(update::KindName(failure.kind))) << c.what;
        EXPECT_EQ(http::ErrorName(c.request), std::string(http::ErrorName(failure.request)))
            << c.what;
        EXPECT_NE(std::string::npos, failure.text.find(c.text)) << c.what << ": " << failure.text;
        // last is -1 if the callback never ran; a failed download must never report 100.
        EXPECT_LT(last, 100) << c.what;
        // An earlier installer of the same name stays whole, and nothing of
        // the failed download is left beside it.
        EXPECT_EQ("old installer", testutil::ReadFile(target)) << c.what;
        std::string listing;
        testutil::RunCommand("ls -A '" + dir_.path() + "'", &listing);
        EXPECT_EQ(listing, "setup.exe\n") << c.what;
    }
    // With no earlier file, a truncated download must leave no target at all. An empty callback
    // ({}) is accepted.
    UpdateDownloader downloader;
    const std::string target = dir_ / "partial.exe";
    EXPECT_TRUE(downloader.DownloadFile(server_->HttpsUrl("fail/truncate"), target, {}).Failed());
    EXPECT_FALSE(testutil::FileExists(target));
    // A folder that cannot be made: a file stands in its place.
    testutil::WriteFile(dir_ / "blocked", "");
    // Creating the folder fails because a file has that name, which must give kFile and name the
    // folder.
    const update::UpdateFailure file =
        downloader.DownloadFile(server_->HttpsUrl("fail/setup.exe"), dir_ / "blocked/x.exe", {});
    EXPECT_EQ(FailureKind::kFile, file.kind);
    EXPECT_NE(std::string::npos, file.text.find("cannot create the folder " + dir_ / "blocked"))
        << file.text;
}

// Over plain http the file arrives whole. A zero-length body still creates an empty file, and both
// downloads report exactly one progress value, 100.
TEST_F(UpdateDownloaderTest, PlainHttpAndEmptyFiles) {
    server_->SetReply("plain/setup.exe", "MZ-plain");
    server_->SetReply("plain/empty.exe", "");
    UpdateDownloader downloader;
    std::vector<int> progress;
    const auto record = [&](int p) { progress.push_back(p); };
    ASSERT_FALSE(
        downloader.DownloadFile(server_->HttpUrl("plain/setup.exe"), dir_ / "a.exe", record)
            .Failed());
    EXPECT_EQ("MZ-plain", testutil::ReadFile(dir_ / "a.exe"));
    EXPECT_EQ(std::vector<int>{100}, progress);

    progress.clear();
    ASSERT_FALSE(
        downloader.DownloadFile(server_->HttpUrl("plain/empty.exe"), dir_ / "b.exe", record)
            .Failed());
    EXPECT_TRUE(testutil::FileExists(dir_ / "b.exe"));
    EXPECT_EQ("", testutil::ReadFile(dir_ / "b.exe"));
    EXPECT_EQ(std::vector<int>{100}, progress);
}

}  // namespace

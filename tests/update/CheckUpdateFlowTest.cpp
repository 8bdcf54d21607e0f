#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "support/Digest.h"
#include "support/SystemUtils.h"
#include "update/CheckUpdateFlow.h"
#include "common/ReplyServer.h"
#include "update/ServiceApi.h"

namespace {

std::string InterReply(const std::string& version, const std::string& url) {
    const std::string json = R"({"status":"1","content":[{"status":"1","url":")" + url +
                             R"(","content":"","version":")" + version +
                             R"(","version_code":1,"update_type":1}]})";
    return support::Base64Encode(
        support::AesEcbEncrypt(support::Base64Decode(update::kAesKeyText), json));
}

TEST(CheckUpdateFlow, PrintsTheOutcomeAndNeverLeavesAHalfInstaller) {
    testutil::ReplyServer server;
    ASSERT_TRUE(server.Running());
    testutil::TempDir dir;
    const std::string downloads = dir / "download/";
    server.SetReply("files/setup.exe", "MZ installer");
    struct Case {
        const char* name;
        std::string version;
        std::string file;
        std::string output;
    } cases[] = {
        {"current", support::GetAppVersionText(), "files/setup.exe", "已是最新版\n"},
        {"offered", "9.9.9", "files/setup.exe",
         "新版本 9.9.9 " + server.HttpsUrl("files/setup.exe") + "\n" + downloads +
             "Zorvik助手9.9.9.exe\n"},
        {"missing", "9.9.8", "files/none.exe",
         "新版本 9.9.8 " + server.HttpsUrl("files/none.exe") + "\n下载失败\n"},
    };
    for (const Case& c : cases) {
        const std::string base = std::string("flow/") + c.name;
        server.SetReply(base + "/sign", R"({"content":[{"key":"k"}]})");
        server.SetReply(base + "/inter", InterReply(c.version, server.HttpsUrl(c.file)));
        std::ostringstream out;
        EXPECT_EQ(0, update::RunCheckUpdate(out, downloads, server.HttpsUrl(base))) << c.name;
        EXPECT_EQ(c.output, out.str()) << c.name;
    }
    EXPECT_EQ("MZ installer", testutil::ReadFile(downloads + "Zorvik助手9.9.9.exe"));
    EXPECT_FALSE(testutil::FileExists(downloads + "Zorvik助手9.9.8.exe"));
}

TEST(CheckUpdateFlow, AnUnreachableServiceMeansUpToDate) {
    testutil::TempDir dir;
    std::ostringstream out;
    const std::string base = "https://127.0.0.1:" + std::to_string(testutil::UnusedPort());
    EXPECT_EQ(0, update::RunCheckUpdate(out, dir / "download/", base));
    EXPECT_EQ("已是最新版\n", out.str());
}

}  // namespace

/*
 * Drives update::RunCheckUpdate, the headless update check, against a local reply server over a
 * table of cases, and compares what it writes to its two streams and the status it returns. Each
 * case gets its own reply folder "flow/<name>", so the /sign and /inter answers of one case never
 * serve another. The download folder is shared by all cases, which lets the final listing show
 * that only the one complete installer was kept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "common/ReplyServer.h"
#include "support/Digest.h"
#include "support/SystemUtils.h"
#include "update/CheckUpdateFlow.h"
#include "update/ServiceApi.h"

namespace {

// Builds the body of an /inter answer. The offer JSON with the given version and address is
// encrypted with the key from update::kAesKeyText, Base64-decoded first, and then Base64-encoded,
// so RunCheckUpdate reads it the way it reads the service. version_code and update_type are fixed
// at 1.
std::string InterReply(const std::string& version, const std::string& url) {
    const std::string json = R"({"status":"1","content":[{"status":"1","url":")" + url +
                             R"(","content":"","version":")" + version +
                             R"(","version_code":1,"update_type":1}]})";
    return support::Base64Encode(
        support::AesEcbEncrypt(support::Base64Decode(update::kAesKeyText), json));
}

// Each outcome of the headless check: what the user reads on stdout, the
// cause on stderr, and the exit status.
TEST(CheckUpdateFlow, EachOutcomePrintsItsCauseAndExitStatus) {
    testutil::ReplyServer server;
    ASSERT_TRUE(server.Running());
    testutil::TempDir dir;
    const std::string downloads = dir / "download/";
    server.SetReply("files/setup.exe", "MZ installer");
    // A port nobody listens on, so the "refused" case fails at connect time and its message names
    // this exact host and port.
    const std::string closed = "127.0.0.1:" + std::to_string(testutil::UnusedPort());
    struct Case {
        const char* name;
        std::string service;  // "" for this case's folder on the trusted listener
        std::string inter;    // "" for no /inter file
        std::string out;
        std::string err;  // the start of stderr
        int status;
    } cases[] = {
        {"current", "",
         InterReply(support::GetAppVersionText(), server.HttpsUrl("files/setup.exe")),
         "已是最新版\n", "", update::kExitDone},
        {"offered", "", InterReply("9.9.9", server.HttpsUrl("files/setup.exe")),
         "新版本 9.9.9 " + server.HttpsUrl("files/setup.exe") + "\n" + downloads +
             "Zorvik助手9.9.9.exe\n",
         "", update::kExitDone},
        {"missing-installer", "", InterReply("9.9.8", server.HttpsUrl("files/none.exe")),
         "新版本 9.9.8 " + server.HttpsUrl("files/none.exe") + "\n下载失败\n",
         "download failed: the server answered HTTP 404", update::kExitDownloadFailed},
        {"short-installer", "", InterReply("9.9.7", server.HttpsUrl("files/truncate")),
         "新版本 9.9.7 " + server.HttpsUrl("files/truncate") + "\n下载失败\n",
         "download failed: answer from 127.0.0.1:", update::kExitDownloadFailed},
        {"refused", "https://" + closed, "", "",
         "update check failed: could not connect to " + closed + ": ", update::kExitCheckFailed},
        {"untrusted", server.UntrustedUrl("flow/untrusted"), "", "",
         "update check failed: TLS: SSL certificate problem: self-signed certificate",
         update::kExitCheckFailed},
        {"garbled", "", "}{ not the service", "",
         "update check failed: reply not understood: ", update::kExitCheckFailed},
    };
    // Every case's /sign hands out key "k". /inter is set only where the case has a reply, so
    // "refused" and "untrusted" leave it unset.
    for (const Case& c : cases) {
        const std::string folder = std::string("flow/") + c.name;
        server.SetReply(folder + "/sign", R"({"content":[{"key":"k"}]})");
        if (!c.inter.empty()) server.SetReply(folder + "/inter", c.inter);
        std::ostringstream out;
        std::ostringstream err;
        // A case with its own service address, a closed port or an untrusted certificate, bypasses
        // its folder; the rest use the trusted HTTPS address of their folder.
        const std::string service = c.service.empty() ? server.HttpsUrl(folder) : c.service;
        EXPECT_EQ(c.status, update::RunCheckUpdate(out, err, downloads, service)) << c.name;
        EXPECT_EQ(c.out, out.str()) << c.name;
        // A find result of 0 means stderr starts with the expected cause. For an empty c.err it is
        // always 0, so the next check requires stderr to be empty too.
        EXPECT_EQ(0u, err.str().find(c.err)) << c.name << ": " << err.str();
        EXPECT_EQ(c.err.empty(), err.str().empty()) << c.name << ": " << err.str();
    }
    // Only the complete installer is there.
    EXPECT_EQ("MZ installer", testutil::ReadFile(downloads + "Zorvik助手9.9.9.exe"));
    // With -A hidden files are listed as well, so a partial file left by the 9.9.8 or 9.9.7
    // failures would show here.
    std::string listing;
    testutil::RunCommand("ls -A '" + downloads + "'", &listing);
    EXPECT_EQ("Zorvik助手9.9.9.exe\n", listing);
}

}  // namespace

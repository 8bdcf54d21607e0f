#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/Digest.h"
#include "support/SystemUtils.h"
#include "common/ReplyServer.h"
#include "update/ServiceApi.h"

namespace {

using update::ServiceApi;
using update::UpdateInfo;

// Expected bodies computed with the openssl command line, independently of
// our digest code (key16 = `printf Tb5NwQ8eLr2Yd7Hk1VfZsA== | openssl base64 -d -A`):
//   version: printf 20160901 | openssl base64 -A
//   appID:   md5 hex of the md5 hex of "5e9d03b7f2a20160901" (openssl md5 -r)
//   param:   printf '<query JSON>' | openssl enc -aes-128-ecb -K <key16 hex> | openssl base64 -A,
//            then "+", "/", "=" as %2B, %2F, %3D
//   sign:    the same for md5 hex of the md5 hex of the signature input
const char kSignBody[] =
    "version=MjAxNjA5MDE=&appID=da5e95cf4c401bc89ad59c0ec61a13c2&deviceId=PC100&deviceInfo=PC100";
const char kParam[] =
    "param=us2TfrjxJVZku74PA8njFWN81e0kP1V7SAO34FawHZQn6g69pvaOX6xkfEiIHIJvsFReBsI3eEIez1MDizXVZ4hC"
    "6UdoN%2ByJMvB98GQUQSZVgIZ1aTbSyrIhjV1lK1QzjVsVh%2F1uN9vTGFQEXayxiA%3D%3D";
// For appVersion "1.0.26" and key "k1", then for the empty key.
const char kInterBodyK1[] =
    "&sign=KmwGu3xeEQL7D2DhuedFqjRWr1HAqav5WfiYgI3NVkKO8AkHYNQewZTkb3CcW8hv";
const char kInterBodyNoKey[] =
    "&sign=8mXxuiawFErTah8ubs8hx%2FWtD2WTgG%2Bm%2BeC5qx8GtCuO8AkHYNQewZTkb3CcW8hv";

constexpr const char kAppVersion[] = "1.0.26";

// An /inter reply: the Base64 of the encrypted JSON text.
std::string InterReply(const std::string& json) {
    return support::Base64Encode(
        support::AesEcbEncrypt(support::Base64Decode(update::kAesKeyText), json));
}

std::string Offer(const std::string& status, const std::string& version) {
    return R"({"status":"1","content":[{"status":")" + status +
           R"(","url":"https://dl.example/setup.exe","content":"notes","version":")" + version +
           R"(","version_code":27,"update_type":2}]})";
}

std::string BodyOf(const std::string& request) {
    const auto end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

TEST(ServiceApiBodies, MatchIndependentlyComputedVectors) {
    EXPECT_EQ(kSignBody, update::BuildSignBody());
    EXPECT_EQ(std::string(kParam) + kInterBodyK1, update::BuildInterBody(kAppVersion, "k1"));
    EXPECT_EQ(std::string(kParam) + kInterBodyNoKey, update::BuildInterBody(kAppVersion, ""));
    EXPECT_EQ(
        R"({"appVersion":"1.0.26","method":"1501","packageName":"ZorvikAssistant","sysType":"3","version":"20160901","key":"k1"})",
        update::BuildSignatureInput(kAppVersion, "k1"));
    // The signature input must fit 511 bytes: a key of 396 characters does, 397 does not.
    EXPECT_FALSE(update::BuildInterBody(kAppVersion, std::string(396, 'k')).empty());
    EXPECT_TRUE(update::BuildInterBody(kAppVersion, std::string(397, 'k')).empty());
}

TEST(ServiceApiBaseUrl, EnvironmentOverridesTheBuildSetting) {
    setenv("ZORVIK_SERVICE_URL", "https://127.0.0.1:9/api/", 1);
    EXPECT_EQ("https://127.0.0.1:9/api", update::ServiceBaseUrl());
    EXPECT_EQ("https://127.0.0.1:9/api", ServiceApi().BaseUrl());
    unsetenv("ZORVIK_SERVICE_URL");
    EXPECT_EQ(".invalid", update::ServiceBaseUrl().substr(update::ServiceBaseUrl().size() - 8));
}

TEST(ServiceApiParse, FillsTheFieldsOrTheReason) {
    ServiceApi api("https://127.0.0.1:9");
    UpdateInfo info;
    ASSERT_EQ(1, api.ParseUpdateReply(InterReply(Offer("1", "1.0.27")), info));
    EXPECT_EQ("1", info.status);
    EXPECT_EQ("https://dl.example/setup.exe", info.url);
    EXPECT_EQ("notes", info.content);
    EXPECT_EQ("1.0.27", info.version);
    EXPECT_EQ("27", info.versionCode);
    EXPECT_EQ("2", info.updateType);

    EXPECT_EQ(0,
              api.ParseUpdateReply(InterReply(R"({"status":"0","status_desc":"签名错误"})"), info));
    EXPECT_EQ("签名错误", info.statusDesc);
    EXPECT_EQ("", info.url);

    EXPECT_EQ(1, api.ParseUpdateReply(InterReply(R"({"status":"1","content":null})"), info));
    EXPECT_EQ("", info.url);
    EXPECT_EQ(0, api.ParseUpdateReply(InterReply("not json"), info));
    EXPECT_EQ(0, api.ParseUpdateReply("@@@", info));
    EXPECT_EQ(0, api.ParseUpdateReply(InterReply(R"({"status":"1","content":"x"})"), info));
}

using ServiceApiTest = testutil::ReplyServerTest;

TEST_F(ServiceApiTest, SendsBothRequestsAndOffersADifferentVersion) {
    server_->SetReply("offer/sign", R"({"status":"1","content":[{"key":"k1"}]})");
    // Any different version counts, older ones too.
    server_->SetReply("offer/inter", InterReply(Offer("1", "1.0.25")));
    ServiceApi api(server_->HttpsUrl("offer"));
    api.SetAppVersion(kAppVersion);
    api.Init();
    std::string url = "stale", version = "stale";
    ASSERT_EQ(1, api.CheckUpdate(url, version));
    EXPECT_EQ("https://dl.example/setup.exe", url);
    EXPECT_EQ("1.0.25", version);

    const std::string signRequest = server_->LastRequest("offer/sign");
    EXPECT_EQ(kSignBody, BodyOf(signRequest));
    const std::string agent = "User-Agent: ZorvikVR PC 1.0.25(" + support::GetOsVersionText() + ")";
    EXPECT_NE(std::string::npos, signRequest.find(agent + "\r\n")) << signRequest;
    EXPECT_EQ(std::string(kParam) + kInterBodyK1, BodyOf(server_->LastRequest("offer/inter")));
}

TEST_F(ServiceApiTest, DecisionCases) {
    const std::string key = R"({"status":"1","content":[{"key":"k1"}]})";
    struct Case {
        const char* name;
        std::string sign;
        int signStatus;
        std::string inter;  // "" sends no /inter file (404)
        int result;
    } cases[] = {
        {"same-version", key, 200, InterReply(Offer("1", kAppVersion)), 0},
        {"status-201", key, 200, InterReply(Offer("201", "1.0.27")), 0},
        {"status-207", key, 200, InterReply(Offer("207", "1.0.27")), 0},
        {"unknown-status", key, 200, InterReply(Offer("5", "1.0.27")), 0},
        {"outer-status-0", key, 200, InterReply(R"({"status":"0","status_desc":"x"})"), 0},
        {"no-content", key, 200, InterReply(R"({"status":"1","content":null})"), 0},
        {"unparsable-inter", key, 200, InterReply("{\"status\":"), 0},
        {"inter-404", key, 200, "", 0},
        {"sign-not-json", "<html>busy</html>", 200, InterReply(Offer("1", "1.0.27")), 0},
        {"sign-500", "oops", 500, InterReply(Offer("1", "1.0.27")), 0},
        {"sign-null-content", R"({"content":null})", 200, InterReply(Offer("1", "1.0.27")), 1},
    };
    for (const Case& c : cases) {
        const std::string base = std::string("decide/") + c.name;
        server_->SetReply(base + "/sign", c.sign, c.signStatus);
        if (!c.inter.empty()) {
            server_->SetReply(base + "/inter", c.inter);
        }
        ServiceApi api(server_->HttpsUrl(base));
        api.SetAppVersion(kAppVersion);
        api.Init();
        std::string url = "stale", version = "stale";
        EXPECT_EQ(c.result, api.CheckUpdate(url, version)) << c.name;
        if (c.result == 0) {
            EXPECT_EQ("", url) << c.name;
            EXPECT_EQ("", version) << c.name;
        }
    }
    // A sign reply that is no JSON stops the check before /inter.
    EXPECT_EQ("", server_->LastRequest("decide/sign-not-json/inter"));
    // {"content":null} goes on with an empty key.
    EXPECT_EQ(std::string(kParam) + kInterBodyNoKey,
              BodyOf(server_->LastRequest("decide/sign-null-content/inter")));
}

TEST_F(ServiceApiTest, NetworkFailuresMeanNoUpdate) {
    const std::string refused = "https://127.0.0.1:" + std::to_string(testutil::UnusedPort());
    for (const std::string& base : {refused, server_->ExpiredUrl("net")}) {
        ServiceApi api(base);
        api.Init();
        std::string url, version;
        EXPECT_EQ(0, api.CheckUpdate(url, version)) << base;
        std::string key = "stale";
        EXPECT_EQ(0, api.RequestSignKey(key)) << base;
    }
    // Without Init there is no client to send with.
    ServiceApi idle(server_->HttpsUrl("net"));
    std::string key;
    EXPECT_EQ(0, idle.RequestSignKey(key));
}

}  // namespace

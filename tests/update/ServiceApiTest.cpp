/*
 * Tests update::ServiceApi and its free helpers in three layers. The request bodies are compared
 * with vectors computed outside this code, reply parsing is checked on strings alone, and full
 * checks run against a local reply server with one folder per case. A check is Init followed by
 * CheckUpdate, which posts /sign for a key and then /inter with that key; the tests read back the
 * requests the server received to check both bodies and the User-Agent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/Digest.h"
#include "support/SystemUtils.h"
#include "common/ReplyServer.h"
#include "update/ServiceApi.h"

namespace {

using update::CheckKind;
using update::CheckResult;
using update::FailureKind;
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
// The param part is the same for both keys and only the sign part differs. Each expected /inter
// body is therefore kParam followed by one of the two sign strings below.
const char kParam[] =
    "param=us2TfrjxJVZku74PA8njFWN81e0kP1V7SAO34FawHZQn6g69pvaOX6xkfEiIHIJvsFReBsI3eEIez1MDizXVZ4hC"
    "6UdoN%2ByJMvB98GQUQSZVgIZ1aTbSyrIhjV1lK1QzjVsVh%2F1uN9vTGFQEXayxiA%3D%3D";
// For appVersion "1.0.26" and key "k1", then for the empty key.
const char kInterBodyK1[] =
    "&sign=KmwGu3xeEQL7D2DhuedFqjRWr1HAqav5WfiYgI3NVkKO8AkHYNQewZTkb3CcW8hv";
// Used twice: for BuildInterBody with an empty key, and as the body a check sends after /sign
// answers with a null content.
const char kInterBodyNoKey[] =
    "&sign=8mXxuiawFErTah8ubs8hx%2FWtD2WTgG%2Bm%2BeC5qx8GtCuO8AkHYNQewZTkb3CcW8hv";

// The version the app claims in these tests. An offer of exactly this version counts as up to
// date.
constexpr const char kAppVersion[] = "1.0.26";

// An /inter reply: the Base64 of the encrypted JSON text.
std::string InterReply(const std::string& json) {
    return support::Base64Encode(
        support::AesEcbEncrypt(support::Base64Decode(update::kAesKeyText), json));
}

// Plain JSON of an /inter reply with outer status "1" and a single content entry with the given
// status and version. The other fields are fixed so each field ParseUpdateReply fills can be
// checked; for example, version_code 27 must come back as the text "27".
std::string Offer(const std::string& status, const std::string& version) {
    return R"({"status":"1","content":[{"status":")" + status +
           R"(","url":"https://dl.example/setup.exe","content":"notes","version":")" + version +
           R"(","version_code":27,"update_type":2}]})";
}

// Returns what follows the first blank line of a raw HTTP request, or "" when there is none.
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
    // A signature input that is too long gives an empty body, not a cut one.
    EXPECT_TRUE(update::BuildInterBody(kAppVersion, std::string(397, 'k')).empty());
}

// Both the free function and a default-made ServiceApi read the variable, and its trailing slash
// is dropped. The test changes the process environment, so it unsets the variable before its last
// check.
TEST(ServiceApiBaseUrl, EnvironmentOverridesTheBuildSetting) {
    setenv("ZORVIK_SERVICE_URL", "https://127.0.0.1:9/api/", 1);
    EXPECT_EQ("https://127.0.0.1:9/api", update::ServiceBaseUrl());
    EXPECT_EQ("https://127.0.0.1:9/api", ServiceApi().BaseUrl());
    unsetenv("ZORVIK_SERVICE_URL");
    // Without the variable, the built-in address ends in ".invalid" (8 characters, hence size() -
    // 8), a top-level name reserved so that it never resolves.
    EXPECT_EQ(".invalid", update::ServiceBaseUrl().substr(update::ServiceBaseUrl().size() - 8));
}

// ParseUpdateReply takes the Base64 text of an /inter answer and an UpdateInfo to fill, and
// returns an UpdateFailure whose Failed() reports the outcome.
TEST(ServiceApiParse, FillsTheFieldsOrTheReason) {
    ServiceApi api("https://127.0.0.1:9");
    UpdateInfo info;
    ASSERT_FALSE(api.ParseUpdateReply(InterReply(Offer("1", "1.0.27")), info).Failed());
    EXPECT_EQ("1", info.status);
    EXPECT_EQ("https://dl.example/setup.exe", info.url);
    EXPECT_EQ("notes", info.content);
    EXPECT_EQ("1.0.27", info.version);
    EXPECT_EQ("27", info.versionCode);
    EXPECT_EQ("2", info.updateType);

    // An outer status "0" is a refusal. The failure quotes the status and status_desc, status_desc
    // is kept in info, and url is cleared, so the address from the earlier parse into the same
    // info does not survive.
    const update::UpdateFailure refused =
        api.ParseUpdateReply(InterReply(R"({"status":"0","status_desc":"签名错误"})"), info);
    EXPECT_EQ(FailureKind::kServiceError, refused.kind);
    EXPECT_EQ("service refused the check: status \"0\" (签名错误)", refused.text);
    EXPECT_EQ("签名错误", info.statusDesc);
    EXPECT_EQ("", info.url);

    // A null content is not a failure; it leaves url empty.
    EXPECT_FALSE(
        api.ParseUpdateReply(InterReply(R"({"status":"1","content":null})"), info).Failed());
    EXPECT_EQ("", info.url);
    // Four unreadable forms: a plaintext that is not JSON, text that is not Base64 ("@@@"), a
    // content that is a string rather than an array, and an entry whose status is a number rather
    // than a string. Each must be kReplyNotUnderstood with the common prefix.
    for (const std::string& garbled :
         {InterReply("not json"), std::string("@@@"), InterReply(R"({"status":"1","content":"x"})"),
          InterReply(R"({"status":"1","content":[{"status":1}]})")}) {
        const update::UpdateFailure failure = api.ParseUpdateReply(garbled, info);
        EXPECT_EQ(FailureKind::kReplyNotUnderstood, failure.kind) << garbled;
        EXPECT_EQ(0u, failure.text.find("reply not understood: ")) << failure.text;
    }
}

using ServiceApiTest = testutil::ReplyServerTest;

// The folder answers with key "k1" and an offer of 1.0.25. With app version 1.0.26 the check must
// still offer it, and the two captured requests must carry the exact /sign body and the /inter
// body built for "k1".
TEST_F(ServiceApiTest, SendsBothRequestsAndOffersADifferentVersion) {
    server_->SetReply("offer/sign", R"({"status":"1","content":[{"key":"k1"}]})");
    // Any different version counts, older ones too.
    server_->SetReply("offer/inter", InterReply(Offer("1", "1.0.25")));
    ServiceApi api(server_->HttpsUrl("offer"));
    api.SetAppVersion(kAppVersion);
    api.Init();
    const CheckResult result = api.CheckUpdate();
    ASSERT_EQ(CheckKind::kOffered, result.kind) << result.failure.text;
    EXPECT_EQ("https://dl.example/setup.exe", result.url);
    EXPECT_EQ("1.0.25", result.version);
    EXPECT_FALSE(result.failure.Failed());

    const std::string signRequest = server_->LastRequest("offer/sign");
    EXPECT_EQ(kSignBody, BodyOf(signRequest));
    // The User-Agent must appear as one whole header line, with the operating system text from
    // support::GetOsVersionText inside the parentheses.
    const std::string agent = "User-Agent: ZorvikVR PC 1.0.25(" + support::GetOsVersionText() + ")";
    EXPECT_NE(std::string::npos, signRequest.find(agent + "\r\n")) << signRequest;
    EXPECT_EQ(std::string(kParam) + kInterBodyK1, BodyOf(server_->LastRequest("offer/inter")));
}

// Runs one check per case, each with its own folder "decide/<name>" and a fresh ServiceApi. It
// compares the CheckKind, the FailureKind by name and a part of the failure text.
TEST_F(ServiceApiTest, DecisionCases) {
    const std::string key = R"({"status":"1","content":[{"key":"k1"}]})";
    const std::string offer = InterReply(Offer("1", "1.0.27"));
    // An offer with only status, url and version, for the cases that test the checks on the
    // address and the version text.
    const auto offerOf = [](const std::string& version, const std::string& url) {
        return InterReply(R"({"status":"1","content":[{"status":"1","url":")" + url +
                          R"(","version":")" + version + R"("}]})");
    };
    struct Case {
        const char* name;
        std::string sign;
        int signStatus;
        std::string inter;  // "" sends no /inter file (404)
        CheckKind kind;
        FailureKind failure;
        std::string text;  // part of the failure's text
    } cases[] = {
        {"same-version", key, 200, InterReply(Offer("1", kAppVersion)), CheckKind::kUpToDate,
         FailureKind::kNone, ""},
        {"status-201", key, 200, InterReply(Offer("201", "1.0.27")), CheckKind::kUpToDate,
         FailureKind::kNone, ""},
        {"status-207", key, 200, InterReply(Offer("207", "1.0.27")), CheckKind::kUpToDate,
         FailureKind::kNone, ""},
        {"no-content", key, 200, InterReply(R"({"status":"1","content":null})"),
         CheckKind::kUpToDate, FailureKind::kNone, ""},
        {"sign-null-content", R"({"content":null})", 200, offer, CheckKind::kOffered,
         FailureKind::kNone, ""},
        {"unknown-status", key, 200, InterReply(Offer("5", "1.0.27")), CheckKind::kFailed,
         FailureKind::kReplyNotUnderstood, "unknown update status \"5\""},
        {"outer-status-0", key, 200, InterReply(R"({"status":"0","status_desc":"x"})"),
         CheckKind::kFailed, FailureKind::kServiceError, "status \"0\" (x)"},
        {"unparsable-inter", key, 200, InterReply("{\"status\":"), CheckKind::kFailed,
         FailureKind::kReplyNotUnderstood, "does not decrypt to a JSON object"},
        {"inter-404", key, 200, "", CheckKind::kFailed, FailureKind::kReplyNotUnderstood,
         "does not decrypt"},
        {"sign-not-json", "<html>busy</html>", 200, offer, CheckKind::kFailed,
         FailureKind::kReplyNotUnderstood, "/sign answer is not JSON"},
        {"sign-500", "oops", 500, offer, CheckKind::kFailed, FailureKind::kReplyNotUnderstood,
         "/sign answer is not JSON"},
        {"no-address", key, 200, offerOf("1.0.27", ""), CheckKind::kFailed,
         FailureKind::kReplyNotUnderstood, "offer of 1.0.27 without an address"},
        {"version-not-plain", key, 200, offerOf("../1", "https://dl.example/x"), CheckKind::kFailed,
         FailureKind::kReplyNotUnderstood, "not a plain version text"},
        {"address-with-escape", key, 200, offerOf("1.0.27", "https://dl.example/\\u001b[2J"),
         CheckKind::kFailed, FailureKind::kReplyNotUnderstood, "control characters"},
    };
    for (const Case& c : cases) {
        const std::string base = std::string("decide/") + c.name;
        // The status argument lets "sign-500" answer /sign with HTTP 500 and a non-JSON body.
        server_->SetReply(base + "/sign", c.sign, c.signStatus);
        if (!c.inter.empty()) {
            server_->SetReply(base + "/inter", c.inter);
        }
        ServiceApi api(server_->HttpsUrl(base));
        api.SetAppVersion(kAppVersion);
        api.Init();
        const CheckResult result = api.CheckUpdate();
        EXPECT_EQ(c.kind, result.kind) << c.name << ": " << result.failure.text;
        // The kinds are compared through KindName, so a mismatch prints readable names.
        EXPECT_EQ(update::KindName(c.failure), std::string(update::KindName(result.failure.kind)))
            << c.name;
        // Where c.text is empty, find returns 0, so this check only bites for cases that give a
        // text.
        EXPECT_NE(std::string::npos, result.failure.text.find(c.text))
            << c.name << ": " << result.failure.text;
        // Anything other than an offer must leave url and version empty.
        if (c.kind != CheckKind::kOffered) {
            EXPECT_EQ("", result.url) << c.name;
            EXPECT_EQ("", result.version) << c.name;
        }
    }
    // A sign reply that is no JSON stops the check before /inter.
    EXPECT_EQ("", server_->LastRequest("decide/sign-not-json/inter"));
    // {"content":null} goes on with an empty key.
    EXPECT_EQ(std::string(kParam) + kInterBodyNoKey,
              BodyOf(server_->LastRequest("decide/sign-null-content/inter")));
}

// Each base fails before any reply: a closed port, or one of the server's addresses with an
// expired, self-signed or wrong-host certificate. Every one must come back as kRequest with the
// matching http::RequestError and text.
TEST_F(ServiceApiTest, RequestFailuresCarryTheirCause) {
    const std::string closed = "127.0.0.1:" + std::to_string(testutil::UnusedPort());
    using http::RequestError;
    struct Case {
        std::string base;
        RequestError error;
        std::string text;
    } cases[] = {
        {"https://" + closed, RequestError::kConnect, "could not connect to " + closed},
        {server_->ExpiredUrl("net"), RequestError::kTls, "certificate has expired"},
        {server_->UntrustedUrl("net"), RequestError::kTls, "self-signed certificate"},
        {server_->OtherHostUrl("net"), RequestError::kTls, "no alternative certificate subject"},
    };
    for (const Case& c : cases) {
        // The wrong-host case is skipped when http::VerifiesServiceHostName() is false, since its
        // expected TLS error depends on host name checking.
        if (c.base == server_->OtherHostUrl("net") && !http::VerifiesServiceHostName()) continue;
        ServiceApi api(c.base);
        api.Init();
        const CheckResult result = api.CheckUpdate();
        EXPECT_EQ(CheckKind::kFailed, result.kind) << c.base;
        EXPECT_EQ(FailureKind::kRequest, result.failure.kind) << c.base;
        EXPECT_EQ(http::ErrorName(c.error), std::string(http::ErrorName(result.failure.request)))
            << c.base;
        EXPECT_NE(std::string::npos, result.failure.text.find(c.text)) << result.failure.text;
        // RequestSignKey on its own must fail the same way; "stale" gives the key it writes into a
        // non-empty start value.
        std::string key = "stale";
        EXPECT_EQ(FailureKind::kRequest, api.RequestSignKey(key).kind) << c.base;
    }
    // Without Init there is no client to send with.
    ServiceApi idle(server_->HttpsUrl("net"));
    std::string key;
    // No Init was called, so there is no client, and RequestSignKey must report a failure instead
    // of sending.
    EXPECT_TRUE(idle.RequestSignKey(key).Failed());
}

}  // namespace

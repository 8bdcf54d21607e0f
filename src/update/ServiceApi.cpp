/*
 * Asks the update service in two POSTs. RequestSignKey sends a form built from fixed values to
 * "/sign" and reads a key from the JSON answer. CheckUpdate then sends to "/inter" the query JSON
 * and an MD5-of-MD5 signature over the query plus that key, both AES-ECB encrypted, Base64 and URL
 * encoded. ParseUpdateReply decodes the encrypted answer, and CheckUpdate sorts it into offered,
 * up to date or failed. Init must run before either request, because it creates the HTTP client
 * and the user agent.
 */
#include "update/ServiceApi.h"

#include <json/json.h>

#include <cstdlib>
#include <memory>

#include "support/Digest.h"
#include "support/SystemUtils.h"
#include "update/UpdateDownloader.h"

#ifndef ZORVIK_DEFAULT_SERVICE_URL
// A build may define its own service address; ZORVIK_SERVICE_URL in the environment overrides
// either one at run time.
#define ZORVIK_DEFAULT_SERVICE_URL "https://update.zorvik.invalid"
#endif

namespace update {
namespace {

// The query JSON must fit 255 bytes and the signature input 511.
constexpr std::size_t kMaxQueryJson = 255;
// BuildInterBody returns an empty body when either limit is exceeded, and CheckUpdate reports that
// as a key that is too long.
constexpr std::size_t kMaxSignatureInput = 511;

bool ParseJson(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Parse errors are collected but not used; only success or failure matters.
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

std::string StringMember(const Json::Value& object, const char* name) {
    const Json::Value& value = object[name];
    // A missing or non-string member reads as empty, the same as an empty string.
    return value.isString() ? value.asString() : std::string();
}

std::string IntegerMember(const Json::Value& object, const char* name) {
    const Json::Value& value = object[name];
    // Only integers count, turned into decimal text; a number written as the string "3" gives
    // empty.
    return value.isInt() ? std::to_string(value.asInt()) : std::string();
}

std::string QueryMembers(const std::string& appVersion) {
    // The query and the signature input share these members in this order, so the signed text
    // differs from the sent query only by the key added at the end.
    return "\"appVersion\":\"" + appVersion + "\",\"method\":\"" + kMethodCheckUpdate +
           "\",\"packageName\":\"" + kPackageName + "\",\"sysType\":\"" + kSysType +
           "\",\"version\":\"" + kApiVersion + "\"";
}

std::string AesKey() { return support::Base64Decode(kAesKeyText); }

}  // namespace

std::string ServiceBaseUrl() {
    const char* url = std::getenv("ZORVIK_SERVICE_URL");
    std::string base = (url != nullptr && *url != '\0') ? url : ZORVIK_DEFAULT_SERVICE_URL;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base;
}

std::string BuildSignBody() {
    // The appID is the MD5 hex of the MD5 hex of the salt followed by the API version, so it
    // depends only on build constants.
    const std::string appId = support::Md5Hex(support::Md5Hex(std::string(kAppSalt) + kApiVersion));
    return "version=" + support::Base64Encode(kApiVersion) + "&appID=" + appId +
           "&deviceId=" + kDeviceId + "&deviceInfo=" + kDeviceId;
}

std::string BuildQueryJson(const std::string& appVersion) {
    return "{" + QueryMembers(appVersion) + "}";
}

std::string BuildSignatureInput(const std::string& appVersion, const std::string& key) {
    return "{" + QueryMembers(appVersion) + ",\"key\":\"" + key + "\"}";
}

std::string BuildInterBody(const std::string& appVersion, const std::string& key) {
    const std::string query = BuildQueryJson(appVersion);
    const std::string signatureInput = BuildSignatureInput(appVersion, key);
    // The signature input is the query plus 8 characters plus the key. With a 200-byte query, a
    // key of up to 303 characters still fits (200 + 8 + 303 = 511).
    if (query.size() > kMaxQueryJson || signatureInput.size() > kMaxSignatureInput) {
        return std::string();
    }
    // The double-MD5 hex signature is encrypted with the same AES key as the query.
    const std::string signature = support::Md5Hex(support::Md5Hex(signatureInput));
    const std::string key16 = AesKey();
    const std::string param =
        support::UrlEncode(support::Base64Encode(support::AesEcbEncrypt(key16, query)));
    const std::string sign =
        support::UrlEncode(support::Base64Encode(support::AesEcbEncrypt(key16, signature)));
    return "param=" + param + "&sign=" + sign;
}

ServiceApi::ServiceApi(std::string baseUrl)
    : baseUrl_(baseUrl.empty() ? ServiceBaseUrl() : std::move(baseUrl)),
      appVersion_(support::GetAppVersionText()) {}

ServiceApi::~ServiceApi() = default;

void ServiceApi::Init() {
    // A second Init reuses the existing client and only refreshes the OS version and the user
    // agent.
    if (!client_) {
        client_ = std::make_unique<http::CHttpClient>();
    }
    osVersion_ = support::GetOsVersionText();
    userAgent_ = std::string(kUserAgentPrefix) + "(" + osVersion_ + ")";
}

UpdateFailure ServiceApi::RequestSignKey(std::string& key) {
    if (!client_) {
        return MakeFailure(FailureKind::kRequest, "service API used before Init");
    }
    const std::string url = baseUrl_ + "/sign";
    const std::string body = BuildSignBody();
    // The request info gets the URL, the body and the user agent before the post.
    client_->SetRequestInfo(url, body, userAgent_);
    std::string reply;
    const http::RequestResult sent = client_->Post(url, body, reply);
    if (!sent.Ok()) {
        return RequestFailure(sent);
    }
    Json::Value root;
    if (!ParseJson(reply, root)) {
        return ReplyNotUnderstood("/sign answer is not JSON");
    }
    // The key is cleared first, so an answer without content or key leaves it empty rather than
    // stale. An empty key is not a failure here; it is signed as it is.
    key.clear();
    if (root.isObject()) {
        const Json::Value& content = root["content"];
        if (content.isArray() && !content.empty() && content[0].isObject()) {
            key = StringMember(content[0], "key");
        }
    }
    return UpdateFailure();
}

CheckResult ServiceApi::CheckUpdate() {
    CheckResult result;
    std::string key;
    // result.kind starts as kFailed, so every early return below is a failure that carries its
    // cause.
    result.failure = RequestSignKey(key);
    if (result.failure.Failed()) {
        return result;
    }
    const std::string body = BuildInterBody(appVersion_, key);
    if (body.empty()) {
        result.failure = ReplyNotUnderstood("/sign key of " + std::to_string(key.size()) +
                                            " characters is too long");
        return result;
    }
    const std::string interUrl = baseUrl_ + "/inter";
    // The request info here gets the plain query JSON, not the encrypted body that is posted.
    client_->SetRequestInfo(interUrl, BuildQueryJson(appVersion_), userAgent_);
    std::string reply;
    const http::RequestResult sent = client_->Post(interUrl, body, reply);
    if (!sent.Ok()) {
        result.failure = RequestFailure(sent);
        return result;
    }
    UpdateInfo info;
    result.failure = ParseUpdateReply(reply, info);
    if (result.failure.Failed()) {
        return result;
    }
    // No content, a "nothing to install" status or our own version.
    if (info.status.empty() || info.status == kStatusNoUpdate201 ||
        info.status == kStatusNoUpdate207 || info.version == appVersion_) {
        result.kind = CheckKind::kUpToDate;
        return result;
    }
    // Only the status "1" is an offer; any other status is reported as not understood.
    if (info.status != "1") {
        result.failure = ReplyNotUnderstood("unknown update status \"" + info.status + "\"");
        return result;
    }
    // The version becomes part of a file name and both are printed: an
    // offer that is not plain text is not taken.
    if (!IsPlainVersion(info.version)) {
        result.failure = ReplyNotUnderstood("offered version \"" + info.version +
                                            "\" is not a plain version text");
        return result;
    }
    if (info.url.empty()) {
        result.failure = ReplyNotUnderstood("offer of " + info.version + " without an address");
        return result;
    }
    // Bytes below 0x20 and 0x7F are refused because the url is printed and downloaded from; bytes
    // of 0x80 and above, such as UTF-8, pass.
    for (const unsigned char c : info.url) {
        if (c < 0x20 || c == 0x7F) {
            result.failure = ReplyNotUnderstood("download address holds control characters");
            return result;
        }
    }
    result.kind = CheckKind::kOffered;
    result.url = info.url;
    result.version = info.version;
    return result;
}

UpdateFailure ServiceApi::ParseUpdateReply(const std::string& reply, UpdateInfo& info) {
    info = UpdateInfo();
    // The answer is Base64-decoded, then decrypted with the same key. Any step that yields garbage
    // surfaces as a JSON parse failure.
    const std::string plain = support::AesEcbDecrypt(AesKey(), support::Base64Decode(reply));
    Json::Value root;
    if (!ParseJson(plain, root) || !root.isObject()) {
        return ReplyNotUnderstood("/inter answer does not decrypt to a JSON object");
    }
    // The outer status must be the string "1". A failure names it, for example: status "0" (desc),
    // missing, or not a text, which is also what the number 1 gives.
    if (StringMember(root, "status") != "1") {
        info.statusDesc = StringMember(root, "status_desc");
        const Json::Value& outer = root["status"];
        const std::string status = outer.isString() ? "\"" + outer.asString() + "\""
                                   : outer.isNull() ? std::string("missing")
                                                    : std::string("not a text");
        return MakeFailure(FailureKind::kServiceError,
                           "service refused the check: status " + status +
                               (info.statusDesc.empty() ? "" : " (" + info.statusDesc + ")"));
    }
    const Json::Value& content = root["content"];
    if (content.isNull()) {
        // CheckUpdate reads the empty status as up to date.
        return UpdateFailure();  // nothing offered: every field stays empty
    }
    if (!content.isArray() || content.empty() || !content[0].isObject()) {
        return ReplyNotUnderstood("/inter content is not a list of objects");
    }
    const Json::Value& first = content[0];
    // A status that is not a string, the number 1 included, is rejected.
    if (!first["status"].isString()) {
        return ReplyNotUnderstood("/inter content[0] has no status text");
    }
    info.status = first["status"].asString();
    info.url = StringMember(first, "url");
    info.content = StringMember(first, "content");
    info.version = StringMember(first, "version");
    // version_code and update_type are kept as text, empty unless they are integers.
    info.versionCode = IntegerMember(first, "version_code");
    info.updateType = IntegerMember(first, "update_type");
    return UpdateFailure();
}

}  // namespace update

#pragma once

#include <memory>
#include <string>

#include "Http/CHttpClient.h"
#include "update/CheckResult.h"
#include "update/UpdateFailure.h"

namespace update {

// Wire constants of the update service.
inline constexpr const char kApiVersion[] = "20160901";
inline constexpr const char kAppSalt[] = "5e9d03b7f2a";
inline constexpr const char kDeviceId[] = "PC100";
inline constexpr const char kMethodCheckUpdate[] = "1501";
inline constexpr const char kPackageName[] = "ZorvikAssistant";
inline constexpr const char kSysType[] = "3";
inline constexpr const char kAesKeyText[] = "Tb5NwQ8eLr2Yd7Hk1VfZsA==";
inline constexpr const char kUserAgentPrefix[] = "ZorvikVR PC 1.0.25";

// Inner statuses that mean "nothing to install".
inline constexpr const char kStatusNoUpdate201[] = "201";
inline constexpr const char kStatusNoUpdate207[] = "207";

// Base URL of the service: ZORVIK_SERVICE_URL from the environment when set,
// otherwise the one chosen at build time. No trailing slash.
std::string ServiceBaseUrl();

// The fields of an /inter reply, all as text.
struct UpdateInfo {
    std::string versionCode;
    std::string content;
    std::string url;
    std::string version;
    std::string updateType;
    std::string status;
    std::string statusDesc;
};

// Form bodies, exposed so they can be checked byte for byte.
std::string BuildSignBody();
// The query JSON and the signature input for a given program version and key.
std::string BuildQueryJson(const std::string& appVersion);
std::string BuildSignatureInput(const std::string& appVersion, const std::string& key);
// "param=...&sign=..." for the /inter request; "" when the signature input
// would exceed 511 bytes (a key over 396 characters).
std::string BuildInterBody(const std::string& appVersion, const std::string& key);

// The two-request conversation with the update service: /sign for a
// short-lived key, then /inter with the encrypted update query.
// Synchronous; one object is used by one thread at a time. Failures are
// returned as data, with their cause.
class ServiceApi {
public:
    // `baseUrl` "" means ServiceBaseUrl().
    explicit ServiceApi(std::string baseUrl = std::string());
    ~ServiceApi();

    // Creates the HTTP client on the first call; sets OsVersion and UserAgent.
    void Init();

    // Asks /sign for the key. Nothing failed when a JSON reply was parsed
    // (key set, "" when the reply has no content); otherwise the request's
    // failure or "reply not understood".
    UpdateFailure RequestSignKey(std::string& key);

    // The whole check:
    // - kOffered: a status "1" offer of another version than AppVersion,
    //   with a plain version text and a download address without control
    //   characters (url never empty);
    // - kUpToDate: status "201" or "207", the program's own version, or no
    //   content at all (or an empty status);
    // - kFailed: a request failed, the service reported an error (outer
    //   status not "1"), or the reply was not understood (not decodable,
    //   members of the wrong type, an unknown status, an offer without an
    //   address or with an unusable version text).
    CheckResult CheckUpdate();

    // Decodes and decrypts an /inter reply into `info`. Nothing failed when
    // the outer status is "1" and content[0] carries the expected members,
    // or content is null (every field then stays empty). kServiceError when
    // the outer status is another (statusDesc is filled when the reply says
    // why); kReplyNotUnderstood for anything else.
    UpdateFailure ParseUpdateReply(const std::string& reply, UpdateInfo& info);

    // The version compared with the offered one; the program's own by default.
    void SetAppVersion(std::string version) { appVersion_ = std::move(version); }
    const std::string& AppVersion() const { return appVersion_; }

    const std::string& UserAgent() const { return userAgent_; }
    const std::string& OsVersion() const { return osVersion_; }
    const std::string& BaseUrl() const { return baseUrl_; }
    // The client, or null before Init.
    http::CHttpClient* Client() { return client_.get(); }

private:
    std::string baseUrl_;
    std::string appVersion_;
    std::string osVersion_;
    std::string userAgent_;
    std::unique_ptr<http::CHttpClient> client_;
};

}  // namespace update

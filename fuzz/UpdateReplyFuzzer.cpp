// The update service answers with the Base64 text of an AES-encrypted JSON
// document. Each input is tried twice: as the reply text itself, which
// exercises the Base64 and AES decoders on whatever arrives, and as the JSON
// inside a correctly encrypted reply, which reaches the member checks. Every
// layer must encode back: what the reply parser accepted, re-encoded as a
// reply, must give the same fields.
#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/Digest.h"
#include "update/ServiceApi.h"

namespace {

using update::UpdateInfo;

const std::string& Key() {
    static const std::string key = support::Base64Decode(update::kAesKeyText);
    return key;
}

std::string EncryptedReply(const std::string& json) {
    return support::Base64Encode(support::AesEcbEncrypt(Key(), json));
}

std::string WriteJson(const Json::Value& root) {
    Json::StreamWriterBuilder writer;
    writer["emitUTF8"] = true;  // strings are bytes here: pass them through unchanged
    writer["indentation"] = "";
    return Json::writeString(writer, root);
}

bool Same(const UpdateInfo& a, const UpdateInfo& b) {
    return a.versionCode == b.versionCode && a.content == b.content && a.url == b.url &&
           a.version == b.version && a.updateType == b.updateType && a.status == b.status &&
           a.statusDesc == b.statusDesc;
}

bool IsBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

void CheckBase64(const std::string& text) {
    if (support::Base64Decode(support::Base64Encode(text)) != text) std::abort();
    // Decoding stops at the first byte outside the alphabet and turns every
    // complete 8 of the 6-bit values before it into a byte.
    std::size_t alphabet = 0;
    while (alphabet < text.size() && IsBase64Character(text[alphabet])) ++alphabet;
    const std::string bytes = support::Base64Decode(text);
    if (bytes.size() != alphabet * 6 / 8) std::abort();
    if (alphabet % 4 == 0 && support::Base64Encode(bytes) != text.substr(0, alphabet)) std::abort();
}

void CheckAes(const std::string& bytes) {
    if (support::AesEcbDecrypt(Key(), support::AesEcbEncrypt(Key(), bytes)) != bytes) std::abort();
    const std::string plain = support::AesEcbDecrypt(Key(), bytes);
    if (plain.size() > (bytes.size() + 15) / 16 * 16) std::abort();
}

// An accepted reply, written again the way the service would send it.
std::string ReEncode(const UpdateInfo& info) {
    Json::Value first(Json::objectValue);
    first["status"] = info.status;
    first["url"] = info.url;
    first["content"] = info.content;
    first["version"] = info.version;
    if (!info.versionCode.empty()) first["version_code"] = std::stoi(info.versionCode);
    if (!info.updateType.empty()) first["update_type"] = std::stoi(info.updateType);
    Json::Value root(Json::objectValue);
    root["status"] = "1";
    root["content"].append(first);
    return WriteJson(root);
}

void CheckReply(update::ServiceApi& api, const std::string& reply) {
    UpdateInfo info;
    if (!api.ParseUpdateReply(reply, info).Failed()) {
        if (!info.statusDesc.empty()) std::abort();
        UpdateInfo again;
        if (api.ParseUpdateReply(EncryptedReply(ReEncode(info)), again).Failed() ||
            !Same(info, again))
            std::abort();
        return;
    }
    // A refusal carries at most the reason the service gave.
    UpdateInfo empty;
    empty.statusDesc = info.statusDesc;
    if (!Same(info, empty)) std::abort();
    if (info.statusDesc.empty()) return;
    Json::Value root(Json::objectValue);
    root["status"] = "0";
    root["status_desc"] = info.statusDesc;
    UpdateInfo again;
    if (api.ParseUpdateReply(EncryptedReply(WriteJson(root)), again).kind !=
            update::FailureKind::kServiceError ||
        !Same(info, again))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static update::ServiceApi api("https://127.0.0.1");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckBase64(bytes);
    CheckAes(bytes);
    CheckReply(api, bytes);
    CheckReply(api, EncryptedReply(bytes));
    return 0;
}

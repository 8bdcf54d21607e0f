/*
 * Turns the result of a libcurl transfer into a RequestResult whose text a person can read.
 * Classify sorts libcurl codes into RequestError kinds, HostOf reads the handle's last effective
 * URL to name the host, and DescribeCurlResult joins the two with libcurl's detail before passing
 * the text through FailWith, which replaces control characters. It must be given the same handle
 * that just ran the transfer, because the host comes from that handle's state.
 */
#include "Http/CurlFailure.h"

namespace http {
namespace {

// Any code not listed below falls to kTransfer, so an unexpected libcurl code is still reported as
// a failure; only CURLE_OK gives kNone.
RequestError Classify(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return RequestError::kNone;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return RequestError::kBadRequest;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return RequestError::kConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return RequestError::kTimeout;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return RequestError::kTls;
        case CURLE_PARTIAL_FILE:
            return RequestError::kIncomplete;
        // A transfer callback that stops the request yields this code, so it is reported as a
        // cancellation and not as a transfer error.
        case CURLE_ABORTED_BY_CALLBACK:
            return RequestError::kCancelled;
        default:
            return RequestError::kTransfer;
    }
}

// "host:port" of the address libcurl last worked on, "" when unknown.
std::string HostOf(CURL* curl) {
    char* address = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || address == nullptr)
        return std::string();
    std::string host;
    CURLU* parts = curl_url();
    if (parts != nullptr && curl_url_set(parts, CURLUPART_URL, address, 0) == CURLUE_OK) {
        char* name = nullptr;
        char* port = nullptr;
        if (curl_url_get(parts, CURLUPART_HOST, &name, 0) == CURLUE_OK) host = name;
        if (curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            host += std::string(":") + port;
        // Both strings are freed whether or not their get succeeded; a pointer that was never
        // filled is still null here.
        curl_free(name);
        curl_free(port);
    }
    // Runs on every path that passed curl_url, so the URL handle is released even when parsing the
    // address failed.
    curl_url_cleanup(parts);
    return host;
}

}  // namespace

RequestResult DescribeCurlResult(CURL* curl, CURLcode code, const char* errorBuffer) {
    const RequestError error = Classify(code);
    if (error == RequestError::kNone) return RequestResult();
    // libcurl's own message in the error buffer is more specific; when the buffer was left empty,
    // the generic text for the code is used instead.
    const std::string detail = (errorBuffer != nullptr && errorBuffer[0] != '\0')
                                   ? std::string(errorBuffer)
                                   : std::string(curl_easy_strerror(code));
    std::string host = HostOf(curl);
    if (host.empty()) host = "the server";
    switch (error) {
        case RequestError::kConnect:
            // kConnect covers three codes: only CURLE_COULDNT_CONNECT says "connect", while both
            // name-resolution failures (host or proxy) say "look up".
            return FailWith(error, (code == CURLE_COULDNT_CONNECT ? "could not connect to "
                                                                  : "could not look up ") +
                                       host + ": " + detail);
        case RequestError::kTls:
            return FailWith(error, "TLS: " + detail + " (" + host + ")");
        case RequestError::kTimeout:
            return FailWith(error, "no answer from " + host + " in time: " + detail);
        case RequestError::kIncomplete:
            return FailWith(error, "answer from " + host + " cut short: " + detail);
        case RequestError::kBadRequest:
            // A refused address names no host, since the URL itself could not be used.
            return FailWith(error, "address refused: " + detail);
        case RequestError::kCancelled:
            return FailWith(error, "cancelled");
        default:
            return FailWith(error, "transfer with " + host + " failed: " + detail);
    }
}

}  // namespace http

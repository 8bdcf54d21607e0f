/*
 * Sets up libcurl's certificate checks on one handle and its process-wide initialisation. The CA
 * file is read from the environment on each ApplyTls call and is not cached, and
 * EnsureCurlGlobalInit belongs before any handle is created.
 */
#include "Http/CurlTls.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace http {

std::string TrustedCaFile() {
    const char* file = std::getenv("ZORVIK_CA_FILE");
    return file != nullptr ? std::string(file) : std::string();
}

void ApplyTls(CURL* curl, bool checkHostName) {
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to name the host, and 0 skips only that check; VERIFYPEER above
    // still checks the chain.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, checkHostName ? 2L : 0L);
    const std::string caFile = TrustedCaFile();
    if (!caFile.empty()) {
        // Only this bundle: no system folder of certificates beside it.
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
}

void EnsureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace http

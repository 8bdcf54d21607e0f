#pragma once

#include <curl/curl.h>

#include <string>

#include "Http/RequestResult.h"

namespace http {

// Size of the buffer to give libcurl with CURLOPT_ERRORBUFFER.
inline constexpr std::size_t kCurlErrorSize = CURL_ERROR_SIZE;

// Turns the result of curl_easy_perform on `curl` into a RequestResult:
// the kind of failure and a text naming the host (of the last address
// tried, redirects included) and libcurl's own detail from `errorBuffer`
// (or its generic text when the buffer is empty). CURLE_OK gives success.
RequestResult DescribeCurlResult(CURL* curl, CURLcode code, const char* errorBuffer);

}  // namespace http

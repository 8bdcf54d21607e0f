#pragma once

#include <string_view>

namespace conservice::http {

// The Content-Type for a file name, by its extension (case-insensitive).
// Unknown extensions and names without one are application/octet-stream.
const char* MimeTypeFor(std::string_view fileName);

}  // namespace conservice::http

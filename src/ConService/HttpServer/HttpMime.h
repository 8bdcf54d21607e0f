#pragma once

#include <string_view>

namespace conservice::httpserver {

// The Content-Type for a file name, by its extension (case-insensitive).
// Unknown extensions and names without one are application/octet-stream.
const char* MimeTypeFor(std::string_view fileName);

}  // namespace conservice::httpserver

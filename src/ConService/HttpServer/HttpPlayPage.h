#pragma once

#include <string_view>

namespace conservice::httpserver {

// A file of the browser page, built into the program.
struct PageFile {
    std::string_view body;
    const char* contentType;
};

// The page's file named by the path after "/play/": "" is the page itself,
// then "app.js" and "app.css". nullptr for any other name.
const PageFile* FindPageFile(std::string_view name);

// Lets the page load only its own script, style, pictures and videos, and
// nothing be framed or posted anywhere.
inline constexpr const char* kPageSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "media-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace conservice::httpserver

/*
 * Maps a name under the play page to one of three files compiled into the program, each paired
 * with its content type.
 */
#include "ConService/HttpServer/HttpPlayPage.h"

namespace conservice::httpserver {
namespace page {
// Defined in the source generated from the play folder.
extern const std::string_view kIndexHtml;
extern const std::string_view kAppJs;
extern const std::string_view kAppCss;
}  // namespace page

const PageFile* FindPageFile(std::string_view name) {
    // Function-local statics give each PageFile a fixed address, so the returned pointer stays
    // valid for the rest of the program.
    static const PageFile kIndex{page::kIndexHtml, "text/html; charset=utf-8"};
    static const PageFile kScript{page::kAppJs, "text/javascript; charset=utf-8"};
    static const PageFile kStyle{page::kAppCss, "text/css; charset=utf-8"};
    if (name.empty()) return &kIndex;
    if (name == "app.js") return &kScript;
    if (name == "app.css") return &kStyle;
    return nullptr;
}

}  // namespace conservice::httpserver

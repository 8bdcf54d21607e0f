#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The "narrow" code page stands in for the Windows ANSI code page of the
// user's locale: catalogue paths and names, digests and the LAN wire use it.
// "Native" text is what the file system and the rest of the program use: UTF-8.

// The iconv name of the ANSI code page matching a locale name such as
// "zh_CN.UTF-8": GBK, CP950, CP932, CP949, CP1251, else CP1252.
std::string AnsiCodePageForLocale(std::string_view localeName);

// The code page in use: set with SetNarrowCodePage, else the one matching
// LC_ALL, LC_CTYPE or LANG (the first one set).
std::string NarrowCodePage();
void SetNarrowCodePage(const std::string& iconvName);

// Conversions between UTF-8 and the narrow code page. nullopt when the text
// has a character the target cannot represent (or is not valid input):
// callers refuse such a path rather than mangle it. Pure ASCII is returned
// unchanged without calling iconv.
std::optional<std::string> NativeToNarrow(std::string_view utf8);
std::optional<std::string> NarrowToNative(std::string_view narrow);

// The same strict conversion between any two iconv code pages, for texts
// that have a fixed encoding of their own (the log files' GBK).
std::optional<std::string> ConvertText(std::string_view text, const std::string& from,
                                       const std::string& to);

}  // namespace platform

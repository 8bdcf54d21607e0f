#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace conservice::httpserver {

// "Sun, 06 Nov 1994 08:49:37 GMT" for seconds since 1970 (UTC). Independent
// of the process locale.
std::string FormatHttpDate(std::int64_t unixSeconds);

// Reads the three date forms HTTP recipients must accept: IMF-fixdate
// ("Sun, 06 Nov 1994 08:49:37 GMT"), the obsolete RFC 850 form
// ("Sunday, 06-Nov-94 08:49:37 GMT") and asctime ("Sun Nov  6 08:49:37 1994").
// nullopt for anything else.
std::optional<std::int64_t> ParseHttpDate(std::string_view text);

}  // namespace conservice::httpserver

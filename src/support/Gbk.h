#pragma once

#include <string>
#include <string_view>

namespace support {

// UTF-8 text as GBK (code page 936) bytes, whatever the process locale says.
// A character GBK cannot hold, or a byte that is not valid UTF-8, becomes "?"
// so that a line is never lost over one odd character. ASCII passes through.
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace support

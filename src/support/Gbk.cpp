#include "support/Gbk.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace support {
namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Length of the UTF-8 sequence starting at `text[0]` if it is well formed,
// else 1, so that a bad byte is skipped on its own.
std::size_t SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    if (length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    if (auto whole = platform::ConvertText(utf8, "UTF-8", "GBK")) return std::move(*whole);
    // Something GBK lacks, or bytes that are not UTF-8: character by
    // character, marking each one that does not convert.
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = SequenceLength(utf8.substr(i));
        const std::string_view character = utf8.substr(i, length);
        if (static_cast<unsigned char>(character[0]) < 0x80) {
            out += character;
        } else if (auto gbk = platform::ConvertText(character, "UTF-8", "GBK")) {
            out += *gbk;
        } else {
            out += '?';
        }
        i += length;
    }
    return out;
}

}  // namespace support

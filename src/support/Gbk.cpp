#include "support/Gbk.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>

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

// One descriptor per thread: iconv_t keeps shift state and must not be shared.
class GbkEncoder {
public:
    GbkEncoder() : cd_(::iconv_open("CP936", "UTF-8")) {
        if (cd_ == Invalid()) cd_ = ::iconv_open("GBK", "UTF-8");
    }
    ~GbkEncoder() {
        if (cd_ != Invalid()) ::iconv_close(cd_);
    }
    GbkEncoder(const GbkEncoder&) = delete;
    GbkEncoder& operator=(const GbkEncoder&) = delete;

    std::string Encode(std::string_view input) {
        std::string out;
        if (cd_ == Invalid()) {
            // No converter at all: keep the ASCII, mark the rest.
            for (std::size_t i = 0; i < input.size(); i += SequenceLength(input.substr(i))) {
                const auto c = static_cast<unsigned char>(input[i]);
                out += c < 0x80 ? static_cast<char>(c) : '?';
            }
            return out;
        }
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(input.size() + 16);
        std::size_t used = 0;
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            const std::size_t rc = ::iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL: one character that cannot be converted.
            if (used == out.size()) out.resize(out.size() * 2);
            out[used++] = '?';
            const std::size_t skip = SequenceLength(std::string_view(in, inLeft));
            in += skip;
            inLeft -= skip;
        }
        out.resize(used);
        return out;
    }

private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local GbkEncoder encoder;
    return encoder.Encode(utf8);
}

}  // namespace support

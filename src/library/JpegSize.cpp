#include "library/JpegSize.h"

#include <fstream>

namespace library {
namespace {

unsigned Byte(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

unsigned Word(std::string_view b, std::size_t i) { return (Byte(b, i) << 8) | Byte(b, i + 1); }

bool IsStartOfFrame(unsigned marker) {
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

PictureSize JpegSizeOf(std::string_view b) {
    if (b.size() < 4 || Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8) return {};
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (Byte(b, i) != 0xFF) return {};
        const unsigned marker = Byte(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return {};  // end of image or scan before a frame
        const std::size_t length = Word(b, i + 2);
        if (length < 2) return {};
        if (IsStartOfFrame(marker)) {
            // length(2) precision(1) height(2) width(2)
            if (length < 7 || i + 9 > b.size()) return {};
            const int height = static_cast<int>(Word(b, i + 5));
            const int width = static_cast<int>(Word(b, i + 7));
            if (width == 0 || height == 0) return {};
            return {width, height};
        }
        i += 2 + length;
    }
    return {};
}

PictureSize JpegFileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // The frame header comes before the compressed data; 64 KiB covers any
    // thumbnail's tables.
    std::string bytes(64 * 1024, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return JpegSizeOf(bytes);
}

}  // namespace library

/*
 * Encodes an Animation as a looping GIF89a. WriteGif checks the frames and gathers their opaque
 * colours into one global table, with index 0 kept for transparency. For each frame it then writes
 * a graphic control block, an image descriptor and LZW data in sub-blocks. Colours calls Reduce to
 * keep fewer bits per channel when more than 255 colours appear. LzwEncode passes variable-width
 * codes to BitPacker, which packs them low bit first. The whole file is built in memory and
 * written in one call.
 */
#include "GifWriter.h"

#include <QFile>
#include <QHash>
#include <cstdint>

namespace skin {

namespace {

using Bytes = std::vector<uint8_t>;

// GIF codes are at most 12 bits wide, so the table holds at most 4096 codes.
constexpr int kMaxCodes = 4096;

// Writes a 16-bit value, low byte first.
void PutWord(Bytes& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Packs variable-width codes least significant bit first.
class BitPacker {
public:
    void put(int code, int width) {
        // Fewer than 8 bits stay pending between calls, so a 12-bit code still fits in 32 bits.
        // For example, put(5, 3) then put(2, 3) leaves buffer 21 with count 6, and no byte is
        // emitted yet.
        buffer_ |= static_cast<uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(buffer_ & 0xFF));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }
    Bytes finish() {
        // The last partial byte is padded with zero high bits. The reset lets the packer be
        // reused.
        if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(buffer_ & 0xFF));
        buffer_ = 0;
        count_ = 0;
        return std::move(bytes_);
    }

private:
    Bytes bytes_;
    uint32_t buffer_ = 0;
    int count_ = 0;
};

// GIF's variable-width LZW. The decoder widens its codes once its table holds
// 2^width entries; the encoder runs one entry ahead, hence "next > 1 << width".
Bytes LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    BitPacker packer;
    QHash<uint32_t, int> table;
    int width = minCodeSize + 1;
    int next = end + 1;
    packer.put(clear, width);
    // With no indices, prefix stays -1: only the clear and end codes are written, because the
    // final put is skipped.
    int prefix = indices.empty() ? -1 : indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        // The key joins the current code (at most 4095) with the next index.
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | indices[i];
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            prefix = *found;
            continue;
        }
        packer.put(prefix, width);
        if (next < kMaxCodes) {
            table.insert(key, next++);
            // Trace with minCodeSize 2: clear is 4, end is 5, and new codes start at 6 with width
            // 3. Inserting code 8 makes next 9, which is above 8, so width becomes 4.
            if (next > (1 << width) && width < 12) ++width;
        } else {
            // Once 4096 codes exist, nothing more is inserted: a clear code goes out at the
            // current width and the table restarts from its first width and code.
            packer.put(clear, width);
            table.clear();
            width = minCodeSize + 1;
            next = end + 1;
        }
        prefix = indices[i];
    }
    if (prefix >= 0) packer.put(prefix, width);
    packer.put(end, width);
    return packer.finish();
}

// Keeps the top `bits` of each channel, spread back over 0..255.
QRgb Reduce(QRgb colour, int bits) {
    // At 8 bits a channel is unchanged. At 3 bits, top is 7 and 200 becomes (200 >> 5) * 255 / 7 =
    // 6 * 255 / 7 = 218.
    const int top = (1 << bits) - 1;
    auto channel = [&](int value) { return (value >> (8 - bits)) * 255 / top; };
    return qRgb(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)));
}

// The same threshold decides which pixels enter the table and which get index 0.
bool Opaque(QRgb pixel) { return qAlpha(pixel) >= 128; }

// The colours of all frames at `bits` per channel, in order of appearance.
std::vector<QRgb> Colours(const std::vector<QImage>& frames, int bits) {
    std::vector<QRgb> colours;
    QHash<QRgb, int> seen;
    for (const QImage& frame : frames) {
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                if (!Opaque(line[x])) continue;
                const QRgb colour = Reduce(line[x], bits);
                if (seen.contains(colour)) continue;
                seen.insert(colour, 0);
                colours.push_back(colour);
                // Stops at 256 colours; that is enough for the caller to know it must reduce
                // further.
                if (colours.size() > 255) return colours;
            }
        }
    }
    return colours;
}

void PutSubBlocks(Bytes& out, const Bytes& data) {
    // Example: 600 bytes go out as blocks of 255, 255 and 90, then the zero terminator.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t length = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), data.begin() + at, data.begin() + at + length);
    }
    out.push_back(0);
}

}  // namespace

bool WriteGif(const QString& path, const Animation& animation, QString* error) {
    // `error` is written without a check, so callers pass a valid pointer.
    if (animation.frames.empty() || animation.frames.size() != animation.delays.size()) {
        *error = path + ": frames and delays do not match";
        return false;
    }
    std::vector<QImage> frames;
    const QSize size = animation.frames.front().size();
    for (const QImage& frame : animation.frames) {
        if (frame.size() != size) {
            *error = path + ": frames differ in size";
            return false;
        }
        // ARGB32 lets each scan line be read as QRgb values.
        frames.push_back(frame.convertToFormat(QImage::Format_ARGB32));
    }

    int bits = 8;
    std::vector<QRgb> colours = Colours(frames, bits);
    while (colours.size() > 255 && bits > 3) colours = Colours(frames, --bits);
    if (colours.size() > 255) {
        *error = path + ": too many colours";
        return false;
    }
    // Index 0 is the transparent colour; the table size is a power of two.
    int tableBits = 1;
    while ((1 << tableBits) < static_cast<int>(colours.size()) + 1) ++tableBits;
    // Colours take indices 1 and up, because 0 is transparent. Five colours plus transparency make
    // 6 entries, so tableBits is 3 and the table has 8 slots.
    QHash<QRgb, int> indexOf;
    for (size_t i = 0; i < colours.size(); ++i) indexOf.insert(colours[i], static_cast<int>(i) + 1);

    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, size.width());
    PutWord(out, size.height());
    // With tableBits 3 this byte is 0xF2: global table present, colour resolution bits set, size
    // field 2.
    out.push_back(static_cast<uint8_t>(0x80 | 0x70 | (tableBits - 1)));  // global table, 8 bit
    out.push_back(0);                                                    // background index
    out.push_back(0);                                                    // square pixels
    for (int i = 0; i < (1 << tableBits); ++i) {
        // Index 0 and any padding slots past the last colour are written as black.
        const QRgb colour = i >= 1 && i <= static_cast<int>(colours.size()) ? colours[i - 1] : 0;
        out.push_back(static_cast<uint8_t>(qRed(colour)));
        out.push_back(static_cast<uint8_t>(qGreen(colour)));
        out.push_back(static_cast<uint8_t>(qBlue(colour)));
    }
    // The NETSCAPE2.0 application extension: an 11-byte identifier, then a loop sub-block.
    const char loop[] = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 0x0B});
    out.insert(out.end(), loop, loop + 11);
    out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00});  // loop count 0: forever

    // GIF needs a minimum code size of at least 2, so a 2-entry table still uses 2.
    const int minCodeSize = std::max(2, tableBits);
    for (size_t f = 0; f < frames.size(); ++f) {
        // Graphic control: restore to background after the frame, index 0 transparent.
        out.insert(out.end(), {0x21, 0xF9, 0x04, (2 << 2) | 0x01});
        // Delays under 2 hundredths of a second are written as 2.
        PutWord(out, std::max(2, animation.delays[f]));
        // Transparent colour index 0, then the block terminator.
        out.insert(out.end(), {0x00, 0x00});
        out.push_back(0x2C);
        PutWord(out, 0);
        PutWord(out, 0);
        PutWord(out, size.width());
        PutWord(out, size.height());
        out.push_back(0);  // no local table, not interlaced

        std::vector<uint8_t> indices;
        indices.reserve(static_cast<size_t>(size.width()) * size.height());
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(frames[f].constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                // Opaque pixels are reduced at the same bit count as the table, so the lookup
                // finds them.
                indices.push_back(Opaque(line[x])
                                      ? static_cast<uint8_t>(indexOf.value(Reduce(line[x], bits)))
                                      : 0);
            }
        }
        out.push_back(static_cast<uint8_t>(minCodeSize));
        PutSubBlocks(out, LzwEncode(indices, minCodeSize));
    }
    // GIF trailer.
    out.push_back(0x3B);

    QFile file(path);
    // A short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size())) !=
            static_cast<qint64>(out.size())) {
        *error = path + ": " + file.errorString();
        return false;
    }
    return true;
}

}  // namespace skin

/*
 * Rewrites an MP4 in place so that its first avc1 track carries spherical-video boxes. Big-endian
 * helpers build boxes (size, type, payload) and full boxes (a zero version and flags word first).
 * AddVrBoxes finds a moov placed after mdat and walks each trak down mdia, minf, stbl and stsd. It
 * appends the new boxes to the end of the first sample entry, then adds their length to the size
 * of every enclosing box on that chain. Since moov follows mdat, the inserted bytes lie after all
 * media data.
 */
#include "common/VrBoxes.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/TestUtil.h"

namespace testutil {
namespace {

void Put32(std::string& out, std::uint32_t v) {
    // Most significant byte first: 0x0102 gives 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::uint32_t Get32(const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    // The caller must ensure that at + 4 is within `in`.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}

std::string Box(std::string_view type, const std::string& payload) {
    std::string out;
    // The size counts the 8-byte header: a 5-byte payload gives 13.
    Put32(out, static_cast<std::uint32_t>(8 + payload.size()));
    out += type;
    return out + payload;
}

std::string FullBox(std::string_view type, const std::string& payload) {
    std::string body;
    Put32(body, 0);  // version and flags
    return Box(type, body + payload);
}

std::string Spherical(VrBoxes::Sphere sphere) {
    // The payload is "test" with its terminating NUL, 5 bytes.
    const std::string header = FullBox("svhd", std::string("test\0", 5));
    std::string pose;
    for (int i = 0; i < 3; ++i) Put32(pose, 0);  // yaw, pitch, roll
    // Bounds in 0.32 fixed point: a 180° picture lacks a quarter on each side.
    const std::uint32_t side = sphere == VrBoxes::Sphere::Half ? 0x40000000u : 0;
    std::string bounds;
    for (std::uint32_t b : {0u, 0u, side, side}) Put32(bounds, b);  // top bottom left right
    return Box("sv3d", header + Box("proj", FullBox("prhd", pose) + FullBox("equi", bounds)));
}

// The box of `type` among the children in [begin, end); npos when none.
std::size_t FindChild(const std::string& file, std::size_t begin, std::size_t end,
                      std::string_view type) {
    while (begin + 8 <= end) {
        const std::uint32_t size = Get32(file, begin);
        // Sizes below 8, including the special values 0 and 1, and boxes overrunning `end` stop
        // the search with npos.
        if (size < 8 || begin + size > end) return std::string::npos;
        if (std::string_view(file).substr(begin + 4, 4) == type) return begin;
        begin += size;
    }
    return std::string::npos;
}

}  // namespace

bool AddVrBoxes(const std::string& path, const VrBoxes& boxes) {
    std::string file = ReadFile(path);
    std::string extra;
    if (boxes.stereoMode >= 0)
        extra += FullBox("st3d", std::string(1, static_cast<char>(boxes.stereoMode)));
    if (boxes.sphere != VrBoxes::Sphere::None) extra += Spherical(boxes.sphere);

    const std::size_t moov = FindChild(file, 0, file.size(), "moov");
    const std::size_t mdat = FindChild(file, 0, file.size(), "mdat");
    // moov must come after mdat, so no chunk offset moves.
    if (moov == std::string::npos || mdat == std::string::npos || moov < mdat) return false;
    // Children begin after moov's 8-byte header.
    std::size_t trak = moov + 8;
    const std::size_t moovEnd = moov + Get32(file, moov);
    while ((trak = FindChild(file, trak, moovEnd, "trak")) != std::string::npos) {
        std::vector<std::size_t> chain = {moov, trak};
        std::size_t at = trak;
        for (std::string_view type : {"mdia", "minf", "stbl", "stsd"}) {
            // Each search is confined to the box found one level up.
            at = FindChild(file, at + 8, at + Get32(file, at), type);
            if (at == std::string::npos) break;
            chain.push_back(at);
        }
        // stsd: full box header and entry count, then the first sample entry.
        if (at != std::string::npos && file.compare(at + 16 + 4, 4, "avc1") == 0) {
            const std::size_t entry = at + 16;
            chain.push_back(entry);
            // Inserts at the end of the sample entry, so the new boxes become its last children.
            file.insert(entry + Get32(file, entry), extra);
            // The chain is moov, trak, mdia, minf, stbl, stsd and the entry, and each grows by
            // extra.size(). Their headers all lie before the insertion point, so the offsets in
            // chain still hold.
            for (std::size_t box : chain) {
                std::string size;
                Put32(size, static_cast<std::uint32_t>(Get32(file, box) + extra.size()));
                file.replace(box, 4, size);
            }
            WriteFile(path, file);
            return true;
        }
        // Moves on to the next sibling; only the first track whose first entry is avc1 is changed.
        trak += Get32(file, trak);
    }
    // With no avc1 track, the file is left untouched.
    return false;
}

}  // namespace testutil

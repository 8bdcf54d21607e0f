/*
 * Gives one definition of each constant and of the little-endian byte helpers, so encoders and
 * parsers agree on every layout. PutU16 and AppendU16 write the low byte first, and GetU16 reads
 * it back the same way.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Byte layouts shared by the packet protocol, the announcement and the
// descriptor files. Integers are little-endian; there is no padding.
namespace conservice {

// Announcements and descriptor files start with these four bytes; HasMagic checks for them.
inline constexpr char kMagic[4] = {'w', 'q', 'm', 'x'};
inline constexpr char kTrailer[4] = {'x', 'm', 'q', 'w'};
inline constexpr std::uint8_t kVersion = 1;

inline constexpr int kHttpPort = 11717;
inline constexpr int kTcpPort = 11718;
inline constexpr int kBroadcastPort = 7171;

inline constexpr std::uint16_t CMD_LIST_SOURCE = 256;
inline constexpr std::uint16_t CMD_LIST_CONVERTED = 257;
inline constexpr std::uint16_t CMD_RESERVED = 261;
inline constexpr std::uint16_t CMD_NOT_HANDLED = 0xFFFF;

inline constexpr std::size_t kHeaderSize = 7;
// Size of each ClientSlot's receive buffer.
inline constexpr std::size_t kRecvBufferSize = 4096;
inline constexpr int kMaxRecordsPerList = 35;
inline constexpr std::size_t kMaxNameBytes = 60;
inline constexpr std::size_t kDigestLength = 32;
// An entry is the name plus 38 bytes of flags, lengths and digest.
inline constexpr std::size_t kEntryOverhead = 38;

// Checks the length before comparing, so a buffer under 4 bytes is refused rather than read past
// its end.
inline bool HasMagic(const unsigned char* p, std::size_t len) {
    return len >= 4 && std::memcmp(p, kMagic, 4) == 0;
}

inline std::uint16_t GetU16(const unsigned char* p) {
    // Bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetU32(const unsigned char* p) {
    // Each byte is widened before shifting, so a top byte of 0x80 or more does not shift into the
    // sign bit of an int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void PutU16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void PutU32(unsigned char* p, std::uint32_t v) {
    // Byte i takes bits 8i to 8i+7: 0x11223344 is written as 44 33 22 11.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

inline void AppendU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace conservice

/*
 * Builds the fixed 77-byte discovery datagram. It also derives the broadcast address to send it to
 * from a dotted IPv4 text.
 */
#include "ConService/Announcement.h"

#include <cstdio>
#include <cstring>

#include "ConService/Format/WireFormat.h"

namespace conservice {

std::array<unsigned char, kAnnouncementSize> BuildAnnouncement(const std::string& address) {
    std::array<unsigned char, kAnnouncementSize> out{};
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kVersion;
    // An address longer than 63 bytes is cut to 63. The 64-byte field starting at 5 thus always
    // keeps a zero at byte 68, before the ports at 69 and 73.
    std::memcpy(out.data() + 5, address.data(), std::min<std::size_t>(address.size(), 63));
    PutU32(out.data() + 69, static_cast<std::uint32_t>(kHttpPort));
    PutU32(out.data() + 73, static_cast<std::uint32_t>(kTcpPort));
    return out;
}

std::optional<std::array<unsigned, 4>> ParseIpv4(const std::string& text) {
    std::array<unsigned, 4> n{};
    int used = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%n", &n[0], &n[1], &n[2], &n[3], &used) != 4)
        return std::nullopt;
    if (static_cast<std::size_t>(used) != text.size()) return std::nullopt;
    for (unsigned v : n)
        if (v > 255) return std::nullopt;
    // sscanf's %u also takes signs and spaces; accept plain digits only.
    for (char c : text)
        if (c != '.' && (c < '0' || c > '9')) return std::nullopt;
    return n;
}

std::optional<std::string> BroadcastAddressFor(const std::string& address) {
    const auto n = ParseIpv4(address);
    if (!n) return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.255", (*n)[0], (*n)[1], (*n)[2]);
    return std::string(text);
}

}  // namespace conservice

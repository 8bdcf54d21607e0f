#pragma once

#include <array>
#include <optional>
#include <string>

namespace conservice {

inline constexpr std::size_t kAnnouncementSize = 77;

// The discovery datagram: magic, version, the service address as text in a
// zero-filled 64-byte field, then the HTTP and TCP ports.
std::array<unsigned char, kAnnouncementSize> BuildAnnouncement(const std::string& address);

// Parses "a.b.c.d" as four decimal numbers, each at most 255, nothing after.
std::optional<std::array<unsigned, 4>> ParseIpv4(const std::string& text);

// The /24 broadcast address of `address`: its last number replaced by 255.
std::optional<std::string> BroadcastAddressFor(const std::string& address);

}  // namespace conservice

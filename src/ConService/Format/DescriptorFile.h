#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace conservice {

// The contents of a descriptor file file_root/<digest>: the catalogue record
// as it is stored on disk, and the pointer the HTTP server follows from
// /<digest> to the real video.
struct DescriptorRecord {
    std::uint8_t type = 0;
    std::uint8_t fileFlag = 0;
    std::uint8_t thumbFlag = 0;
    std::string name;    // narrow code page
    std::string digest;  // 32 lower-case hex characters
    std::string path;    // narrow code page, "/" separators
};

// Largest file the readers look at; anything past it is ignored.
inline constexpr std::size_t kDescriptorReadLimit = 4096;

// The file's bytes: magic, type, flags, then name, digest and path, each with
// a u16 length prefix.
std::string EncodeDescriptor(const DescriptorRecord& record);

// Parses the first kDescriptorReadLimit bytes of a descriptor file. Refuses
// (nullopt) anything without the magic, with a length field that runs past
// the bytes or past the record's limits (name 511, digest 63, path 1023), or
// with an empty name or path.
std::optional<DescriptorRecord> ParseDescriptor(std::string_view bytes);

// Reads at most kDescriptorReadLimit bytes of a file; nullopt when it cannot
// be opened or is not a regular file. Never blocks on a FIFO or a device.
std::optional<std::string> ReadDescriptorBytes(const std::string& nativePath);

}  // namespace conservice

/*
 * Converts descriptor records to and from their on-disk bytes, and reads those bytes from a file
 * without blocking. EncodeDescriptor writes the layout ParseDescriptor reads back, and
 * ReadDescriptorBytes returns no more than the limit ParseDescriptor applies.
 */
#include "ConService/Format/DescriptorFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ConService/Format/WireFormat.h"

namespace conservice {
namespace {

constexpr std::size_t kMaxStoredName = 511;
constexpr std::size_t kMaxStoredDigest = 63;
constexpr std::size_t kMaxStoredPath = 1023;

// Reads a u16-prefixed field at `pos`; advances `pos` past it.
std::optional<std::string_view> ReadField(std::string_view bytes, std::size_t& pos,
                                          std::size_t maxLength) {
    // Two bytes are needed for the length. A length above maxLength or running past the end fails;
    // callers then drop the whole record, so the advanced pos does not matter.
    if (pos + 2 > bytes.size()) return std::nullopt;
    const std::size_t len = GetU16(reinterpret_cast<const unsigned char*>(bytes.data() + pos));
    pos += 2;
    if (len > maxLength || pos + len > bytes.size()) return std::nullopt;
    std::string_view field = bytes.substr(pos, len);
    pos += len;
    return field;
}

}  // namespace

std::string EncodeDescriptor(const DescriptorRecord& record) {
    std::string out;
    // 45 is the 7-byte header, three 2-byte prefixes and a 32-character digest: 7 + 6 + 32.
    out.reserve(45 + record.name.size() + record.path.size());
    out.append(kMagic, 4);
    out.push_back(static_cast<char>(record.type));
    out.push_back(static_cast<char>(record.fileFlag));
    out.push_back(static_cast<char>(record.thumbFlag));
    AppendU16(out, static_cast<std::uint16_t>(record.name.size()));
    out += record.name;
    AppendU16(out, static_cast<std::uint16_t>(record.digest.size()));
    out += record.digest;
    AppendU16(out, static_cast<std::uint16_t>(record.path.size()));
    out += record.path;
    return out;
}

std::optional<DescriptorRecord> ParseDescriptor(std::string_view bytes) {
    // Bytes past the limit are ignored rather than refused, and so are bytes after the path field.
    if (bytes.size() > kDescriptorReadLimit) bytes = bytes.substr(0, kDescriptorReadLimit);
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    // Seven bytes hold the magic and the three flag bytes read next.
    if (bytes.size() < 7 || !HasMagic(raw, bytes.size())) return std::nullopt;

    DescriptorRecord record;
    record.type = raw[4];
    record.fileFlag = raw[5];
    record.thumbFlag = raw[6];
    std::size_t pos = 7;
    const auto name = ReadField(bytes, pos, kMaxStoredName);
    if (!name) return std::nullopt;
    const auto digest = ReadField(bytes, pos, kMaxStoredDigest);
    if (!digest) return std::nullopt;
    const auto path = ReadField(bytes, pos, kMaxStoredPath);
    if (!path) return std::nullopt;
    // An empty digest is accepted; only the name and path must be non-empty.
    if (name->empty() || path->empty()) return std::nullopt;
    record.name = std::string(*name);
    record.digest = std::string(*digest);
    record.path = std::string(*path);
    return record;
}

std::optional<std::string> ReadDescriptorBytes(const std::string& nativePath) {
    // Without O_NONBLOCK a FIFO named like a descriptor would hold the
    // reader (and the start-up) for good; it is refused by the type check.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // A FIFO, device or directory is closed and refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes(kDescriptorReadLimit, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // 0 is end of file. Any other error stops with what was read so far, which is still
        // returned as a success.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

}  // namespace conservice

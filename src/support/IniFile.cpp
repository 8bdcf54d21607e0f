/*
 * Keeps an INI file as a list of lines, each holding its original text plus, for headers and
 * entries, a parsed name and value. Lookups walk that list: FindSection locates a header,
 * SectionEnd the next header, and FindKey an entry between them, all ignoring ASCII case, with
 * lines_.size() meaning "not found". SetString edits or inserts one line and rewrites only that
 * line's text, so Serialize reproduces comments, blank lines and untouched entries. ReadSmallFile
 * and ReadIniFile bring the bytes in under a size limit; WriteIniFile hands the serialized text to
 * the atomic file writer.
 */
#include "support/IniFile.h"

#include "platform/FileSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace support {
namespace {

// The UTF-8 byte-order mark; Parse records whether it was present so that Serialize writes it
// back.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// Both ends must carry the same quote character; a lone quote of length 1 does not count.
bool IsQuoted(std::string_view value) {
    return value.size() >= 2 && value.front() == value.back() &&
           (value.front() == '"' || value.front() == '\'');
}

std::string_view Unquote(std::string_view value) {
    return IsQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A name that is written as given and found again by the parser.
bool IsWritableName(std::string_view name, std::string_view forbidden) {
    // Surrounding blanks are refused because Parse trims names. The forbidden characters would end
    // a section name (']') or a key ('=') early.
    return !name.empty() && !HasLineBreakOrNul(name) && Trim(name).size() == name.size() &&
           name.find_first_of(forbidden) == std::string_view::npos;
}

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    // Rejects overlong forms (a code below the minimum for its length), surrogates and anything
    // above U+10FFFF. Example: C0 80 decodes to 0, below 0x80, so it fails.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        // The lead byte keeps 5, 4 or 3 payload bits for lengths 2, 3 or 4 (0x7F shifted right by
        // the length).
        unsigned code = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile ini;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        ini.byteOrderMark_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view raw = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        // Both CR LF and LF endings are accepted; the ending itself is not kept in text.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        Line line;
        line.text = std::string(raw);
        const std::string_view text = Trim(raw);
        if (!text.empty() && text.front() == '[') {
            line.kind = Line::kSection;
            // The name runs to the first ']' after the bracket, or to the end when there is none,
            // so "[abc" names section abc. Anything after ']' is ignored.
            line.name = std::string(Trim(text.substr(1, text.find(']', 1) - 1)));
        } else if (!text.empty() && text.front() != ';') {
            const std::size_t eq = text.find('=');
            if (eq != std::string_view::npos && !Trim(text.substr(0, eq)).empty()) {
                line.kind = Line::kEntry;
                line.name = std::string(Trim(text.substr(0, eq)));
                // Quotes stay in value; GetString removes them when it reads.
                line.value = std::string(Trim(text.substr(eq + 1)));
            }
        }
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

std::string IniFile::Serialize() const {
    std::string out = byteOrderMark_ ? std::string(kByteOrderMark) : std::string();
    for (const Line& line : lines_) {
        out += line.text;
        // Every line, the last included, ends in CR LF, whatever the input used.
        out += "\r\n";
    }
    return out;
}

std::size_t IniFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::kSection && EqualsIgnoreCase(lines_[i].name, section)) return i;
    }
    // The first match wins when a section appears twice, so keys in later copies are never seen.
    return lines_.size();
}

std::size_t IniFile::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::kSection) ++i;
    return i;
}

std::size_t IniFile::FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Line::kEntry && EqualsIgnoreCase(lines_[i].name, key)) return i;
    }
    return lines_.size();
}

bool IniFile::HasSection(std::string_view section) const {
    return FindSection(section) < lines_.size();
}

std::optional<std::string> IniFile::GetString(std::string_view section,
                                              std::string_view key) const {
    const std::size_t header = FindSection(section);
    if (header == lines_.size()) return std::nullopt;
    const std::size_t at = FindKey(header, key);
    if (at == lines_.size()) return std::nullopt;
    // Example: Key = " x " yields " x " with its blanks, because Parse trimmed only outside the
    // quotes.
    return std::string(Unquote(lines_[at].value));
}

int IniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    const std::optional<std::string> value = GetString(section, key);
    if (!value) return fallback;
    std::string_view digits = *value;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    long long result = 0;
    for (const char c : digits) {
        // Reading stops at the first non-digit: "12px" gives 12, and a value that is present but
        // not numeric gives 0, not the fallback.
        if (c < '0' || c > '9') break;
        // Capped at INT_MAX + 1 so that "-2147483648" negates to exactly INT_MIN, while a positive
        // overflow is clamped to INT_MAX; the cap also keeps long digit strings from overflowing
        // long long.
        result = std::min(result * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) result = -result;
    return static_cast<int>(std::clamp<long long>(result, INT_MIN, INT_MAX));
}

bool IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    // A key starting with ';' or '[' would be read back as a comment or a header, and a line break
    // in any part would split the line.
    if (!IsWritableName(section, "]") || !IsWritableName(key, "=") || key.front() == ';' ||
        key.front() == '[' || HasLineBreakOrNul(value)) {
        return false;
    }
    const bool needsQuotes =
        (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) || IsQuoted(value);
    const std::string stored = needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);

    std::size_t header = FindSection(section);
    // When the section is missing, header equals the old size, which is the index of the header
    // about to be appended, so FindKey then searches the new, empty section.
    if (header == lines_.size()) {
        Line line;
        line.kind = Line::kSection;
        line.name = std::string(section);
        line.text = "[" + line.name + "]";
        lines_.push_back(std::move(line));
    }
    std::size_t at = FindKey(header, key);
    if (at == lines_.size()) {
        // After the section's last key, so blank lines and comments that
        // close the section stay where they are.
        at = header + 1;
        for (std::size_t i = header + 1; i < SectionEnd(header); ++i) {
            if (lines_[i].kind == Line::kEntry) at = i + 1;
        }
        Line line;
        line.kind = Line::kEntry;
        line.name = std::string(key);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    } else if (Unquote(lines_[at].value) == value) {
        return true;  // unchanged: the line keeps its hand-written form
    }
    Line& line = lines_[at];
    line.value = stored;
    line.text = line.name + "=" + stored;
    return true;
}

void IniFile::SetInt(std::string_view section, std::string_view key, int value) {
    SetString(section, key, std::to_string(value));
}

FileReadStatus ReadSmallFile(const std::string& path, std::string* bytes, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return FileReadStatus::kUnreadable;
    };
    // Non-blocking, so that a FIFO in its place cannot hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is reported apart from the errors, and *bytes is left untouched.
        if (errno == ENOENT) return FileReadStatus::kMissing;
        return fail(ErrnoText("cannot open", path, errno));
    }
    struct stat st {};
    std::string content;
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = ErrnoText("cannot inspect", path, errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = path + " is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        problem = path + " is not a regular file";
    } else {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = ErrnoText("cannot read", path, errno);
                break;
            }
            if (n == 0) break;
            content.append(buf, static_cast<std::size_t>(n));
            // The limit is checked after each chunk, so at most one chunk past it is read before
            // giving up.
            if (content.size() > kIniFileReadLimit) {
                problem = path + " is larger than " + std::to_string(kIniFileReadLimit) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    // The descriptor has been closed on every path; on failure *bytes keeps its old contents.
    if (!problem.empty()) return fail(problem);
    *bytes = std::move(content);
    return FileReadStatus::kRead;
}

FileReadStatus ReadIniFile(const std::string& path, IniFile* ini, std::string* error) {
    std::string bytes;
    const FileReadStatus status = ReadSmallFile(path, &bytes, error);
    // On a missing or unreadable file *ini is left as it was.
    if (status == FileReadStatus::kRead) *ini = IniFile::Parse(bytes);
    return status;
}

bool WriteIniFile(const std::string& path, const IniFile& ini, std::string* error) {
    return platform::WriteFileAtomically(path, ini.Serialize(), error);
}


}  // namespace support

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// A small INI document with the semantics of the Windows profile functions,
// kept as the lines of the file so that a rewrite keeps everything it does
// not change: unknown sections and keys, comments, blank lines, even lines it
// cannot make sense of.
//
// Reading accepts what people write by hand: LF or CR LF line ends, a UTF-8
// byte-order mark, spaces or tabs around names, "=" and values, lines starting
// with ";" as comments. Section and key names are matched ignoring ASCII case;
// the first match wins. A value enclosed in a pair of matching quotes (" or ')
// is returned without them. Texts are bytes: the caller decides the encoding.
//
// Writing replaces the value of an existing key in place, adds a missing key
// after the last key of its section and a missing section at the end of the
// file. Every line is written with CR LF.
class IniFile {
public:
    IniFile() = default;

    static IniFile Parse(std::string_view bytes);
    std::string Serialize() const;

    // True when the text started with a UTF-8 byte-order mark; it is written
    // back the same way.
    bool HasByteOrderMark() const { return byteOrderMark_; }

    bool HasSection(std::string_view section) const;

    // The value of a key, or nullopt when the section or the key is missing.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;

    // `fallback` when the key is missing; else the value's leading decimal
    // digits after an optional sign ("12abc" is 12, "abc" and "" are 0),
    // clamped to the int range.
    int GetInt(std::string_view section, std::string_view key, int fallback) const;

    // Sets a value. Refuses (false) names or values holding a line break or
    // a NUL, and names that are empty, hold "=" or "]", or would not read
    // back as written. A value with spaces at either end or enclosed in quotes
    // is written quoted so that it reads back unchanged.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    void SetInt(std::string_view section, std::string_view key, int value);

private:
    struct Line {
        enum Kind { kOther, kSection, kEntry };
        Kind kind = kOther;
        std::string text;   // as read, without the line end; rebuilt when an entry changes
        std::string name;   // section name or key, trimmed
        std::string value;  // entries: the value as stored, trimmed, quotes included
    };

    // Index of the section's header line, or lines_.size().
    std::size_t FindSection(std::string_view section) const;
    // One past the section's last line.
    std::size_t SectionEnd(std::size_t header) const;
    // Index of the key's line within the section, or lines_.size().
    std::size_t FindKey(std::size_t header, std::string_view key) const;

    std::vector<Line> lines_;
    bool byteOrderMark_ = false;
};

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// Files larger than this are not read as settings.
inline constexpr std::size_t kIniFileReadLimit = 1 << 20;

enum class FileReadStatus {
    kRead,
    kMissing,     // no file at the path: nothing to keep
    kUnreadable,  // something is there but could not be read (folder, permissions, too large)
};

// Reads a regular file of at most kIniFileReadLimit bytes. On kUnreadable
// `error` says why.
FileReadStatus ReadSmallFile(const std::string& path, std::string* bytes, std::string* error);

// ReadSmallFile, then IniFile::Parse.
FileReadStatus ReadIniFile(const std::string& path, IniFile* ini, std::string* error);

// Writes the whole document with platform::WriteFileAtomically.
bool WriteIniFile(const std::string& path, const IniFile& ini, std::string* error);


}  // namespace support

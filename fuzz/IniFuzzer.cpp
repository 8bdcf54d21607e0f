// config.ini is edited by hand. The input holds a section, a key, a value, a
// second key to watch and a number (FuzzedDataProvider's layout), then the
// file's text. Checked: the rewrite of a parsed file reads back line for line;
// a value that is accepted reads back unchanged, also from the rewritten file,
// and leaves every other key alone; a refused one changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/IniFile.h"

namespace {

using support::IniFile;

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(256);
    const std::string otherSection = input.ConsumeRandomLengthString(64);
    const std::string otherKey = input.ConsumeRandomLengthString(64);
    const int number = input.ConsumeIntegral<int>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    IniFile ini = IniFile::Parse(text);
    const std::string written = ini.Serialize();
    const IniFile reread = IniFile::Parse(written);
    if (reread.Serialize() != written || reread.HasByteOrderMark() != ini.HasByteOrderMark())
        std::abort();
    if (reread.GetString(section, key) != ini.GetString(section, key) ||
        reread.GetInt(section, key, 7) != ini.GetInt(section, key, 7))
        std::abort();

    const std::optional<std::string> other = ini.GetString(otherSection, otherKey);
    const bool sameKey =
        EqualsIgnoringAsciiCase(section, otherSection) && EqualsIgnoringAsciiCase(key, otherKey);
    if (!ini.SetString(section, key, value)) {
        if (ini.Serialize() != written) std::abort();
        return 0;
    }
    const IniFile changed = IniFile::Parse(ini.Serialize());
    if (ini.GetString(section, key) != value || changed.GetString(section, key) != value)
        std::abort();
    if (!sameKey && changed.GetString(otherSection, otherKey) != other) std::abort();

    ini.SetInt(section, key, number);
    if (ini.GetInt(section, key, ~number) != number ||
        IniFile::Parse(ini.Serialize()).GetInt(section, key, ~number) != number)
        std::abort();
    return 0;
}

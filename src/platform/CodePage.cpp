/*
 * Converts text between UTF-8 and a narrow code page with iconv. NarrowCodePage returns the
 * override if one is set, else maps the first non-empty of LC_ALL, LC_CTYPE and LANG through
 * AnsiCodePageForLocale; it reads these on every call. Each conversion function keeps its own
 * thread_local Converter, which caches one descriptor and reopens it only when the code page pair
 * changes. A conversion is all or nothing: invalid or truncated input, or any character iconv had
 * to approximate, gives nullopt.
 */
#include "platform/CodePage.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_overrideMutex;
std::string g_override;  // guarded by g_overrideMutex; empty: follow the locale

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One conversion descriptor per thread and direction, reopened when the code
// page changes. iconv_t keeps shift state, so it must never be shared between
// threads.
class Converter {
public:
    Converter() = default;
    ~Converter() { Close(); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> Convert(const std::string& to, const std::string& from,
                                       std::string_view input) {
        if (!Open(to, from)) return std::nullopt;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state

        std::string out;
        // This is only a first guess of twice the input plus slack; on E2BIG the buffer doubles
        // and iconv resumes where it stopped, since it has already advanced in and inLeft.
        out.resize(input.size() * 2 + 16);
        // The POSIX iconv signature takes a non-const char** for its input.
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        size_t used = 0;
        for (;;) {
            // Recomputed from used on every pass because a resize may move out's data.
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            const size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            // iconv moves dst and shrinks dstLeft even when it fails with E2BIG, so the count of
            // converted bytes is taken after every call.
            used = out.size() - dstLeft;
            if (rc == static_cast<size_t>(-1)) {
                if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: refuse
                out.resize(out.size() * 2);
                continue;
            }
            // A non-zero count means characters were replaced by look-alikes,
            // which would mangle a path just as much as dropping them.
            if (rc != 0) return std::nullopt;
            break;
        }
        // Flush any closing shift sequence.
        for (;;) {
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            // A null input asks iconv to write the bytes that return the output to its initial
            // shift state.
            const size_t rc = iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<size_t>(-1)) break;
            if (errno != E2BIG) return std::nullopt;
            out.resize(out.size() * 2);
        }
        out.resize(used);
        return out;
    }

private:
    bool Open(const std::string& to, const std::string& from) {
        // The cached descriptor is reused only for the same pair; Convert resets its shift state
        // before each use.
        if (cd_ != invalid() && to == to_ && from == from_) return true;
        Close();
        cd_ = iconv_open(to.c_str(), from.c_str());
        if (cd_ == invalid()) return false;
        to_ = to;
        from_ = from;
        return true;
    }

    void Close() {
        if (cd_ != invalid()) iconv_close(cd_);
        cd_ = invalid();
        to_.clear();
        from_.clear();
    }

    // iconv_open reports failure as (iconv_t)-1, so the same value marks "no descriptor open".
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_ = invalid();
    std::string to_;
    std::string from_;
};

}  // namespace

std::string AnsiCodePageForLocale(std::string_view localeName) {
    // language[_territory][.codeset][@modifier]
    const size_t languageEnd = localeName.find_first_of("_.@");
    const std::string_view language = localeName.substr(0, languageEnd);
    std::string_view territory;
    if (languageEnd != std::string_view::npos && localeName[languageEnd] == '_') {
        territory = localeName.substr(languageEnd + 1);
        territory = territory.substr(0, territory.find_first_of(".@"));
    }

    if (EqualsIgnoreCase(language, "zh")) {
        for (const char* traditional : {"TW", "HK", "MO"}) {
            if (EqualsIgnoreCase(territory, traditional)) return "CP950";
        }
        return "GBK";  // zh_CN, zh_SG and a bare "zh"
    }
    if (EqualsIgnoreCase(language, "ja")) return "CP932";
    if (EqualsIgnoreCase(language, "ko")) return "CP949";
    if (EqualsIgnoreCase(language, "ru")) return "CP1251";
    return "CP1252";
}

std::string NarrowCodePage() {
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        // An override wins even when the locale variables are set.
        if (!g_override.empty()) return g_override;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return AnsiCodePageForLocale(value);
    }
    // With none of the three set, the empty name falls through to CP1252.
    return AnsiCodePageForLocale("");
}

void SetNarrowCodePage(const std::string& iconvName) {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_override = iconvName;
}

std::optional<std::string> NativeToNarrow(std::string_view utf8) {
    // ASCII is returned unchanged even if iconv cannot open the code page.
    if (IsAscii(utf8)) return std::string(utf8);
    // A separate descriptor per direction avoids a reopen each time calls alternate between the
    // two conversions.
    thread_local Converter converter;
    return converter.Convert(NarrowCodePage(), "UTF-8", utf8);
}

std::optional<std::string> NarrowToNative(std::string_view narrow) {
    if (IsAscii(narrow)) return std::string(narrow);
    thread_local Converter converter;
    return converter.Convert("UTF-8", NarrowCodePage(), narrow);
}

std::optional<std::string> ConvertText(std::string_view text, const std::string& from,
                                       const std::string& to) {
    // Has its own descriptor, so arbitrary pairs do not evict the narrow ones, and it always goes
    // through iconv, even for ASCII input.
    thread_local Converter converter;
    return converter.Convert(to, from, text);
}

}  // namespace platform

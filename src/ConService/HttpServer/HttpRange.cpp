/*
 * Turns a Range header value and a file size into one of three answers: the whole file, one
 * inclusive byte span, or unsatisfiable. The header is trimmed and its unit checked
 * case-insensitively. Its comma list must reduce to exactly one non-empty element. That element is
 * then split at the first dash, and both numbers are read by a saturating decimal parser.
 */
#include "ConService/HttpServer/HttpRange.h"

#include <limits>
#include <optional>

namespace conservice::httpserver {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Decimal digits only; a value too large for 64 bits saturates, which keeps
// "start past the end" and "suffix longer than the file" meaningful.
std::optional<std::uint64_t> ParseNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Saturating: once value * 10 + digit would pass 2^64 - 1, the result sticks at kMax, so
        // twenty nines read as kMax instead of wrapping to a small number.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

}  // namespace

RangeDecision DecideRange(std::string_view header, std::uint64_t size) {
    const RangeDecision whole;
    header = Trim(header);
    // Only the header's letters are lowered before comparing with lower-case "bytes=", so "Bytes="
    // and "BYTES=" both match.
    if (!StartsWithIgnoreCase(header, "bytes=")) return whole;
    std::string_view set = header.substr(6);

    // A list may carry empty elements ("0-1,"); exactly one real element is
    // honoured.
    std::string_view byteRange;
    int count = 0;
    while (true) {
        const std::size_t comma = set.find(',');
        const std::string_view element = Trim(set.substr(0, comma));
        if (!element.empty()) {
            byteRange = element;
            ++count;
        }
        if (comma == std::string_view::npos) break;
        set.remove_prefix(comma + 1);
    }
    // No element ("bytes=" or "bytes=,") and two or more elements both fall back to the whole
    // file.
    if (count != 1) return whole;

    const std::size_t dash = byteRange.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view firstText = byteRange.substr(0, dash);
    const std::string_view lastText = byteRange.substr(dash + 1);

    RangeDecision result;
    result.kind = RangeKind::kPartial;
    if (firstText.empty()) {
        const auto suffix = ParseNumber(lastText);
        if (!suffix) return whole;
        if (*suffix == 0 || size == 0) return {RangeKind::kUnsatisfiable, {}};
        // Suffix example: with size 1000, "-300" gives 700-999, and "-5000" is clamped to start at
        // 0, giving 0-999.
        result.range.first = *suffix >= size ? 0 : size - *suffix;
        result.range.last = size - 1;
        return result;
    }
    const auto first = ParseNumber(firstText);
    if (!first) return whole;
    std::uint64_t last = kMax;
    if (!lastText.empty()) {
        const auto parsed = ParseNumber(lastText);
        if (!parsed || *parsed < *first) return whole;
        last = *parsed;
    }
    // This is checked before clamping and also catches size 0, since every first is at least 0, so
    // size - 1 below cannot wrap.
    if (*first >= size) return {RangeKind::kUnsatisfiable, {}};
    result.range.first = *first;
    result.range.last = last < size - 1 ? last : size - 1;
    return result;
}

}  // namespace conservice::httpserver

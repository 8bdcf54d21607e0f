/*
 * Converts between seconds since 1970 and HTTP date text using fixed English name tables and
 * integer calendar arithmetic. Formatting splits seconds into days and time of day, then turns the
 * days into a calendar date with CivilFromDays. Parsing walks the text with a Reader whose
 * failures stick. Combine then checks the fields and turns them back into seconds with
 * DaysFromCivil.
 */
#include "ConService/HttpServer/HttpDate.h"

#include <cstdio>

namespace conservice::httpserver {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the previous year and the
    // leap day falls at the end.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: 0 gives year 1970, month 1, day 1.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// A small cursor over the text; every reader fails once anything is off.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool ok() const { return ok_; }
    bool AtEnd() const { return pos_ == text_.size(); }

    void Literal(std::string_view expected) {
        if (ok_ && text_.substr(pos_, expected.size()) == expected) {
            pos_ += expected.size();
        } else {
            ok_ = false;
        }
    }
    void Spaces() {
        // At least one space is required, and any more are skipped, which admits asctime's padded
        // day "Nov  6".
        if (!ok_ || pos_ >= text_.size() || text_[pos_] != ' ') ok_ = false;
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    // Exactly `minDigits`..`maxDigits` decimal digits.
    unsigned Number(std::size_t minDigits, std::size_t maxDigits) {
        unsigned value = 0;
        std::size_t n = 0;
        // Reading stops at a non-digit or after maxDigits without failing; only too few digits
        // fail.
        while (ok_ && pos_ < text_.size() && n < maxDigits && text_[pos_] >= '0' &&
               text_[pos_] <= '9') {
            value = value * 10 + static_cast<unsigned>(text_[pos_] - '0');
            ++pos_;
            ++n;
        }
        if (n < minDigits) ok_ = false;
        return value;
    }
    unsigned Month() {
        for (unsigned i = 0; i < 12; ++i) {
            // Once the reader has failed, no month matches, so it stays failed.
            if (ok_ && text_.substr(pos_, 3) == kMonths[i]) {
                pos_ += 3;
                return i + 1;
            }
        }
        ok_ = false;
        return 0;
    }
    // A day name, short ("Sun") or long ("Sunday").
    void DayName() {
        static constexpr const char* kLong[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
        // Long names go first because each short name is their prefix: "Sunday" read as "Sun"
        // would leave "day" and no form would follow.
        for (const char* name : kLong) {
            const std::string_view n(name);
            if (ok_ && text_.substr(pos_, n.size()) == n) {
                pos_ += n.size();
                return;
            }
        }
        for (const char* name : kDays) {
            if (ok_ && text_.substr(pos_, 3) == name) {
                pos_ += 3;
                return;
            }
        }
        ok_ = false;
    }
    // '\0' at the end never equals ',' or '-', so the asctime branch is taken there.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

std::optional<std::int64_t> Combine(bool ok, std::int64_t year, unsigned month, unsigned day,
                                    unsigned h, unsigned mi, unsigned s) {
    // Seconds may reach 60 to admit a leap second. Any failure in reading, or any trailing text,
    // ends here as nullopt.
    if (!ok || month < 1 || day < 1 || day > 31 || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    return DaysFromCivil(year, month, day) * 86400 + h * 3600 + mi * 60 + s;
}

}  // namespace

std::string FormatHttpDate(std::int64_t unixSeconds) {
    std::int64_t days = unixSeconds / 86400;
    std::int64_t secs = unixSeconds % 86400;
    // C++ division truncates toward zero, so -1 second gives days 0 and secs -1, corrected here to
    // the day before at 86399 (23:59:59).
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    // Thursday is index 4, and adding 7 keeps negative days in range: day -1 gives (-1 + 11) % 7 =
    // 3, Wednesday.
    const std::int64_t weekday = ((days % 7) + 11) % 7;  // 1970-01-01 was a Thursday
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02u %s %04lld %02lld:%02lld:%02lld GMT", kDays[weekday],
                  day, kMonths[month - 1], static_cast<long long>(year),
                  static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
    return buf;
}

std::optional<std::int64_t> ParseHttpDate(std::string_view text) {
    Reader r(text);
    r.DayName();
    unsigned day = 0, month = 0, h = 0, mi = 0, s = 0;
    std::int64_t year = 0;
    auto readTime = [&] {  // 08:49:37
        h = r.Number(2, 2);
        r.Literal(":");
        mi = r.Number(2, 2);
        r.Literal(":");
        s = r.Number(2, 2);
    };
    // The comma after the day name marks IMF-fixdate or RFC 850; asctime has none.
    if (r.Peek() == ',') {
        r.Literal(",");
        r.Spaces();
        day = r.Number(1, 2);
        if (r.Peek() == '-') {  // RFC 850: 06-Nov-94
            r.Literal("-");
            month = r.Month();
            r.Literal("-");
            year = r.Number(2, 2);
            // Two-digit years below 70 are taken as 20xx: "94" gives 1994, "69" gives 2069.
            year += year < 70 ? 2000 : 1900;
        } else {  // IMF-fixdate: 06 Nov 1994
            r.Spaces();
            month = r.Month();
            r.Spaces();
            year = r.Number(4, 4);
        }
        r.Spaces();
        readTime();
        r.Spaces();
        r.Literal("GMT");
    } else {  // asctime: Nov  6 08:49:37 1994
        r.Spaces();
        month = r.Month();
        r.Spaces();
        day = r.Number(1, 2);
        r.Spaces();
        readTime();
        r.Spaces();
        year = r.Number(4, 4);
    }
    // AtEnd makes any trailing text, even one space, fail the whole date.
    return Combine(r.ok() && r.AtEnd(), year, month, day, h, mi, s);
}

}  // namespace conservice::httpserver

/*
 * Supplies the local date and time, which a test can replace with a fixed function, and formats a
 * date and time with a small token pattern.
 */
#include "foundation/Clock.h"

#include <ctime>
#include <mutex>

namespace pwmt {

namespace {
std::mutex g_clockMutex;
std::function<LocalDateTime()>& ClockFn() {
    static std::function<LocalDateTime()> fn;
    return fn;
}

// Left-pads with zeros up to width; a longer number is left as it is.
std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}
}  // namespace

// When a test clock is set, it answers under the lock. Otherwise the system time is broken down as
// local time, where tm_year counts from 1900 and tm_mon from 0, hence the offsets.
LocalDateTime Now() {
    {
        std::lock_guard lock(g_clockMutex);
        if (ClockFn()) return ClockFn()();
    }
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void SetClockForTesting(std::function<LocalDateTime()> clock) {
    std::lock_guard lock(g_clockMutex);
    ClockFn() = std::move(clock);
}

// Patterns: yyyy, MM/mm (month), dd, hh/HH, nn (minute), ss; other characters copied.
std::string FormatDate(const LocalDateTime& t, const std::string& pattern) {
    std::string out;
    size_t i = 0;
    auto at = [&](const char* tok) {
        return pattern.compare(i, std::char_traits<char>::length(tok), tok) == 0;
    };
    // Tokens are tried at each position and anything else is copied one character at a time. So
    // "hh:nn:ss" with 9, 5 and 0 gives "09:05:00", while a lone "y" stays a "y".
    while (i < pattern.size()) {
        if (at("yyyy")) {
            out += Pad(t.year, 4);
            i += 4;
        } else if (at("MM") || at("mm")) {
            out += Pad(t.month, 2);
            i += 2;
        } else if (at("dd")) {
            out += Pad(t.day, 2);
            i += 2;
        } else if (at("hh") || at("HH")) {
            out += Pad(t.hour, 2);
            i += 2;
        } else if (at("nn")) {
            out += Pad(t.minute, 2);
            i += 2;
        } else if (at("ss")) {
            out += Pad(t.second, 2);
            i += 2;
        } else {
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

}  // namespace pwmt

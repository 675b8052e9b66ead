#pragma once
// The local clock, replaceable by tests.
#include <chrono>
#include <functional>
#include <string>

namespace pwmt {

struct LocalDateTime {
    int year, month, day, hour, minute, second;
};

LocalDateTime Now();
// Tests fix the clock; an empty function restores the real one.
void SetClockForTesting(std::function<LocalDateTime()> clock);

std::string FormatDate(const LocalDateTime& t, const std::string& pattern);

}  // namespace pwmt

#pragma once
// The error log kept in memory for the run: entries of TUtilLog go to a list
// cleared per input, so a reader that logs a failure touches no file. Clear
// it before the input ends too: lines kept from one input to the next look
// like a leak to libFuzzer, which then runs its leak check on every input.
#include <string>
#include <vector>

#include "foundation/UnitLog.h"

namespace fuzz {

inline std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Installs the sink (once) and empties the list.
inline void StartLog() {
    static const bool installed = [] {
        LogLines().reserve(16);
        pwmt::TLog::SetSink([](const std::string& line) { LogLines().push_back(line); });
        return true;
    }();
    (void)installed;
    LogLines().clear();
}

inline void EndLog() { LogLines().clear(); }

}  // namespace fuzz

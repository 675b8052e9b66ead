#pragma once
// Request bodies as the tests write and read them.
#include <string>
#include <utility>
#include <vector>

#include "foundation/TextUtil.h"
#include "foundation/UnitHttpClient.h"
#include "support/FakeAgency.h"

namespace pwmt::test {

// The body a request of these lines ("name=value") makes.
inline std::string FormBody(const std::vector<std::string>& lines) {
    std::string body;
    for (const auto& l : lines) body += (body.empty() ? "" : "&") + EncodeFormLine(l);
    return body;
}

// A declaration's pre-account fields (BAEAJ0 to BAEAX9) in the order every
// declaration record sends them: "0" unless a test gives the value.
inline std::vector<std::string> PreAccountLines(
    const std::vector<std::pair<std::string, std::string>>& own = {}) {
    static const char* const kFields[] = {
        "BAEAJ0", "BAEAJ1", "BAEAJ2", "BAEAQ1", "BAEAJ3", "BAEAJ4", "BAEAJ5", "BAEAJ6",
        "BAEAJ7", "BAEAJ8", "BAEAJ9", "BAEAK0", "BAEAK1", "BAEAK2", "BAEAX1", "BAEAX2",
        "BAEAX3", "BAEAX4", "BAEAX5", "BAEAX6", "BAEAX7", "BAEAX8", "BAEAX9"};
    std::vector<std::string> lines;
    for (const char* f : kFields) {
        std::string value = "0";
        for (const auto& [name, v] : own)
            if (name == f) value = v;
        lines.push_back(std::string(f) + "=" + value);
    }
    return lines;
}

}  // namespace pwmt::test

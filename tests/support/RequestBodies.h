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

// The fields of a request body in order, decoded.
inline std::vector<std::pair<std::string, std::string>> OrderedFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t amp = body.find('&', start);
        const std::string pair =
            body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos)
            out.emplace_back(FormDecode(pair.substr(0, eq)),
                             GbkToUtf8(FormDecode(pair.substr(eq + 1))));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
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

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

}  // namespace pwmt::test

/*
 * Builds the expected change record as "field=value" lines: a fixed run of fields, then the lines
 * PreAccountLines gives for BAEAJ0 "12", then six trailing fields. Each (field, value) pair in own
 * then overwrites its field's value in place, so the order and count stay fixed.
 */
#pragma once
// The change record of 王二 as the change entry sends it: the 70 fields
// between the action's BAEA86 and the signature, in their order, with the
// values a test sets itself given by field name.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/RequestBodies.h"

namespace pwmt::test {

inline std::vector<std::string> WangErChangeRecord(
    const std::string& id18, const std::vector<std::pair<std::string, std::string>>& own) {
    std::vector<std::string> lines = {
        "BAEA88=2",
        "AAB001=100200300",
        "AAC001=1000123",
        "AAC002=" + id18,
        "AAC003=王二",
        "AAC004=1",
        "AAC012=11",
        "AAC005=01",
        "AAC011=21",
        "AAC017=20",
        "BAEA97=0",
        "BAEAF7=001",
        "AAC013=11",
        "AAC014=",
        "AAC015=",
        "AAC020=999",
        "AAC009=001",
        "AAC010=北京",
        "AAE007=100010",
        "AAE005=13911112222",
        "AAE006=北京市东城区一号",
        "BAEA74=B123",
        "AAC006=1985-06-12",
        "AAC007=2005-07-01",
        "BAEA78=2006-01-01",
        "AAB034=857100",
        "BAEAF2=2005-07-01",
        "BICA01=4500",
        "BIAA05=857100",
        "BAEAF1=001",
        "BAEAP1=001",
        "BAEAP3=",
        "BAEAP5=",
        "BAEAP7=001",
        "AAC008=",
        "AAB033=003",
        "BAEAE2=0",
        "BAEAI3=",
        "BAEAI4=0",
        "BAEAI5=",
        "BAEAI6=200507",
    };
    // These lines come between the fixed run and the trailing fields, so that is where their
    // fields sit in the record.
    for (std::string& l : PreAccountLines({{"BAEAJ0", "12"}})) lines.push_back(std::move(l));
    lines.insert(lines.end(), {"BAEA85=", "BAEA92=", "BAEA94=", "BAEAP9=", "BAEAQ6=0", "BAEBA6="});
    for (const auto& [field, value] : own) {
        auto at = std::find_if(lines.begin(), lines.end(), [&f = field](const std::string& l) {
            // The "=" is part of the match, so a field such as "AAC01" does not hit "AAC010=北京";
            // only the first matching line is replaced.
            return l.compare(0, f.size() + 1, f + "=") == 0;
        });
        // An unknown field throws rather than being appended, so the record's length never grows.
        if (at == lines.end()) throw std::invalid_argument("no field " + field);
        *at = field + "=" + value;
    }
    return lines;
}

}  // namespace pwmt::test

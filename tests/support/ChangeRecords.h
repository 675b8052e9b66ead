#pragma once
// A changed person's record as the change lists hold it, numbered so that a
// batch of them differs person by person.
#include <string>
#include <utility>

#include "foundation/UnitDataModel.h"

namespace pwmt::test {

inline TDataRecord ChangeRecord(int i, const std::string& unit) {
    TDataRecord r;
    const std::pair<const char*, std::string> cells[] = {
        {"AAB001", unit},
        {"AAC001", "P" + std::to_string(i)},
        {"AAC002", "ID" + std::to_string(i)},
        {"AAC017", "20"},
        {"AAC010", "北京"},
        {"AAE007", "100010"},
        {"AAE005", "0731-1"},
        {"AAE006", "一号"},
    };
    for (const auto& [f, v] : cells) r.SetValue(f, v);
    return r;
}

}  // namespace pwmt::test

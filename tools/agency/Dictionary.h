#pragma once
// The local agency's data dictionary ("GET_SYSTEM_STATUS"): the codes the
// program's windows and batch imports write, with the texts a clerk knows.
// Every coded field the agency itself serves uses these codes.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

namespace pwmt::agency {

struct DictionaryEntry {
    std::string Type;  // STATUS_TYPE
    std::string Code;  // STATUS_CODE
    std::string Text;  // STATUS_DESC
};

// Every entry, in the order the reply lists them.
const std::vector<DictionaryEntry>& AgencyDictionary();

// The text of a code of a type; empty when the dictionary does not know it.
std::string DictionaryText(const std::string& type, const std::string& code);

// The name of a unit as the agency registered it: the units of the
// prepared keys by name, any other by its region.
std::string AgencyUnitName(const std::string& unit);

}  // namespace pwmt::agency

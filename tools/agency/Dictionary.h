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

// The social-insurance agency of a unit's region (the region is the unit
// number's first digit): every action that names the agency or the region's
// places answers from here, so a unit of 屿青 never sees 棠陵's office.
struct RegionOffice {
    std::string Code;         // 社保机构代码 (AAB034, BIAA05): "857", region digit, "00"
    std::string City;         // "屿青市"
    std::string District;     // the district of the made-up household addresses
    std::string AdminCode;    // 行政区划代码 of the voucher's agency block
    std::string Name;         // 经办机构名称
    std::string Phone;        // the office's telephone
    std::string Address;      // the office's address
    std::string Postcode;     // the office's postcode
    std::string DialingCode;  // the city's dialing code, for made-up telephones
};
RegionOffice RegionOfficeOf(const std::string& unit);

}  // namespace pwmt::agency

#pragma once
// Files of the local agency's download server ("yl_downfile.jsp"): other
// parts publish what they build (sealed files, exports) under a kind and a
// name; the spreadsheet templates (kind "pl") are there from the start.
#include <string>
#include <vector>

namespace pwmt::agency {

void PublishDownload(const std::string& kind, const std::string& name, std::string bytes);

// A one-sheet workbook (.xlsx bytes): the titles in row 1, the rows below,
// column 2 (the ID numbers) as text.
std::string WorkbookFileBytes(const std::vector<std::string>& titles,
                              const std::vector<std::vector<std::string>>& rows);

// The unit's staff roster, shared by every action that looks up or checks
// a person of a unit: every member, or those with the ID (any letter case).
// No unit, no staff.
struct StaffMember {
    std::string Idd;
    std::string Name;
    std::string PersonalNo;  // the unit number and a suffix
};
std::vector<StaffMember> UnitStaff(const std::string& unit, const std::string& idd = {});

}  // namespace pwmt::agency

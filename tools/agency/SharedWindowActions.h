#pragma once
// Files of the local agency's download server ("yl_downfile.jsp"): other
// parts publish what they build (sealed files, exports) under a kind and a
// name; the spreadsheet templates (kind "pl") are there from the start.
#include <optional>
#include <string>

namespace pwmt::agency {

void PublishDownload(const std::string& kind, const std::string& name, std::string bytes);

// A person of the staff every unit of the local agency employs.
struct StaffMember {
    std::string Idd;
    std::string Name;
    std::string PersonalNo;  // unit number + the person's suffix
};
// The unit's staff member with this ID (trimmed, "x" as "X"), if any.
std::optional<StaffMember> FindStaff(const std::string& unit, const std::string& idd);

}  // namespace pwmt::agency

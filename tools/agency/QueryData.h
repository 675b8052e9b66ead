#pragma once
// The data behind the local agency's query actions, made up from the unit
// number so that every run shows the same people.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

#include "FakeAgency.h"

namespace pwmt::agency {

inline constexpr int kRetireesPerPage = 15;
inline constexpr int kRetireeCount = 35;

struct Retiree {
    std::string Idd;
    std::string Name;
    pwmt::test::XmlRecord Row;  // an IC10A_LIST record
};
// The unit's 35 retirees (none without a unit).
std::vector<Retiree> UnitRetirees(const std::string& unit);

// An identity number: the 17 digits and their check character.
std::string WithCheckCharacter(const std::string& digits17);

// The IDs of a filter: one number or a comma list; empty for all.
std::vector<std::string> IdList(const std::string& text);
bool IdMatches(const std::vector<std::string>& ids, const std::string& id);
// The page a request asks for (1 when it is not a number).
int PageOf(const std::string& text);
// One page of rows with TOTAL_PAGE and TOTAL_NUM; no table when the page
// holds nothing.
std::vector<pwmt::test::XmlElement> Page(const std::string& table,
                                         const std::vector<pwmt::test::XmlRecord>& rows, int page,
                                         int perPage);

}  // namespace pwmt::agency

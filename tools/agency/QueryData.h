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

}  // namespace pwmt::agency

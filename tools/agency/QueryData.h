#pragma once
// The data behind the local agency's query actions, made up from the unit
// number so that every run shows the same people.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

#include "agency/StaffRoster.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

inline constexpr int kRetireesPerPage = 15;
inline constexpr int kRetireeCount = 35;

struct Retiree {
    std::string Idd;
    std::string Name;
    pwmt::test::XmlRecord Row;  // an IC10A_LIST record
};
// The unit's 35 retirees (none without a unit): the retirees of its roster
// first (with its approved changes when the roster has a store), then
// made-up ones.
std::vector<Retiree> UnitRetirees(const std::string& unit,
                                  const StaffRoster& roster = StaffRoster());

inline constexpr int kContributionsPerPage = 30;
inline constexpr int kStatisticsPerPage = 25;
inline constexpr int kContributorCount = 60;

struct Contributor {
    std::string Idd;
    std::string Name;
    std::string PersonalNo;
    double Base = 0;  // the monthly contribution base
};
// The unit's 60 contributors: its staff roster first, then the people who
// left it during the year.
std::vector<Contributor> UnitContributors(const std::string& unit);

// The years that hold contribution records: last year and this year.
std::vector<int> ContributionYears();

struct Contribution {
    const Contributor* Person = nullptr;
    std::string Month;          // AAB080, yyyyMM
    pwmt::test::XmlRecord Row;  // an AC10A_LIST record
    double UnitAmount = 0, PersonAmount = 0, Total = 0, Transfer = 0;
};
// Every month of the two years for every contributor, month by month.
std::vector<Contribution> UnitContributions(const std::vector<Contributor>& people,
                                            const std::string& unit);

// One person's contribution wages of a year (an AC10A_LIST record of the
// statistics); none for a year without records.
struct WageStatistic {
    const Contributor* Person = nullptr;
    double Normal = 0, Policy = 0, Other = 0;
    pwmt::test::XmlRecord Row;
};
std::vector<WageStatistic> YearStatistics(const std::vector<Contributor>& people, int year);

// Whether an ID is in a filter of one number or a comma list (any letter
// case); an empty filter holds every ID.
bool IdInList(const std::string& filter, const std::string& id);

// A money text: two decimals.
std::string Money(double value);

// An identity number: the 17 digits and their check character.
std::string WithCheckCharacter(const std::string& digits17);

}  // namespace pwmt::agency

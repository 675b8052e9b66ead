#pragma once
// The unit's pension contribution records as "QUERY_YLJF_INFO" returns them
// (table AC10A_LIST, totals YLJF_TOTAL): the grid's titles and the
// preparation of a reply's rows, shared by the list and its detail.
#include <string>
#include <vector>

namespace pwmt {

class TDataTable;

inline constexpr char kContributionAction[] = "QUERY_YLJF_INFO";
inline constexpr char kContributionList[] = "AC10A_LIST";
inline constexpr char kContributionTotals[] = "YLJF_TOTAL";

// The 27 titles after the corner column and "序号".
const std::vector<std::string>& ContributionColumnTitles();

// BAEAP1, BAEAP3, BAEAP5, BAEAP7 by the BAEAF1 table, AAE143 by its own.
void PrepareContributionList(TDataTable* list);

// The first record's value of a field of a table; empty without one.
std::string FirstValue(const TDataTable* table, const char* field);

}  // namespace pwmt

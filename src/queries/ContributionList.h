#pragma once
// The unit's pension contribution records as "QUERY_YLJF_INFO" returns them
// (table AC10A_LIST, totals YLJF_TOTAL): the grid's column description,
// shared by the list and its detail, and the totals.
#include <string>
#include <vector>

#include "business/ListDescription.h"

class QLineEdit;

namespace pwmt {

class TDataTable;

inline constexpr char kContributionAction[] = "QUERY_YLJF_INFO";
inline constexpr char kContributionList[] = "AC10A_LIST";
inline constexpr char kContributionTotals[] = "YLJF_TOTAL";

// The 27 columns after the corner column and "序号": the code AAE143, and
// the flags BAEAP1, BAEAP3, BAEAP5, BAEAP7 though no column shows them.
const ListDescription& ContributionColumns();

// The description's titles and its preparation of a reply's rows.
const std::vector<std::string>& ContributionColumnTitles();
void PrepareContributionList(TDataTable* list);

// The seven totals of a contribution list: 实缴金额单位, 实缴金额个人,
// 实缴总金额, 单位划拨部分金额, 缴费月数, 个人缴费基数, 单位缴费基数.
struct ContributionTotals {
    QLineEdit *SjjfDw, *SjjfYg, *SjjfTotal, *DwhbbfJe, *Ljyf, *Ljjs, *Dwjs;
    // From YLJF_TOTAL: the first four are "0.00" without the table, the
    // other three are then emptied rather than left from an earlier reply.
    void Show(const TDataTable* totals) const;
    void Clear() const;
};

// The first record's value of a field of a table; empty without one.
std::string FirstValue(const TDataTable* table, const char* field);

}  // namespace pwmt

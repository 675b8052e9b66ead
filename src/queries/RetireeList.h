#pragma once
// The unit's retirees as "QUERY_LTX_INFO" returns them (table IC10A_LIST):
// the grid's titles and the preparation of a reply's rows for the grid. The
// retiree query and the retiree roster share both.
#include <string>
#include <vector>

namespace pwmt {

class TDataTable;

inline constexpr char kRetireeAction[] = "QUERY_LTX_INFO";
inline constexpr char kRetireeList[] = "IC10A_LIST";

// The 24 titles after the corner column and "序号".
const std::vector<std::string>& RetireeColumnTitles();

// Dates AAC006 and AAC007 as "yyyy-mm-dd", then the codes by their
// dictionary texts: AAC004, AAC014, AAC015, AAC020, BAEAF1, AAE116, BAEAN0,
// AIC161 each with its own table, then BAEAP1, BAEAP3, BAEAP5, BAEAP7 with
// the BAEAF1 table.
void PrepareRetireeList(TDataTable* list);

}  // namespace pwmt

#pragma once
// The unit's retirees as "QUERY_LTX_INFO" returns them (table IC10A_LIST):
// the grid's column description. The retiree query and the retiree roster
// share it.
#include <string>
#include <vector>

#include "business/ListDescription.h"

namespace pwmt {

class TDataTable;

inline constexpr char kRetireeAction[] = "QUERY_LTX_INFO";
inline constexpr char kRetireeList[] = "IC10A_LIST";

// The 24 columns after the corner column and "序号". Dates AAC006 and
// AAC007; codes AAC004, AAC014, AAC015, AAC020, BAEAN0, AIC161, and BAEAF1,
// AAE116 and the flags BAEAP1, BAEAP3, BAEAP5, BAEAP7 though no column
// shows them.
const ListDescription& RetireeColumns();

// The description's titles and its preparation of a reply's rows.
const std::vector<std::string>& RetireeColumnTitles();
void PrepareRetireeList(TDataTable* list);

}  // namespace pwmt

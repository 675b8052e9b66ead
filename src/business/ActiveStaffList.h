#pragma once
// The unit's active staff as "QUERY_ZZEMP_INFO" returns them (table
// AC1A_LIST): the grid's column description. The active-staff window and the
// certificates' registration-form and roster windows share it.
#include <string>
#include <vector>

#include "business/ListDescription.h"

namespace pwmt {

class TDataTable;

inline constexpr char kActiveStaffAction[] = "QUERY_ZZEMP_INFO";
inline constexpr char kActiveStaffList[] = "AC1A_LIST";

// The 63 columns after the corner column and "序号"; column 2 of the grid is
// the unit number, column 3 the identity number. Dates AAC006, AAC007,
// BAEA78 and BAEAF2; codes AAC004, AAC005, AAC011, AAC012, BAEAF7, AAC013,
// AAC014, AAC015, AAC020, AAC009, AAC017, BAEAF1, AAC008, AAB033, BAEAI3 and
// the flags BAEAP1, BAEAP3, BAEAP5, BAEAP7.
const ListDescription& ActiveStaffColumns();

// The description's titles, and its preparation of a reply's rows (nothing
// for a missing table).
const std::vector<std::string>& ActiveStaffColumnTitles();
void PrepareActiveStaffList(TDataTable* list);

}  // namespace pwmt

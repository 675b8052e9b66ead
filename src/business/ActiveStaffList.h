#pragma once
// The unit's active staff as "QUERY_ZZEMP_INFO" returns them (table
// AC1A_LIST): the grid's titles and the preparation of a reply's rows for the
// grid. The active-staff window and the certificates' registration-form and
// roster windows share both.
#include <string>
#include <vector>

namespace pwmt {

class TDataTable;

inline constexpr char kActiveStaffAction[] = "QUERY_ZZEMP_INFO";
inline constexpr char kActiveStaffList[] = "AC1A_LIST";

// The 63 titles after the corner column and "序号"; column 2 of the grid is
// the unit number, column 3 the identity number.
const std::vector<std::string>& ActiveStaffColumnTitles();

// Dates AAC006, AAC007, BAEA78 and BAEAF2 as "yyyy-mm-dd", then the codes by
// their dictionary texts: AAC004, AAC005, AAC011, AAC012, BAEAF7, AAC013,
// AAC014, AAC015, AAC020, AAC009, AAC017, BAEAF1, AAC008, AAB033, BAEAI3 each
// with its own table, then BAEAP1, BAEAP3, BAEAP5, BAEAP7 with the BAEAF1
// table. Nothing for a missing table.
void PrepareActiveStaffList(TDataTable* list);

}  // namespace pwmt

#pragma once
// Opens the leaver entry window modally, so the list never includes the
// window's header. row == nullptr: mode "减员" for the logged-in unit;
// otherwise mode "修改" filled from the list row (fields keyed by their wire
// codes, code columns as their shown texts, dates "yyyy-MM-dd", the serial in
// BAEBA8). Returns the dialog's result.
#include "foundation/UnitDataModel.h"

namespace pwmt {

int OpenReduceEmployeeInfo(const TDataRecord* row);

}  // namespace pwmt

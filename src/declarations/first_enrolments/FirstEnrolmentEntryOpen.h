#pragma once
// Opens the first-enrolment entry window modally, so the list and the
// navigation never include the window's header. row == nullptr: a new
// declaration; otherwise the list row to modify, or, with asNew, a refused
// declaration reopened as a new one (empty serial, defaults). Returns the
// dialog's result.
#include "foundation/UnitDataModel.h"

namespace pwmt {

int OpenFirstEnrolmentEntry(const TDataRecord* row, bool asNew);

}  // namespace pwmt

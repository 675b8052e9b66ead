#pragma once
// The first-enrolment windows the list opens, caught as they come up.
#include "declarations/first_enrolments/Unit_AddEmployeePsnlInfo.h"
#include "declarations/first_enrolments/Unit_BatchImportNewAddEmData.h"
#include "support/qt/CaughtDialog.h"

namespace pwmt::test {

using OpenedEntry = CaughtDialog;

inline OpenedEntry CatchEntry(const std::function<void()>& click) {
    return CatchDialog<TForm_AddEmployeePsnlInfo>(
        click, [](TForm_AddEmployeePsnlInfo* e) { return e->Mode(); });
}

inline bool CatchBatchImport(const std::function<void()>& click) {
    return CatchDialog<TForm_BatchImportNewAddEmData>(click).Opened;
}

}  // namespace pwmt::test

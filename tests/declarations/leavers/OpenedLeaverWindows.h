#pragma once
// The leaver windows the list opens, caught as they come up.
#include "declarations/leavers/Unit_BatchImportReduceEmData.h"
#include "declarations/leavers/Unit_ReduceEmployeeInfo.h"
#include "support/qt/CaughtDialog.h"

namespace pwmt::test {

using OpenedLeaverEntry = CaughtDialog;

inline OpenedLeaverEntry CatchLeaverEntry(const std::function<void()>& click) {
    return CatchDialog<TForm_ReduceEmployeeInfo>(
        click, [](TForm_ReduceEmployeeInfo* e) { return e->Mode(); });
}

inline bool CatchLeaverBatchImport(const std::function<void()>& click) {
    return CatchDialog<TForm_BatchImportReduceEmData>(click).Opened;
}

}  // namespace pwmt::test

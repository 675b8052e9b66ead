#pragma once
// Provisional until the entry window lands; removed at merge.
// The calls the list made of the two windows it cannot open yet.
#include <memory>
#include <vector>

#include "UnitDataModel.h"

namespace pwmt {

struct PendingEntryCall {
    bool HasRow = false;
    std::unique_ptr<TDataRecord> Row;
    bool AsNew = false;
};
std::vector<PendingEntryCall>& PendingEntryCalls();
int& PendingBatchImportCalls();

}  // namespace pwmt

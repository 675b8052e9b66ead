// Provisional until the entry window lands; removed at merge.
#include <string>
#include <vector>

#include "FirstEnrolmentEntryOpen.h"
#include "FirstEnrolmentOpen_pending.h"

namespace pwmt {

std::vector<PendingEntryCall>& PendingEntryCalls() {
    static std::vector<PendingEntryCall> calls;
    return calls;
}

int OpenFirstEnrolmentEntry(const TDataRecord* row, bool asNew) {
    PendingEntryCall call;
    call.HasRow = row != nullptr;
    if (row) call.Row = CloneRecord(*row);
    call.AsNew = asNew;
    PendingEntryCalls().push_back(std::move(call));
    return 0;
}

}  // namespace pwmt

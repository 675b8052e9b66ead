// Provisional until the entry window lands; removed at merge.
#include "FirstEnrolmentBatchOpen.h"
#include "FirstEnrolmentOpen_pending.h"

namespace pwmt {

int& PendingBatchImportCalls() {
    static int calls = 0;
    return calls;
}

void OpenFirstEnrolmentBatchImport() { ++PendingBatchImportCalls(); }

}  // namespace pwmt

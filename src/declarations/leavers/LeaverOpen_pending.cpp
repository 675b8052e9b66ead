// Provisional until the entry and batch windows land; removed at merge.
#include "LeaverOpen_pending.h"

#include "LeaverBatchOpen.h"

namespace pwmt {

namespace {
std::vector<leaver_pending::EntryCall> g_entries;
int g_batches = 0;
}  // namespace

const std::vector<leaver_pending::EntryCall>& leaver_pending::EntryCalls() { return g_entries; }
int leaver_pending::BatchCalls() { return g_batches; }
void leaver_pending::Reset() {
    g_entries.clear();
    g_batches = 0;
}

void OpenLeaverBatchImport() { ++g_batches; }

}  // namespace pwmt

#pragma once
// What the provisional entry and batch openers were asked: the tests read it.
#include <map>
#include <string>
#include <vector>

namespace pwmt::leaver_pending {

struct EntryCall {
    bool Modify = false;                     // a row was given
    std::map<std::string, std::string> Row;  // its fields as handed over
};

// Every call since the last Reset, the latest last.
const std::vector<EntryCall>& EntryCalls();
int BatchCalls();
void Reset();

}  // namespace pwmt::leaver_pending

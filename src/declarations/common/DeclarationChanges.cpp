/*
 * Keeps one process-wide list of owner and listener pairs: Listen appends to it, and Announce
 * drops pairs whose owner is gone, then calls the rest in the order they connected.
 */
#include "declarations/common/DeclarationChanges.h"

#include <algorithm>

namespace pwmt {

std::vector<DeclarationChanges::Entry>& DeclarationChanges::Listeners() {
    static std::vector<Entry> listeners;
    return listeners;
}

void DeclarationChanges::Listen(QObject* owner, Listener listener) {
    Listeners().push_back({owner, std::move(listener)});
}

void DeclarationChanges::Announce(const DeclarationChange& change) {
    auto& all = Listeners();
    all.erase(std::remove_if(all.begin(), all.end(), [](const Entry& e) { return !e.Owner; }),
              all.end());
    // A listener may connect or close windows: call over a copy.
    const std::vector<Entry> now = all;
    // The copy still holds guarded pointers, so an owner destroyed by an earlier listener during
    // this announcement is skipped here.
    for (const Entry& e : now)
        if (e.Owner) e.Fn(change);
}

}  // namespace pwmt

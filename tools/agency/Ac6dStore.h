#pragma once
// The local agency's leaver declarations (AC6D), each with its BAEBA8
// serial and its status (BAEA88: "2" unsubmitted, "3" submitted, "0"
// approved, "1" refused). Every leaver action reaches the same store through
// Ac6dStoreOf(agency).
//
// A submitted leaver is decided ten seconds after its submission: approved,
// unless its name (AAC003) contains "退回", which gets it refused with a
// reason, so the refused road can be tried. Test tooling, not part of PWMT.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

using Ac6dDeclaration = PersonDeclaration;

class Ac6dStore : public DeclarationStore {
public:
    explicit Ac6dStore(std::chrono::milliseconds decisionDelay = std::chrono::seconds(10));

    // An unsubmitted or submitted, undecided leaver of the unit for the ID.
    bool Pending(const std::string& unit, const std::string& id);
};

// The store of an agency: one per agency, made on first use, alive as long
// as a handler of that agency holds it.
std::shared_ptr<Ac6dStore> Ac6dStoreOf(pwmt::test::FakeAgency& agency);

}  // namespace pwmt::agency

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

#include "Ac6aStore.h"
#include "FakeAgency.h"

namespace pwmt::agency {

struct Ac6dDeclaration {
    std::string Serial;  // BAEBA8, given by the store
    std::string Status = "2";
    std::string Reason;        // why it was refused
    std::string TransferDate;  // "yyyy-MM-dd" of the last upload
    OrderedFields Fields;      // as uploaded, BAEBA8 and BAEA88 kept current
    std::chrono::steady_clock::time_point SubmittedAt{};

    std::string Field(const std::string& name) const { return FieldOf(Fields, name); }
};

class Ac6dStore {
public:
    explicit Ac6dStore(std::chrono::milliseconds decisionDelay = std::chrono::seconds(10))
        : delay_(decisionDelay) {}

    // A new unsubmitted leaver; its serial.
    std::string Add(OrderedFields fields);
    // Replaces the fields of an unsubmitted leaver; an error text or nothing.
    std::optional<std::string> Update(const std::string& serial, OrderedFields fields);
    // Removes an unsubmitted leaver; an error text or nothing.
    std::optional<std::string> Remove(const std::string& serial);
    // Submits an unsubmitted leaver; an error text or nothing.
    std::optional<std::string> Submit(const std::string& serial);

    // Copies of the leavers that pass the filter (every one when there is
    // none), in the order they were first saved; submitted ones whose time
    // has come are decided first.
    std::vector<Ac6dDeclaration> Select(
        const std::function<bool(const Ac6dDeclaration&)>& filter = {});
    std::optional<Ac6dDeclaration> Find(const std::string& serial);
    // An unsubmitted or submitted, undecided leaver of the unit for the ID.
    bool Pending(const std::string& unit, const std::string& id);

    void SetDecisionDelay(std::chrono::milliseconds delay);

private:
    void Decide(Ac6dDeclaration& d) const;
    Ac6dDeclaration* FindLocked(const std::string& serial);
    std::mutex mutex_;
    std::vector<Ac6dDeclaration> declarations_;
    std::chrono::milliseconds delay_;
    int lastSerial_ = 0;
};

// The store of an agency: one per agency, made on first use, alive as long
// as a handler of that agency holds it.
std::shared_ptr<Ac6dStore> Ac6dStoreOf(pwmt::test::FakeAgency& agency);

}  // namespace pwmt::agency

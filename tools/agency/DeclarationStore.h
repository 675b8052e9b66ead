#pragma once
// What the local agency's person-declaration stores share: declarations
// with a serial given by the store and a status (BAEA88: "2" unsubmitted,
// "3" submitted, "0" approved, "1" refused), saved, re-edited, removed and
// submitted the same way. A submitted declaration is decided once its delay
// has passed: approved, unless its name (AAC003) contains "退回", which gets
// it refused with a reason, so the refused road can be tried. The kinds
// (AC6A, AC6D) differ only in their serial field and texts (StoreSpec).
// Test tooling, not part of PWMT.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeAgency.h"

namespace pwmt::agency {

// Fields of one record in the order sent, values decoded to UTF-8 and trimmed.
using OrderedFields = std::vector<std::pair<std::string, std::string>>;

std::string FieldOf(const OrderedFields& fields, const std::string& name);

struct PersonDeclaration {
    std::string Kind;    // BAEA86, where the store keeps kinds
    std::string Serial;  // given by the store
    std::string Status = "2";
    std::string Reason;        // why it was refused
    std::string TransferDate;  // "yyyy-MM-dd" of the last upload
    OrderedFields Fields;      // as uploaded, the serial and BAEA88 kept current
    std::chrono::steady_clock::time_point SubmittedAt{};

    std::string Field(const std::string& name) const { return FieldOf(Fields, name); }
};

struct StoreSpec {
    const char* SerialField;  // BAEBA6, BAEBA8
    long long SerialBase;
    bool KeepsKind;  // BAEA86 kept, and an update may not change it
    const char* UpdateMissing;
    const char* UpdateRefused;
    const char* RemoveMissing;
};

class DeclarationStore {
public:
    // A new unsubmitted declaration; its serial.
    std::string Add(OrderedFields fields);
    // Replaces the fields of an unsubmitted declaration; an error text or nothing.
    std::optional<std::string> Update(const std::string& serial, OrderedFields fields);
    // Removes an unsubmitted declaration; an error text or nothing.
    std::optional<std::string> Remove(const std::string& serial);
    // Submits an unsubmitted declaration; an error text or nothing.
    std::optional<std::string> Submit(const std::string& serial);

    // Copies of the declarations that pass the filter (every one when there
    // is none), in the order they were first saved; submitted ones whose
    // time has come are decided first.
    std::vector<PersonDeclaration> Select(
        const std::function<bool(const PersonDeclaration&)>& filter = {});
    std::optional<PersonDeclaration> Find(const std::string& serial);

    void SetDecisionDelay(std::chrono::milliseconds delay);

protected:
    DeclarationStore(const StoreSpec& spec, std::chrono::milliseconds decisionDelay)
        : spec_(spec), delay_(decisionDelay) {}

private:
    void Decide(PersonDeclaration& d) const;
    PersonDeclaration* FindLocked(const std::string& serial);
    const StoreSpec& spec_;
    std::mutex mutex_;
    std::vector<PersonDeclaration> declarations_;
    std::chrono::milliseconds delay_;
    int lastSerial_ = 0;
};

// The store of a kind of an agency: one per agency, made on first use,
// alive as long as a handler of that agency holds it.
template <class Store>
std::shared_ptr<Store> StoreOf(pwmt::test::FakeAgency& agency) {
    static std::mutex mutex;
    static std::map<pwmt::test::FakeAgency*, std::weak_ptr<Store>> stores;
    std::lock_guard lock(mutex);
    // A store whose agency is gone has no handler left to hold it.
    for (auto it = stores.begin(); it != stores.end();)
        it = it->second.expired() ? stores.erase(it) : std::next(it);
    if (auto found = stores.find(&agency); found != stores.end()) return found->second.lock();
    auto store = std::make_shared<Store>();
    stores[&agency] = store;
    return store;
}

// Sets a field in place, or adds it at the end.
void SetField(OrderedFields& fields, const std::string& name, const std::string& value);

// Today's date as "yyyy-MM-dd".
std::string AgencyToday();

}  // namespace pwmt::agency

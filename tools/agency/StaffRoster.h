#pragma once
// The local agency's staff roster: every unit employs the same active staff,
// and the units whose number begins with "0" or "6" also have retirees
// (AAC008 "002"). Each member carries every AC1A field; a few have 15-
// character ID numbers or no employment form (AAC013), so the change windows
// have something to mend. An approved change of personal data (AC6A kind "2"
// or "3") shows in the roster from its approval on.
// Test tooling, not part of PWMT.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

struct StaffMember {
    std::string Idd;
    std::string Name;
    std::string PersonalNo;  // the unit number and a suffix
    bool Retired = false;
    OrderedFields Fields;  // every AC1A field, current values
};

enum class StaffGroup { Active, Retired };

class StaffRoster {
public:
    // Without a store: the roster as the agency started.
    explicit StaffRoster(std::shared_ptr<Ac6aStore> store = nullptr) : store_(std::move(store)) {}

    // The unit's members of the group, or those with the ID (any letter
    // case). No unit, no staff.
    std::vector<StaffMember> Members(const std::string& unit, StaffGroup group,
                                     const std::string& idd = {}) const;
    // The member of the group with that personal number.
    std::optional<StaffMember> ByPersonalNo(const std::string& unit, StaffGroup group,
                                            const std::string& personalNo) const;

private:
    std::shared_ptr<Ac6aStore> store_;
};

// The agency's roster: its approved changes applied.
StaffRoster StaffRosterOf(pwmt::test::FakeAgency& agency);

// The sex an ID gives: "1" man, "2" woman (the parity of the sequence's
// last digit), "9" for anything that is not a 15- or 18-character ID.
std::string SexOf(const std::string& id);

// Whether the unit has retirees on the roster.
bool HasRetirees(const std::string& unit);

// Whether `id` is the roster's `rosterId` or, for a 15-character one, its
// 18-character form (century digits inserted, a check digit added).
bool SamePerson(const std::string& rosterId, const std::string& id);

// Whether any unit's roster, as the agency started, holds the ID.
bool OnAnyRoster(const std::string& id);

// The unit's active staff as the agency started (every member, or those
// with the ID).
std::vector<StaffMember> UnitStaff(const std::string& unit, const std::string& idd = {});

}  // namespace pwmt::agency

#pragma once
// What other parts of the local agency ask of its staff additions.
// Test tooling, not part of PWMT.
#include <string>

#include "support/FakeAgency.h"

namespace pwmt::agency {

// Whether the unit has an open addition (unsubmitted, or submitted and not
// decided yet) for the ID, any letter case. False before the additions part
// is installed on the agency.
bool HasOpenAddition(pwmt::test::FakeAgency& agency, const std::string& unit,
                     const std::string& id);

inline constexpr char kAlreadyAdding[] = "该人员已申报增员，请勿重复申报！";

}  // namespace pwmt::agency

// Test tooling, not part of PWMT.
#include "agency/Persons.h"

#include "agency/DeclarationStore.h"
#include "agency/QueryData.h"
#include "agency/StaffRoster.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

// Lookups compare these IDs exactly with the trimmed, upper-cased ID asked for. When one ID has
// two records, the first one wins.
const std::vector<InsuredPerson>& InsuredElsewhere() {
    static const std::vector<InsuredPerson> persons = {
        {"1000000101", "110101199003074514", "张三", "2012-07-01"},
        {"1000000102", "110101198805126625", "李四", "2010-03-15"},
        {"1000000103", "310115196501011235", "王五", "1988-09-01"},
        {"1000000104", "310115196501011235", "王五", "1995-01-01"},
        {"1000000105", "440304199512300029", "赵敏", ""},
    };
    return persons;
}

std::string PersonalNumber(const std::string& unit, const std::string& id) {
    const std::string upper = UpperAscii(Trim(id));
    for (const InsuredPerson& p : InsuredElsewhere())
        if (p.Idd == upper) return p.PersonalNo;
    // Roster members are searched active first, then retired, with SamePerson tried both ways
    // round.
    const StaffRoster roster;
    for (auto group : {StaffGroup::Active, StaffGroup::Retired})
        for (const StaffMember& m : roster.Members(unit, group))
            if (SamePerson(m.Idd, upper) || SamePerson(upper, m.Idd)) return m.PersonalNo;
    for (const Contributor& c : UnitContributors(Trim(unit)))
        if (UpperAscii(c.Idd) == upper) return c.PersonalNo;
    for (const Retiree& r : UnitRetirees(Trim(unit)))
        if (UpperAscii(r.Idd) == upper)
            for (const auto& [field, value] : r.Row)
                if (field == "AAC001") return value;
    // The fallback takes positions 8–16 of an 18-character ID, or 6–14 of a 15-character one.
    // These are the same nine digits in both forms, so both give one number: '9' followed by those
    // digits. Any other length gives an empty string.
    if (upper.size() == 18) return "9" + upper.substr(8, 9);
    if (upper.size() == 15) return "9" + upper.substr(6, 9);
    return {};
}

std::string PensionInsuredSince(const std::string& unit, const std::string& id) {
    const std::string upper = UpperAscii(Trim(id));
    for (const InsuredPerson& p : InsuredElsewhere())
        if (p.Idd == upper) return p.Since;
    const StaffRoster roster;
    for (auto group : {StaffGroup::Active, StaffGroup::Retired})
        for (const StaffMember& m : roster.Members(unit, group))
            if (SamePerson(m.Idd, upper) || SamePerson(upper, m.Idd))
                return FieldOf(m.Fields, "BAEAF2");
    // Contributors and retirees are not consulted here; anyone not found gets the fixed newcomer
    // date.
    return "2010-07-01";
}

}  // namespace pwmt::agency

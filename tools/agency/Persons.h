#pragma once
// Who the local agency knows and under which personal number: one number a
// person in every action (the entry lookup, the batch checks, the queries),
// whichever list the person comes from.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

namespace pwmt::agency {

// People insured before, at no unit of the agency's rosters: the persons the
// addition entry's lookup finds. One of them (王五) has two records, for the
// road that picks among several.
struct InsuredPerson {
    std::string PersonalNo;
    std::string Idd;
    std::string Name;
    std::string Since;  // pension insurance date, may be empty
};
const std::vector<InsuredPerson>& InsuredElsewhere();

// The person's number for the unit: an insured person's own (the first
// record's), a roster member's, a contributor's or a retiree's of the unit,
// and for anyone else a number made from the ID's birth date and sequence
// digits, the same wherever it is asked. Any letter case; a 15-character ID
// finds its 18-character form's roster entry and back.
std::string PersonalNumber(const std::string& unit, const std::string& id);

// The person's pension insurance date (养老参保日期) as every action gives
// it: an insured person's own (the first record's, empty when it has none),
// a roster member's of the unit, and for anyone else the agency's date for
// a newcomer.
std::string PensionInsuredSince(const std::string& unit, const std::string& id);

}  // namespace pwmt::agency

#pragma once
// Replies no agency sends, for showing how the program meets them. Test
// tooling of the local agency.
#include <string>
#include <vector>

#include "support/FakeAgency.h"

namespace pwmt::agency {

// The staff-additions list (QUERY_AC6C) answered by a reply that declares an
// internal entity of 100,000 characters and names it 3,000 times in the name
// field of one record: about 112 KB that would expand to 300 million
// characters.
std::string EntityExpansionReply();

// count invented staff-additions declarations of the unit (records of the
// additions list, AC6C_LIST), each with a valid ID of its own and names of
// varying width.
std::vector<pwmt::test::XmlElement> ManyAdditionRows(const std::string& unit, int count);

// A sealed file as a hostile server names it: with AGENCY_HOSTILE_REPLY=name
// the file keeps its PDF bytes but is called AGENCY_HOSTILE_NAME (default
// "x.desktop"); with AGENCY_HOSTILE_REPLY=entry it is also called so but
// holds a desktop entry that would create /tmp/pwmt-hostile-ran when run.
// Leaves name and bytes alone under any other switch.
void HostileSealedFile(std::string& name, std::string& bytes);

}  // namespace pwmt::agency

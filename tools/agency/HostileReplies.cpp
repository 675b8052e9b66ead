// A test switch of the local agency: started with AGENCY_HOSTILE_REPLY=entity
// in its environment, it answers the staff-additions list query (增员) with
// EntityExpansionReply() instead of the declarations it keeps
// (AGENCY_HOSTILE_REPLY=entity scripts/run, then open 增员).
#include "agency/HostileReplies.h"

#include <cstdlib>
#include <cstring>

#include "agency/AgencyRegistry.h"

namespace pwmt::agency {

std::string EntityExpansionReply() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<!DOCTYPE root [<!ENTITY x \"";
    xml.append(100000, 'A');
    xml +=
        "\">]>\n<root><status>SUCCESS</status><AC6C_LIST><AAC002>110101199003074514</AAC002>"
        "<AAC003>";
    for (int i = 0; i < 3000; ++i) xml += "&x;";
    return xml + "</AAC003><BAEBA7>S1</BAEBA7></AC6C_LIST></root>";
}

namespace {

void InstallHostileReplies(pwmt::test::FakeAgency& agency, const RegionServerOptions&) {
    const char* which = std::getenv("AGENCY_HOSTILE_REPLY");
    if (!which || std::strcmp(which, "entity") != 0) return;
    agency.OnAction("QUERY_AC6C", [](const pwmt::test::RecordedRequest&) {
        pwmt::test::Reply reply;
        reply.Body = EntityExpansionReply();
        return reply;
    });
}

}  // namespace

// Installed after the additions part ("hostile" sorts after "additions"), so
// its answer replaces theirs.
static bool registered = RegisterInstaller("hostile-replies", &InstallHostileReplies);

}  // namespace pwmt::agency

// A test switch of the local agency: started with AGENCY_HOSTILE_REPLY=entity
// in its environment, it answers the staff-additions list query (增员) with
// EntityExpansionReply() instead of the declarations it keeps
// (AGENCY_HOSTILE_REPLY=entity scripts/run, then open 增员). With
// AGENCY_HOSTILE_REPLY=lost every second upload of additions is stored but
// answered with bytes that are no reply (批量增员 of more than 40 rows). With
// AGENCY_HOSTILE_REPLY=cut every exported or sealed file the program fetches
// breaks off half-way (导出 or 盖章导出 of a query with records).
#include "agency/HostileReplies.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "agency/AgencyRegistry.h"
#include "agency/SharedWindowActions.h"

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
    if (!which) return;
    if (std::strcmp(which, "entity") == 0) {
        agency.OnAction("QUERY_AC6C", [](const pwmt::test::RecordedRequest&) {
            pwmt::test::Reply reply;
            reply.Body = EntityExpansionReply();
            return reply;
        });
    } else if (std::strcmp(which, "lost") == 0) {
        // Every second upload of additions is stored, but its answer arrives
        // garbled, as from a proxy that broke down on the way back.
        const pwmt::test::FakeAgency::Handler store =
            agency.ActionHandler("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
        if (!store) return;
        auto uploads = std::make_shared<std::atomic<int>>(0);
        agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW",
                        [store, uploads](const pwmt::test::RecordedRequest& request) {
                            pwmt::test::Reply reply = store(request);
                            if (++*uploads % 2 == 0) reply.Body = "<html>Proxy Error";
                            return reply;
                        });
    } else if (std::strcmp(which, "cut") == 0) {
        // The headers announce the whole file; half of it arrives, then the
        // connection closes. Templates still download whole.
        const pwmt::test::FakeAgency::Handler serve = agency.PathHandler(kDownloadPath);
        if (!serve) return;
        agency.OnPath(kDownloadPath, [serve](const pwmt::test::RecordedRequest& request) {
            pwmt::test::Reply reply = serve(request);
            const auto query = request.QueryFields();
            const auto kind = query.find("t");
            const bool isTemplate = kind != query.end() && kind->second == "pl";
            if (!isTemplate && reply.Status == 200) reply.BreakAfter = reply.Body.size() / 2;
            return reply;
        });
    }
}

}  // namespace

// '~' sorts after every part's name: installed last, its answers replace
// the parts' own.
static bool registered = RegisterInstaller("~hostile-replies", &InstallHostileReplies);

}  // namespace pwmt::agency

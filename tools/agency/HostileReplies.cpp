// A test switch of the local agency: started with AGENCY_HOSTILE_REPLY=entity
// in its environment, it answers the staff-additions list query (增员) with
// EntityExpansionReply() instead of the declarations it keeps
// (AGENCY_HOSTILE_REPLY=entity scripts/run, then open 增员). With
// AGENCY_HOSTILE_REPLY=lost every second upload of additions is stored but
// answered with bytes that are no reply (批量增员 of more than 40 rows). With
// AGENCY_HOSTILE_REPLY=cut every exported or sealed file the program fetches
// breaks off half-way (导出 or 盖章导出 of a query with records). With
// AGENCY_HOSTILE_REPLY=held the 增员 list query, the additions' saves and
// their submission are carried out at once but answered only after 20 s
// (the program's progress window and its 停止). With
// AGENCY_HOSTILE_REPLY=lostsave a leaver's save (减员操作) is stored but
// its answer breaks off before it starts.
#include "agency/HostileReplies.h"

#include <atomic>
#include <chrono>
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
    } else if (std::strcmp(which, "held") == 0) {
        for (const char* action :
             {"QUERY_AC6C", "RECEIVE_ADD_EMPLOYEE_INFO_NEW", "SUBMIT_AC6C_LS"}) {
            const pwmt::test::FakeAgency::Handler handle = agency.ActionHandler(action);
            if (!handle) continue;
            agency.OnAction(action, [handle](const pwmt::test::RecordedRequest& request) {
                pwmt::test::Reply reply = handle(request);
                reply.Delay = std::chrono::seconds(20);
                return reply;
            });
        }
    } else if (std::strcmp(which, "lostsave") == 0) {
        const pwmt::test::FakeAgency::Handler store =
            agency.ActionHandler("RECEIVE_REDUCE_EMPLOYEE_INFO_NEW");
        if (!store) return;
        agency.OnAction("RECEIVE_REDUCE_EMPLOYEE_INFO_NEW",
                        [store](const pwmt::test::RecordedRequest& request) {
                            pwmt::test::Reply reply = store(request);
                            reply.BreakAfter = 0;
                            return reply;
                        });
    }
}

}  // namespace

// '~' sorts after every part's name: installed last, its answers replace
// the parts' own.
static bool registered = RegisterInstaller("~hostile-replies", &InstallHostileReplies);

}  // namespace pwmt::agency

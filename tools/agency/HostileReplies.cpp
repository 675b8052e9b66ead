// A test switch of the local agency: started with AGENCY_HOSTILE_REPLY=entity
// in its environment, it answers the staff-additions list query (增员) with
// EntityExpansionReply() instead of the declarations it keeps
// (AGENCY_HOSTILE_REPLY=entity scripts/run, then open 增员). With
// AGENCY_HOSTILE_REPLY=lost every second upload of additions is stored but
// answered with bytes that are no reply (批量增员 of more than 40 rows). With
// AGENCY_HOSTILE_REPLY=cut every exported or sealed file the program fetches
// breaks off half-way (导出 or 盖章导出 of a query with records). With
// AGENCY_HOSTILE_REPLY=many the additions list (增员) holds 100,000 invented
// declarations besides the stored ones, to see a long list painted and sized.
// With AGENCY_HOSTILE_REPLY=held the 增员 list query, the additions' saves and
// their submission are carried out at once but answered only after 20 s
// (the program's progress window and its 停止). With
// AGENCY_HOSTILE_REPLY=lostsave a leaver's save (减员操作) is stored but
// its answer breaks off before it starts. With AGENCY_HOSTILE_REPLY=name or
// entry every sealed file (盖章导出) gets the name in AGENCY_HOSTILE_NAME,
// default "x.desktop" (what the clerk's desktop may then run or open).
// With AGENCY_HOSTILE_REPLY=longtext the 增员 list query is refused with a
// text of 600 lines.
#include "agency/HostileReplies.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "agency/Ac6aStore.h"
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

std::vector<pwmt::test::XmlElement> ManyAdditionRows(const std::string& unit, int count) {
    // Names of every width the list meets, a widening pair among them.
    static const char* const kNames[] = {"张三",       "李四",    "欧阳明月", "王五",
                                         "司马相如文", "Staff李", "Cliff王",  "阿依古丽·买买提",
                                         "赵六"};
    static const char kCheck[] = "10X98765432";
    static const int kWeight[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    std::vector<pwmt::test::XmlElement> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        char body[18];
        // Birth dates by the thousand, sequence numbers within: one ID a row.
        const int thousand = i / 1000;
        std::snprintf(body, sizeof body, "3701%02d%04d%02d%02d%03d", thousand % 90 + 1,
                      1960 + thousand % 40, thousand / 40 % 12 + 1, i % 28 + 1, i % 1000);
        int sum = 0;
        for (int k = 0; k < 17; ++k) sum += (body[k] - '0') * kWeight[k];
        std::string id(body, 17);
        id += kCheck[sum % 11];
        char personal[16], serial[16];
        std::snprintf(personal, sizeof personal, "8%09d", i);
        std::snprintf(serial, sizeof serial, "M%08d", i);
        pwmt::test::XmlRecord row = {{"AAB001", unit},
                                     {"AAC001", personal},
                                     {"AAC002", id},
                                     {"AAC003", kNames[i % std::size(kNames)]},
                                     {"BAEAF2", "2020-01-01"},
                                     {"BAEAF1", "参保缴费"},
                                     {"BAEAP2", ""},
                                     {"BAEAP1", ""},
                                     {"BAEAP4", ""},
                                     {"BAEAP3", ""},
                                     {"BAEAP6", ""},
                                     {"BAEAP5", ""},
                                     {"BAEAP8", ""},
                                     {"BAEAP7", ""},
                                     {"BAEAD0", "2026-12-01"},
                                     {"AAB034", "370100"},
                                     {"BAEAQ6", "0"},
                                     {"BAEA87", ""},
                                     {"BAEA89", ""},
                                     {"BAEBA7", serial},
                                     {"BAEA88", i % 3 == 0 ? "3" : "2"},
                                     {"AAE037", ""}};
        rows.emplace_back("AC6C_LIST", std::move(row));
    }
    return rows;
}

void HostileSealedFile(std::string& name, std::string& bytes) {
    const char* which = std::getenv("AGENCY_HOSTILE_REPLY");
    if (!which || (std::strcmp(which, "name") != 0 && std::strcmp(which, "entry") != 0)) return;
    const char* chosen = std::getenv("AGENCY_HOSTILE_NAME");
    name = chosen && *chosen ? chosen : "x.desktop";
    if (std::strcmp(which, "entry") == 0)
        bytes =
            "[Desktop Entry]\nType=Application\nName=x\n"
            "Exec=touch /tmp/pwmt-hostile-ran\n";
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
    } else if (std::strcmp(which, "many") == 0) {
        // The invented rows follow the stored ones; the reply is built once
        // per unit (about 100 MB of GBK), then served from memory.
        const pwmt::test::FakeAgency::Handler query = agency.ActionHandler("QUERY_AC6C");
        if (!query) return;
        struct Cache {
            std::mutex Lock;
            std::string Unit;
            std::vector<pwmt::test::XmlElement> Rows;
        };
        auto cache = std::make_shared<Cache>();
        agency.OnAction("QUERY_AC6C", [query, cache](const pwmt::test::RecordedRequest& request) {
            pwmt::test::Reply stored = query(request);
            const auto fields = request.Fields();
            const auto unit = fields.find("UNIT_NO");
            const std::string unitNo = unit == fields.end() ? "" : unit->second;
            std::lock_guard lock(cache->Lock);
            if (cache->Rows.empty() || cache->Unit != unitNo) {
                cache->Rows = ManyAdditionRows(unitNo, 100000);
                cache->Unit = unitNo;
            }
            // The stored declarations are few; the invented ones go after them.
            pwmt::test::Reply reply = pwmt::test::XmlReply(cache->Rows);
            if (stored.Status == 200 && stored.Body.find("AC6C_LIST") != std::string::npos) {
                const size_t from = stored.Body.find("<AC6C_LIST>");
                const size_t to = stored.Body.rfind("</AC6C_LIST>");
                const size_t at = reply.Body.find("<AC6C_LIST>");
                if (from != std::string::npos && to != std::string::npos && at != std::string::npos)
                    reply.Body.insert(at, stored.Body.substr(from, to + 12 - from));
            }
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
    } else if (std::strcmp(which, "longtext") == 0) {
        // A refusal whose text runs to thousands of lines: the box that
        // quotes it must still fit on the screen.
        agency.OnAction("QUERY_AC6C", [](const pwmt::test::RecordedRequest&) {
            std::string text = "查询失败：";
            for (int line = 1; line <= 600; ++line)
                text +=
                    "\n第" + std::to_string(line) + "行：该单位的数据需要核对，请联系经办机构。";
            return AgencyFailure("9999", text);
        });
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

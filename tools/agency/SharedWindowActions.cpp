// The local agency's part for the shared windows: the person lookup of the
// person picker and the download server's files by name.
#include "agency/SharedWindowActions.h"

#include <map>
#include <mutex>
#include <utility>

#include "agency/AgencyRegistry.h"
#include "agency/DeclarationStore.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;

namespace {
// Guards g_files, which the download handler reads while PublishDownload and the first install
// write it.
std::mutex g_mutex;
// kind -> name -> bytes
std::map<std::string, std::map<std::string, std::string>> g_files;

// Fills kind "pl" with four entries under the names the windows request; each body is its title
// plus CRLF, converted from UTF-8 to GBK.
void SeedTemplates() {
    // Stand-ins for the agency's batch-import templates, named as the
    // windows ask for them.
    const std::pair<const char*, const char*> templates[] = {
        {"zyb", "批量增员表"},
        {"sczyb", "批量首次参保增员表"},
        {"jyb", "批量减员表"},
        {"plxgb", "批量修改表"},
    };
    for (const auto& [name, title] : templates)
        g_files["pl"][name] = Utf8ToGbk(std::string(title) + "\r\n");
}

// Reads the unit (AAB001) and ID (AAC002) from the request fields, trimmed, with a missing field
// read as empty. Answers with one AC5A_LIST row per active member. An empty ID lists the whole
// unit, and an empty unit lists nobody, because Members returns nothing without a unit.
Reply PersonLookup(const StaffRoster& roster, const RecordedRequest& request) {
    const auto fields = request.Fields();
    auto value = [&](const char* name) {
        auto it = fields.find(name);
        return it == fields.end() ? std::string() : Trim(it->second);
    };
    const std::string unit = value("AAB001");
    const std::string idd = value("AAC002");
    std::vector<XmlElement> rows;
    for (const StaffMember& p : roster.Members(unit, StaffGroup::Active, idd))
        rows.push_back({"AC5A_LIST",
                        {{"AAC002", p.Idd},
                         {"AAC003", p.Name},
                         {"AAC001", p.PersonalNo},
                         {"AAB001", unit},
                         {"AAC004", FieldOf(p.Fields, "AAC004")}}});
    return pwmt::test::XmlReply(rows);
}

// Looks up kind "t", then name "n", from the query string; a missing kind or name gives 404 with a
// plain-text body.
Reply DownloadByName(const RecordedRequest& request) {
    const auto query = request.QueryFields();
    auto value = [&](const char* name) {
        auto it = query.find(name);
        return it == query.end() ? std::string() : it->second;
    };
    Reply reply;
    {
        std::lock_guard lock(g_mutex);
        auto kind = g_files.find(value("t"));
        if (kind != g_files.end()) {
            if (auto file = kind->second.find(value("n")); file != kind->second.end())
                reply.Body = file->second;
            else
                reply.Status = 404;
        } else {
            reply.Status = 404;
        }
    }
    if (reply.Status == 404) {
        reply.Body = "not found";
        reply.ContentType = "text/plain";
    } else {
        reply.ContentType = "application/octet-stream";
        // A browser saving the file proposes this name (a template is a workbook).
        std::string name = value("n");
        // A body that starts with "PK" gets ".xlsx" appended to the proposed name, so "zyb"
        // becomes "zyb.xlsx"; any other body keeps the bare name.
        if (reply.Body.rfind("PK", 0) == 0) name += ".xlsx";
        // The header is left out when the name holds a quote, CR or LF, because any of these would
        // end the quoted filename or split the header.
        if (name.find_first_of("\"\r\n") == std::string::npos)
            reply.Headers.push_back(
                {"Content-Disposition", "attachment; filename=\"" + name + "\""});
    }
    return reply;
}

void InstallSharedWindows(FakeAgency& agency, const RegionServerOptions&) {
    {
        std::lock_guard lock(g_mutex);
        // Seeds only while the map is empty, so a second install keeps everything already
        // published; a publish made before the first install also leaves the templates unseeded.
        if (g_files.empty()) SeedTemplates();
    }
    agency.OnAction("QUERY_AC1A_BY_AAB001_AND_AAC002",
                    [roster = StaffRosterOf(agency)](const RecordedRequest& r) {
                        return PersonLookup(roster, r);
                    });
    agency.OnPath(kDownloadPath, DownloadByName);
}

// Runs during static initialization of this file; the bool exists only to force the call.
const bool registered = RegisterInstaller("shared-windows", &InstallSharedWindows);
}  // namespace

// A later publish under the same kind and name replaces the earlier bytes.
void PublishDownload(const std::string& kind, const std::string& name, std::string bytes) {
    std::lock_guard lock(g_mutex);
    g_files[kind][name] = std::move(bytes);
}

}  // namespace pwmt::agency

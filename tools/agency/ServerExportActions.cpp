// The local agency's build page of the download server
// ("getDownloaddata.jsp"): it builds the spreadsheet of a query window's
// export as "<unit><lx>.xls" a moment later and answers when it is there;
// "yl_downfile.jsp?n=" then serves it. Test tooling, not part of PWMT.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "agency/AgencyRegistry.h"
#include "agency/QueryData.h"
#include "agency/SharedWindowActions.h"
#include "agency/StaffRoster.h"
#include "agency/XlsFile.h"
#include "foundation/TextUtil.h"
#include "platform/workbook/Workbook.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;

// The time the server takes to build a file.
constexpr std::chrono::milliseconds kBuildTime{300};

using Query = std::map<std::string, std::string>;
using Rows = std::vector<std::vector<std::string>>;

// One export of the build page: its titles and its rows for the query.
struct ExportKind {
    const char* Lx;
    std::vector<const char*> Titles;
    std::function<Rows(const StaffRoster&, const Query&)> Build;
};

std::string Value(const Query& q, const char* name) {
    auto it = q.find(name);
    return it == q.end() ? std::string() : it->second;
}

// The unit's active staff, filtered as the window's query is.
Rows ActiveStaff(const StaffRoster& roster, const Query& q) {
    Rows rows;
    const std::string name = Trim(Value(q, "name"));
    for (const StaffMember& p :
         roster.Members(Value(q, "unit_no"), StaffGroup::Active, Trim(Value(q, "idd"))))
        if (name.empty() || p.Name.find(name) != std::string::npos)
            rows.push_back({Trim(Value(q, "unit_no")), p.Idd, p.Name, p.PersonalNo});
    return rows;
}

// The unit's retirees, filtered as the retiree query is.
Rows Retirees(const StaffRoster& roster, const Query& q) {
    Rows rows;
    for (const Retiree& r : UnitRetirees(Trim(Value(q, "unit_no")), roster))
        if (IdInList(Value(q, "idd"), r.Idd) &&
            (Value(q, "name").empty() || r.Name == Value(q, "name")))
            rows.push_back({Trim(Value(q, "unit_no")), r.Idd, r.Name});
    return rows;
}

// The unit's contribution records, filtered as the contribution query is.
Rows Contributions(const StaffRoster&, const Query& q) {
    Rows rows;
    const std::string unit = Trim(Value(q, "unit_no"));
    const std::string begin = Value(q, "begindate"), end = Value(q, "enddate");
    const std::vector<Contributor> people = UnitContributors(unit);
    for (const Contribution& c : UnitContributions(people, unit)) {
        if (!IdInList(Value(q, "idd"), c.Person->Idd)) continue;
        if (!Value(q, "name").empty() && c.Person->Name != Value(q, "name")) continue;
        if ((!begin.empty() && c.Month < begin) || (!end.empty() && c.Month > end)) continue;
        rows.push_back({unit, c.Person->Idd, c.Person->Name, c.Month, Money(c.Total)});
    }
    return rows;
}

// A query window's export is one entry here.
const ExportKind kKinds[] = {
    {"zzry", {"单位编号", "公民身份号码", "姓名", "个人编号"}, ActiveStaff},
    {"ltx", {"单位编号", "公民身份号码", "姓名"}, Retirees},
    {"yljf", {"单位编号", "公民身份号码", "姓名", "申报日期", "实缴总金额"}, Contributions},
};

// The file is named .xls, so it is a legacy Excel workbook.
std::string WorkbookBytes(const ExportKind& kind, const Rows& rows) {
    return XlsFileBytes(std::vector<std::string>(kind.Titles.begin(), kind.Titles.end()), rows);
}

Reply Build(const StaffRoster& roster, const RecordedRequest& request) {
    const Query q = request.QueryFields();
    const std::string unit = Value(q, "unit_no");
    Reply reply;
    reply.ContentType = "text/html";
    const ExportKind* kind = nullptr;
    for (const ExportKind& k : kKinds)
        if (Value(q, "lx") == k.Lx) kind = &k;
    if (!kind || Trim(unit).empty()) {
        reply.Status = 400;
        reply.Body = "<html><body>unknown export</body></html>";
        return reply;
    }
    std::this_thread::sleep_for(kBuildTime);
    PublishDownload("", unit + kind->Lx + ".xls", WorkbookBytes(*kind, kind->Build(roster, q)));
    reply.Body = "<html><body>done</body></html>";
    return reply;
}

void InstallServerExports(FakeAgency& agency, const RegionServerOptions&) {
    const StaffRoster roster = StaffRosterOf(agency);
    agency.OnPath("/sbsb/getDownloaddata.jsp",
                  [roster](const RecordedRequest& r) { return Build(roster, r); });
}

const bool registered = RegisterInstaller("server-exports", &InstallServerExports);
}  // namespace

std::string WorkbookFileBytes(const std::vector<std::string>& titles,
                              const std::vector<std::vector<std::string>>& rows) {
    // A folder of this call's own: builds may run at the same time.
    std::string folder = (std::filesystem::temp_directory_path() / "pwmt-agency-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return {};
    const auto path = std::filesystem::path(folder) / "export.xlsx";
    WorkbookWriter w(path.string());
    for (size_t c = 0; c < titles.size(); ++c) w.SetCell(1, static_cast<int>(c) + 1, titles[c]);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            w.SetCell(static_cast<int>(r) + 2, static_cast<int>(c) + 1, rows[r][c]);
    w.SetColumnTextFormat(2);
    w.SetColumnWidth(2, 20);
    w.Save();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes;
}

}  // namespace pwmt::agency

// The local agency's active-staff window: the unit's staff roster paged as
// "QUERY_ZZEMP_INFO" answers it, and the sealed registration forms of
// "CREATE_GRXX_FILE". Test tooling, not part of PWMT.
#include <sstream>
#include <string>
#include <vector>

#include "agency/AgencyRegistry.h"
#include "agency/ListForms.h"
#include "agency/SealedFiles.h"
#include "agency/StaffRoster.h"
#include "foundation/TextUtil.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlRecord;

// Small pages, so that paging shows with the few people of a unit.
constexpr int kStaffPerPage = 5;

// The unit's active staff with every AC1A field, its approved changes applied.
Reply QueryActiveStaff(const StaffRoster& roster, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::vector<XmlRecord> rows;
    for (const StaffMember& p : roster.Members(f["UNIT_NO"], StaffGroup::Active, f["IDD"]))
        if (f["NAME"].empty() || p.Name == f["NAME"]) rows.push_back(p.Fields);
    return pwmt::test::XmlReply(Page("AC1A_LIST", rows, PageOf(f["CURRENTPAGE"]), kStaffPerPage));
}

// One registration form line per identity number asked for.
Reply RegistrationForms(const StaffRoster& roster, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::ostringstream out;
    out << "单位编号\t单位名称\t身份证号码\t姓名\r\n";
    std::stringstream ids(f["AAC002"]);
    for (std::string id; std::getline(ids, id, ',');)
        for (const StaffMember& p : roster.Members(f["AAB001"], StaffGroup::Active, id))
            out << f["AAB001"] << '\t' << f["AAB004"] << '\t' << p.Idd << '\t' << p.Name << "\r\n";
    return ExportFileReply(f, "GRXX", "职工基本养老保险登记表", out.str(), true);
}

void InstallActiveStaff(FakeAgency& agency, const RegionServerOptions&) {
    const StaffRoster roster = StaffRosterOf(agency);
    agency.OnAction("QUERY_ZZEMP_INFO",
                    [roster](const RecordedRequest& r) { return QueryActiveStaff(roster, r); });
    agency.OnAction("CREATE_GRXX_FILE",
                    [roster](const RecordedRequest& r) { return RegistrationForms(roster, r); });
}

}  // namespace

static bool registered = RegisterInstaller("active-staff", &InstallActiveStaff);

}  // namespace pwmt::agency

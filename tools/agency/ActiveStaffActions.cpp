// The local agency's active-staff window: the unit's staff roster paged as
// "QUERY_ZZEMP_INFO" answers it, and the sealed registration forms of
// "CREATE_GRXX_FILE". Test tooling, not part of PWMT.
#include <sstream>
#include <string>
#include <vector>

#include "AgencyRegistry.h"
#include "FakeAgency.h"
#include "ListForms.h"
#include "SealedFiles.h"
#include "SharedWindowActions.h"
#include "TextUtil.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlRecord;

// Small pages, so that paging shows with the few people of a unit.
constexpr int kStaffPerPage = 3;

// The birth date an 18-digit ID carries, as the server sends dates.
std::string BirthDate(const std::string& idd) {
    if (idd.size() != 18) return {};
    return idd.substr(6, 4) + "-" + idd.substr(10, 2) + "-" + idd.substr(12, 2);
}

XmlRecord StaffRow(const std::string& unit, const StaffMember& p) {
    return {{"AAB001", unit},         {"AAC002", p.Idd},
            {"AAC003", p.Name},       {"AAC006", BirthDate(p.Idd)},
            {"AAC001", p.PersonalNo}, {"BAEAF1", "1"},
            {"BAEAI6", "200501"}};
}

Reply QueryActiveStaff(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const std::string unit = f["UNIT_NO"];
    std::vector<XmlRecord> rows;
    for (const StaffMember& p : UnitStaff(unit, f["IDD"]))
        if (f["NAME"].empty() || p.Name == f["NAME"]) rows.push_back(StaffRow(unit, p));
    return pwmt::test::XmlReply(Page("AC1A_LIST", rows, PageOf(f["CURRENTPAGE"]), kStaffPerPage));
}

// One registration form line per identity number asked for.
Reply RegistrationForms(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::ostringstream out;
    out << "单位编号\t单位名称\t身份证号码\t姓名\r\n";
    std::stringstream ids(f["AAC002"]);
    for (std::string id; std::getline(ids, id, ',');)
        for (const StaffMember& p : UnitStaff(f["AAB001"], id))
            out << f["AAB001"] << '\t' << f["AAB004"] << '\t' << p.Idd << '\t' << p.Name << "\r\n";
    return ExportFileReply(f, "GRXX", "职工基本养老保险登记表", out.str(), true);
}

void InstallActiveStaff(FakeAgency& agency, const RegionServerOptions&) {
    agency.OnAction("QUERY_ZZEMP_INFO", QueryActiveStaff);
    agency.OnAction("CREATE_GRXX_FILE", RegistrationForms);
}

}  // namespace

static bool registered = RegisterInstaller("active-staff", &InstallActiveStaff);

}  // namespace pwmt::agency

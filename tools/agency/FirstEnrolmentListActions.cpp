// The local agency's first-enrolment list: the list and submit queries, the
// deletion and submission of declarations, and the plain and sealed exports
// with their files. Declarations are those of the AC6A store (kind "1");
// the submit query, deletion and submission serve the changes of active
// staff and retirees ("2", "3") as well.
// Test tooling, not part of PWMT.
#include <ostream>
#include <string>

#include "agency/Ac6aStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/DeclarationListActions.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;

constexpr char kFirstEnrolment[] = "1";

// The submit query, deletion and submission take first enrolments and
// changes ("2", "3"); the list query takes first enrolments only.
bool Listed(const std::string& kind, bool submittableOnly) {
    return kind == kFirstEnrolment || (submittableOnly && (kind == "2" || kind == "3"));
}

void InstallFirstEnrolmentList(FakeAgency& agency, const RegionServerOptions&) {
    DeclarationList list;
    list.Store = Ac6aStoreOf(agency);
    list.SerialField = "BAEBA6";
    list.ListTable = "AC1A_LIST";
    list.Row = &ListRow;
    // The dates filter the day of the last upload (增员时间).
    list.Day = [](const PersonDeclaration& d) { return d.TransferDate; };
    list.Listed = &Listed;
    list.NineIsEveryStatus = false;
    list.DeleteNamesId = false;
    list.ExportKind = "SCCBZY";
    list.ExportTitle = "首次参保增员信息表";
    list.ExportHeader = "单位编号\t单位名称\t身份证号码\t姓名\t养老参保日期\t增员时间\r\n";
    list.ExportLine = [](std::ostream& out, const PersonDeclaration& d, const Form& f) {
        out << d.Field("AAB001") << '\t' << f["UNIT_NAME"] << '\t' << d.Field("AAC002") << '\t'
            << d.Field("AAC003") << '\t' << d.Field("BAEAF2") << '\t' << d.TransferDate << "\r\n";
    };
    InstallDeclarationList(agency, list,
                           {"QUERY_AC6A", "QUERY_AC6A_LS", "DELETE_NEW_ADD_EMPLOYEE_INFO",
                            "SUBMIT_AC6A_LS", "CREATE_SCCBZY_FILE", "EXP_SCCBZY_DATA"});
}

}  // namespace

static bool registered = RegisterInstaller("first-enrolment-list", &InstallFirstEnrolmentList);

}  // namespace pwmt::agency

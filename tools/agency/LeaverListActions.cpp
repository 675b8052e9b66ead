// The local agency's leaver list: the list and submit queries, the deletion
// and submission of leavers, and the plain and sealed exports with their
// files. Leavers are those of the AC6D store.
// Test tooling, not part of PWMT.
#include <ostream>
#include <set>
#include <string>

#include "agency/Ac6dStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/DeclarationListActions.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::XmlRecord;

XmlRecord Row(const Ac6dDeclaration& d) {
    XmlRecord row;
    static const std::set<std::string> own = {"BAEBA8", "BAEA88", "AAE037", "BAEA89"};
    for (const auto& [name, value] : d.Fields)
        if (!own.count(name)) row.emplace_back(name, value);
    row.emplace_back("BAEBA8", d.Serial);
    row.emplace_back("BAEA88", d.Status);
    row.emplace_back("AAE037", d.TransferDate);
    row.emplace_back("BAEA89", d.Reason);
    return row;
}

void InstallLeaverList(FakeAgency& agency, const RegionServerOptions&) {
    DeclarationList list;
    list.Store = Ac6dStoreOf(agency);
    list.SerialField = "BAEBA8";
    list.ListTable = "AC6D_LIST";
    list.Row = &Row;
    // The dates filter the leave date.
    list.Day = [](const PersonDeclaration& d) { return d.Field("BAEA26"); };
    // "9": the list's own status of the units that see every row.
    list.NineIsEveryStatus = true;
    list.DeleteNamesId = true;
    list.ExportKind = "JY";
    list.ExportTitle = "减员信息表";
    list.ExportHeader = "单位编号\t单位名称\t身份证号码\t姓名\t减员时间\t减员原因\r\n";
    list.ExportLine = [](std::ostream& out, const PersonDeclaration& d, const Form& f) {
        out << d.Field("AAB001") << '\t' << f["UNIT_NAME"] << '\t' << d.Field("AAC002") << '\t'
            << d.Field("AAC003") << '\t' << d.Field("BAEA26") << '\t' << d.Field("AAE161")
            << "\r\n";
    };
    InstallDeclarationList(agency, list,
                           {"QUERY_AC6D", "QUERY_AC6D_LS", "DELETE_REDUCE_EMPLOYEE_INFO",
                            "SUBMIT_AC6D_LS", "CREATE_JY_FILE", "EXP_JY_DATA"});
}

}  // namespace

static bool registered = RegisterInstaller("leaver-list", &InstallLeaverList);

}  // namespace pwmt::agency

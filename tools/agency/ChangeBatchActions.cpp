// The local agency's batch imports of changes of personal data: the check
// of every row of the "批量修改表" against the unit's roster, the signed
// upload of the active staff's rows into the change store (the retirees'
// go through their single save's action, which takes a batch as well), and
// the template as a real workbook. Test tooling, not part of PWMT.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/ListForms.h"
#include "agency/SharedWindowActions.h"
#include "agency/StaffRoster.h"
#include "foundation/TextUtil.h"
#include "platform/workbook/Workbook.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;

bool SixDigits(const std::string& s) { return s.size() == 6 && Digits(s) == s; }

// Why the member cannot get another change of the kind: one is open
// (unsubmitted or waiting for its decision). Empty when none is.
std::string OpenChange(Ac6aStore& store, const std::string& kind, const std::string& unit,
                       const StaffMember& member) {
    std::string status;
    for (const Ac6aDeclaration& d : store.Select(kind, [&](const Ac6aDeclaration& d) {
             return d.Field("AAB001") == Trim(unit) && d.Field("AAC001") == member.PersonalNo &&
                    (d.Status == "2" || d.Status == "3");
         }))
        if (status.empty() || d.Status == "2") status = d.Status;
    if (status == "2") return kAlreadyChanging;
    if (status == "3") return "该人员已有待审核的修改信息，请勿重复申报！";
    return {};
}

// One verdict per record, in order: the person must be the unit's member of
// the group, the postcode six digits.
Reply Check(Ac6aStore& store, const StaffRoster& roster, const RecordedRequest& req,
            StaffGroup group) {
    const std::string kind = group == StaffGroup::Active ? "2" : "3";
    std::vector<XmlElement> rows;
    for (const auto& r : CheckRecords(req.Body)) {
        auto get = [&](const char* name) {
            auto it = r.find(name);
            return it == r.end() ? std::string() : it->second;
        };
        const std::string unit = get("DWBH");
        const std::string id = get("IDD");
        std::string error, personalNo;
        const auto members = roster.Members(unit, group, id);
        if (members.empty()) {
            const StaffGroup other =
                group == StaffGroup::Active ? StaffGroup::Retired : StaffGroup::Active;
            error = roster.Members(unit, other, id).empty()
                        ? "该人员不是本单位人员！"
                        : (group == StaffGroup::Active ? "该人员不是本单位在职人员！"
                                                       : "该人员不是本单位退休人员！");
        } else if (const std::string open = OpenChange(store, kind, unit, members.front());
                   !open.empty()) {
            error = open;
        } else if (!SixDigits(get("AAE007"))) {
            error = "邮政编码必须为6位数字！";
        }
        if (!members.empty()) personalNo = members.front().PersonalNo;
        rows.push_back({"RESULT_LIST", {{"ERROR", error}, {"AAC001", personalNo}}});
    }
    return pwmt::test::XmlReply(rows);
}

// The change template: the titles in row 1, one person per row from row 2.
std::string ChangeTemplate() {
    // A folder of this call's own: agencies of parallel test processes build
    // the template at the same time.
    std::string folder = (std::filesystem::temp_directory_path() / "pwmt-agency-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return {};
    const auto path = std::filesystem::path(folder) / "plxgb.xlsx";
    WorkbookWriter w(path.string());
    const char* titles[] = {"序号",       "身份证号码", "姓名",     "婚姻状态",
                            "户口所在地", "邮编",       "联系电话", "通讯地址"};
    for (int c = 0; c < 8; ++c) w.SetCell(1, c + 1, titles[c]);
    for (int c : {2, 6, 7}) w.SetColumnTextFormat(c);
    w.SetColumnWidth(2, 20);
    w.SetColumnWidth(8, 30);
    w.Save();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes;
}

void InstallChangeBatch(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6aStore> store = Ac6aStoreOf(agency);
    const StaffRoster roster(store);
    agency.OnAction("CHECK_UPDATE_EMPLYEE_PL", [store, roster](const RecordedRequest& r) {
        return Check(*store, roster, r, StaffGroup::Active);
    });
    agency.OnAction("CHECK_UPDATE_EMPLYEE_TX_PL", [store, roster](const RecordedRequest& r) {
        return Check(*store, roster, r, StaffGroup::Retired);
    });
    agency.OnAction("RECEIVE_MODIFY_EMPLOYEE_INFO", [store](const RecordedRequest& r) {
        return ReceiveDeclarations(store, r, false, {"2"});
    });
}

// After the shared-windows part has laid out its stand-in templates.
void InstallChangeTemplate(FakeAgency&, const RegionServerOptions&) {
    PublishDownload("pl", "plxgb", ChangeTemplate());
}

}  // namespace

static bool registered = RegisterInstaller("change-batch", &InstallChangeBatch);
static bool templateRegistered = RegisterInstaller("zz-change-template", &InstallChangeTemplate);

}  // namespace pwmt::agency

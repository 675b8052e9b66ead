// The local agency's leaver batch import: the check of every person read
// from a workbook against the unit's staff, and the leaver template on the
// download server as a real workbook. Test tooling, not part of PWMT.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agency/Ac6dStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/SharedWindowActions.h"
#include "foundation/TextUtil.h"
#include "platform/workbook/Workbook.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;

constexpr char kNotStaff[] = "该员工不在本单位在职信息里！";
constexpr char kRepeated[] = "导入文件中身份证号码重复！";
constexpr char kPending[] = "该人员已申报减员，请勿重复申报！";

// One RESULT_LIST record per IDD, in order: the staff member's number, name
// and ID (the first employment of an ID with several), ERROR empty when the
// person may leave.
Reply Check(Ac6dStore& store, const StaffRoster& roster, const RecordedRequest& request) {
    std::vector<XmlElement> rows;
    std::set<std::string> seen;
    std::string unit;
    for (const auto& [name, value] : pwmt::test::FormFields(request.Body)) {
        if (name == "DWBH") unit = value;
        if (name != "IDD") continue;
        const std::string id = UpperAscii(Trim(value));
        const std::vector<StaffMember> staff = roster.Members(unit, StaffGroup::Active, id);
        std::string error;
        if (!seen.insert(id).second)
            error = kRepeated;
        else if (staff.empty())
            error = kNotStaff;
        else if (store.Pending(Trim(unit), id))
            error = kPending;
        if (staff.empty() || error == kRepeated) {
            rows.push_back({"RESULT_LIST", {{"AAC001", ""}, {"ERROR", error}, {"AAC002", id}}});
            continue;
        }
        const StaffMember& p = staff.front();
        rows.push_back(
            {"RESULT_LIST",
             {{"AAC001", p.PersonalNo}, {"ERROR", error}, {"AAC003", p.Name}, {"AAC002", p.Idd}}});
    }
    return pwmt::test::XmlReply(rows);
}

// The leaver template: a title, a note, the column titles in row 4 (B the
// ID, C the name, D the reason), the persons from row 5.
std::string LeaverTemplate() {
    // A folder of this call's own: agencies of parallel test processes build
    // the template at the same time.
    std::string folder = (std::filesystem::temp_directory_path() / "pwmt-agency-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return {};
    const auto path = std::filesystem::path(folder) / "jyb.xlsx";
    WorkbookWriter w(path.string());
    w.SetCell(1, 1, "批量减员表");
    w.SetCell(2, 1, "从第5行起每行一人；减员原因填写减员原因代码表中的文字。");
    const char* titles[] = {"序号", "身份证号码", "姓名", "减员原因"};
    for (int c = 0; c < 4; ++c) w.SetCell(4, c + 1, titles[c]);
    w.SetColumnTextFormat(2);
    w.SetColumnWidth(2, 20);
    w.SetColumnWidth(4, 25);
    w.Save();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes;
}

void InstallCheck(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6dStore> store = Ac6dStoreOf(agency);
    agency.OnAction("CHECK_DELETE_EMPLYEE_BY_IDD_NEW",
                    [store, roster = StaffRosterOf(agency)](const RecordedRequest& r) {
                        return Check(*store, roster, r);
                    });
}

// After the shared-windows part has laid out its stand-in templates.
void InstallTemplate(FakeAgency&, const RegionServerOptions&) {
    PublishDownload("pl", "jyb", LeaverTemplate());
}

}  // namespace

static bool registered = RegisterInstaller("leaver-batch", &InstallCheck);
static bool templateRegistered = RegisterInstaller("zz-leaver-batch-template", &InstallTemplate);

}  // namespace pwmt::agency

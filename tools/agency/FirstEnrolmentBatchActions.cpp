// The local agency's first-enrolment batch import: the check of every ID
// read from a workbook, and the first-enrolment template on the download
// server as a real workbook. Test tooling, not part of PWMT.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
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

// The IDs of the body in order.
std::vector<std::string> CheckIds(const std::string& body) {
    std::vector<std::string> ids;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t amp = body.find('&', start);
        const std::string pair =
            body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pwmt::test::FormDecode(pair.substr(0, eq)) == "IDD")
            ids.push_back(UpperAscii(Trim(GbkToUtf8(pwmt::test::FormDecode(pair.substr(eq + 1))))));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return ids;
}

bool WellFormedId(const std::string& id) {
    if (id.size() != 18) return false;
    for (size_t i = 0; i < 17; ++i)
        if (id[i] < '0' || id[i] > '9') return false;
    return (id[17] >= '0' && id[17] <= '9') || id[17] == 'X';
}

// One RESULT_LIST record per ID, in order: ERROR empty when the person can
// be enrolled for the first time (not insured yet nor declared already).
Reply Check(Ac6aStore& store, const RecordedRequest& request) {
    std::vector<XmlElement> rows;
    std::set<std::string> seen;
    for (const std::string& id : CheckIds(request.Body)) {
        std::string error;
        if (!WellFormedId(id))
            error = "身份证号码格式不正确！";
        else if (!seen.insert(id).second)
            error = "导入文件中身份证号码重复！";
        else if (AlreadyInsured(id))
            error = kAlreadyInsured;
        else if (store.Declared("1", id))
            error = "该人员已申报首次参保，请勿重复申报！";
        rows.push_back({"RESULT_LIST", {{"AAC002", id}, {"ERROR", error}}});
    }
    return pwmt::test::XmlReply(rows);
}

// The first-enrolment template: the titles in row 1 (B the ID, W the pension
// date), the persons from row 2.
std::string FirstEnrolmentTemplate() {
    // A folder of this call's own: agencies of parallel test processes build
    // the template at the same time.
    std::string folder = (std::filesystem::temp_directory_path() / "pwmt-agency-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return {};
    const auto path = std::filesystem::path(folder) / "sczyb.xlsx";
    WorkbookWriter w(path.string());
    const char* titles[] = {
        "序号",         "身份证号码",   "姓名",         "性别",         "民族",        "用工形式",
        "参加工作时间", "职工岗位",     "文化程度",     "个人身份",     "婚姻状态",    "户口性质",
        "户口所在地",   "邮编",         "联系电话",     "通讯地址",     "来单位时间",  "缴费方式",
        "农民工标识",   "养老缴费工资", "工伤缴费基数", "生育缴费基数", "养老参保日期"};
    for (int c = 0; c < 23; ++c) w.SetCell(1, c + 1, titles[c]);
    for (int c : {2, 14, 15}) w.SetColumnTextFormat(c);
    w.SetColumnWidth(2, 20);
    w.Save();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes;
}

void InstallCheck(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6aStore> store = Ac6aStoreOf(agency);
    agency.OnAction("CHECK_NEWADD_EMPLYEE_PL",
                    [store](const RecordedRequest& r) { return Check(*store, r); });
}

// After the shared-windows part has laid out its stand-in templates.
void InstallTemplate(FakeAgency&, const RegionServerOptions&) {
    PublishDownload("pl", "sczyb", FirstEnrolmentTemplate());
}

}  // namespace

static bool registered = RegisterInstaller("first-enrolment-batch", &InstallCheck);
static bool templateRegistered =
    RegisterInstaller("zz-first-enrolment-batch-template", &InstallTemplate);

}  // namespace pwmt::agency

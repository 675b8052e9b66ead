// The local agency's batch import of additions: the server check of every
// row read from a workbook, and the additions template on the download
// server as a real workbook. Test tooling, not part of PWMT.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "agency/AdditionStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/ListForms.h"
#include "agency/Persons.h"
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

bool WellFormedId(const std::string& id) {
    if (id.size() != 15 && id.size() != 18) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool last = i + 1 == id.size() && id.size() == 18;
        if (!(c >= '0' && c <= '9') && !(last && (c == 'X' || c == 'x'))) return false;
    }
    return true;
}

// One result per row, in row order: the person as the agency knows them, or
// the reason the row cannot be declared.
Reply Check(FakeAgency& agency, const RecordedRequest& request) {
    std::vector<XmlElement> rows;
    std::set<std::string> seen;
    for (const auto& r : CheckRecords(request.Body)) {
        const std::string unit = r.count("DWBH") ? r.at("DWBH") : "";
        const std::string id = UpperAscii(r.count("IDD") ? r.at("IDD") : "");
        std::string error;
        if (!WellFormedId(id))
            error = "身份证号码格式不正确！";
        else if (!seen.insert(id).second)
            error = "导入文件中身份证号码重复！";
        else if (HasOpenAddition(agency, unit, id))
            error = kAlreadyAdding;
        rows.push_back({"RESULT_LIST",
                        {{"AAC001", error.empty() ? PersonalNumber(unit, id) : ""},
                         {"AAC002", id},
                         {"AAC003", ""},
                         {"BAEAF2", error.empty() ? PensionInsuredSince(unit, id) : ""},
                         {"BAEAP1", error.empty() ? "001" : ""},
                         {"BAEAP3", ""},
                         {"BAEAP5", ""},
                         {"ERROR", error}}});
    }
    return pwmt::test::XmlReply(rows);
}

// The additions template: three title rows, the column titles in row 4.
std::string AdditionsTemplate() {
    // A folder of this call's own: agencies of parallel test processes build
    // the template at the same time.
    std::string folder = (std::filesystem::temp_directory_path() / "pwmt-agency-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return {};
    const auto path = std::filesystem::path(folder) / "zyb.xlsx";
    WorkbookWriter w(path.string());
    w.SetCell(1, 1, "新增参保人员批量导入表");
    w.SetCell(2, 1, "单位编号：");
    const char* titles[] = {"序号", "身份证号码",   "个人编号",    "姓名",
                            "性别", "出生日期",     "增员时间",    "养老参保日期",
                            "备注", "工伤缴费基数", "生育缴费基数"};
    for (int c = 0; c < 11; ++c) w.SetCell(4, c + 1, titles[c]);
    w.SetColumnTextFormat(2);
    w.SetColumnWidth(2, 20);
    w.Save();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes;
}

void InstallBatchImport(FakeAgency& agency, const RegionServerOptions&) {
    agency.OnAction("CHECK_ADD_EMPLYEE_BY_IDD_NEW",
                    [&agency](const RecordedRequest& r) { return Check(agency, r); });
}

// After the shared-windows part has laid out its stand-in templates.
void InstallAdditionsTemplate(FakeAgency&, const RegionServerOptions&) {
    PublishDownload("pl", "zyb", AdditionsTemplate());
}

}  // namespace

static bool registered = pwmt::agency::RegisterInstaller("batch-import", &InstallBatchImport);
static bool templateRegistered =
    pwmt::agency::RegisterInstaller("zz-batch-import-template", &InstallAdditionsTemplate);

}  // namespace pwmt::agency

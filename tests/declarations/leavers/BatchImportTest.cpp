// The leaver batch import on the offscreen platform: workbooks written
// here, the local agency's staff check (or a scripted reply), the scripted
// or the SoftHSM2 key, and the error workbook read back.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>

#include "declarations/common/BatchImportEngine.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/leavers/LeaverBatchOpen.h"
#include "declarations/leavers/Unit_BatchImportReduceEmData.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/QtPrompter.h"
#include "platform/workbook/Workbook.h"
#include "shell/SoftHsmToken.h"
#include "shell/Unit_ErrorMessage.h"
#include "support/BatchSheets.h"
#include "support/RequestBodies.h"
#include "support/WorkbookParts.h"
#include "support/qt/BatchImportFixture.h"

using namespace pwmt;
using namespace pwmt::test;
namespace col = pwmt::leaver_batch_col;

namespace {

// Tests the leaver batch import window. Sheets are written to disk and read through Query, and
// each row goes to kCheck, whose reply fills the grid's personal number, name and verdict.
// Accepted rows are uploaded through kUpload in requests of at most 40, each signed by a scripted
// or a SoftHSM2 key. The LeaverBatch fixture loads three leave-reason texts before each test and
// finds grid rows by ID; scripted replies and expected prompts are registered before the action
// that raises them. Further tests cover the box, readings that stop, upload faults, the error
// workbook, the template, the local agency's own check and the window's opening call.
const char kUpload[] = "RECEIVE_REDUCE_EMPLOYEE_INFO_NEW";
const char kCheck[] = "CHECK_DELETE_EMPLYEE_BY_IDD_NEW";
// The Result text every row gets when the check has no usable reply.
const char kCheckFailedRow[] = "后台服务器数据校验出错,请检查网络是否断开！";
// Rejected rows are painted this red; accepted rows have no colour (an invalid QColor).
const QColor kRed(255, 0, 0);

// The staff of every local-agency unit.
const char kStaff1[] = "11010119900307651X";
const char kStaff2[] = "110101198511204026";
const char kStaff3[] = "11010119780615309X";

// One person of the sheet: columns B, C and D.
struct Person {
    std::string Id, Name, Reason;
};

// The sheet as the template has it: a title, the column titles in row 4,
// persons from row 5.
void WriteSheet(const std::string& path, const std::vector<Person>& persons) {
    std::vector<std::vector<std::string>> rows;
    for (const Person& p : persons) rows.push_back({p.Id, p.Name, p.Reason});
    // Row 4 holds the titles, as in the template the agency serves, and persons start at row 5; a
    // sheet with no persons leaves row 5 blank.
    WriteBatchSheet(path, {"序号", "身份证号码", "姓名", "减员原因"}, rows, 4, "批量减员表");
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// Only the named fields, in order.
Fields Only(const Fields& fields, const std::set<std::string>& names) {
    // Keeps repeats and their order, so the per-row fields of a body can be compared as one
    // sequence.
    Fields out;
    for (const auto& f : fields)
        if (names.count(f.first)) out.push_back(f);
    return out;
}

// A check that knows every ID: its personal number is "P" and the ID.
Reply AcceptEveryone(const RecordedRequest& r) {
    std::vector<XmlElement> rows;
    // One RESULT_LIST per IDD, in request order, so record i answers row i; the personal number is
    // "P" and the trimmed ID, and an empty ERROR accepts the row.
    for (const auto& [name, value] : FormFields(r.Body))
        if (name == "IDD")
            rows.push_back({"RESULT_LIST", {{"AAC001", "P" + Trim(value)}, {"ERROR", ""}}});
    return XmlReply(rows);
}

class LeaverBatch : public BatchImportFixture<TForm_BatchImportReduceEmData> {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        LoadReasons();
    }
    static void LoadReasons() {
        // Only these three reason texts, with codes 1 to 3, are known, so any other text (失踪, 退休,
        // 不知道) is an unknown reason.
        LoadDictionaryTexts({{"AAE161", "1", "调出"},
                             {"AAE161", "2", "死亡"},
                             {"AAE161", "3", "解除劳动关系(含调动)"}},
                            {"BAEAF1", "AAC004", "AAC005", "AAC011", "AAC012", "BAEAF7", "AAC013",
                             "AAC014", "AAC015", "AAC020", "AAC009", "AAC017", "AAC008", "AAB033",
                             "BIAA05", "BAEAI3", "AIC161", "BAEAN0", "AAE116", "AAE143"});
    }
    std::string Sheet(const std::vector<Person>& persons) {
        const std::string path = NextSheetPath();
        WriteSheet(path, persons);
        return path;
    }
    int RowOfId(const std::string& id) const {
        // Row 0 holds the titles; gives -1 when the ID is not in the grid.
        for (int r = 1; r < Grid().RowCount(); ++r)
            if (Cell(col::IdNumber, r) == id) return r;
        return -1;
    }
    QPushButton* ImportButton() const { return Child<QPushButton>(window, "btnInput"); }
    QCheckBox* Box() const { return Child<QCheckBox>(window, "cbGssy"); }
    // Every upload gets an empty success reply.
    void AcceptUploads() { agency.OnAction(kUpload, XmlReply({})); }
};

// The main road: one check record per row (the ID as read, the trimmed
// reason's code), the verdicts fill the rows, an unknown reason is marked,
// rejected rows come first and red; the accepted row goes out as the
// 10-field record after its signature table, and the list is told.
TEST_F(LeaverBatch, ReadsChecksAndUploadsTheLeavers) {
    // Three verdicts in row order: the first also returns a name and an ID, the second a personal
    // number padded with spaces, and the third a padded error text.
    agency.OnAction(
        kCheck,
        XmlReply({
            {"RESULT_LIST",
             {{"AAC001", "1002003000001"}, {"ERROR", ""}, {"AAC003", "张伟"}, {"AAC002", kStaff1}}},
            {"RESULT_LIST", {{"AAC001", " 1002003000002 "}, {"ERROR", ""}}},
            {"RESULT_LIST", {{"AAC001", ""}, {"ERROR", " 该员工已减员！ "}}},
        }));
    AcceptUploads();
    std::vector<DeclarationChange> told;
    QObject listener;
    // Gathers the change notices; listening ends with listener at the end of the test.
    DeclarationChanges::Listen(&listener, [&](const DeclarationChange& c) { told.push_back(c); });

    Open();
    ASSERT_TRUE(Grid().isColumnHidden(col::ReasonId));
    EXPECT_FALSE(Child<QComboBox>(window, "cbbReduce")->isVisible());
    // The first reason is padded, "失踪" is not a known reason, and "死亡" has code 2.
    Query(Sheet({{kStaff1, "张", " 调出 "}, {kStaff2, "李娜", "失踪"}, {kStaff3, "王强", "死亡"}}));

    const auto checks = RequestsOf(kCheck);
    ASSERT_EQ(checks.size(), 1u);
    // Each row sends DWBH, IDD and AAE161 in sheet order; the unknown reason goes as an empty
    // AAE161, not as a skipped row.
    EXPECT_EQ(Only(FormFields(checks[0].Body), {"DWBH", "IDD", "AAE161"}),
              (Fields{{"DWBH", kUnit},
                      {"IDD", kStaff1},
                      {"AAE161", "1"},
                      {"DWBH", kUnit},
                      {"IDD", kStaff2},
                      {"AAE161", ""},
                      {"DWBH", kUnit},
                      {"IDD", kStaff3},
                      {"AAE161", "2"}}));

    ASSERT_EQ(Grid().RowCount(), 4);
    // Rejected first, red; the accepted row last.
    const int accepted = RowOfId(kStaff1);
    // The two rejected rows sort first, so the accepted row is row 3.
    EXPECT_EQ(accepted, 3);
    // The unknown reason rejects this row although the check raised no error, and its padded
    // personal number is still shown trimmed.
    EXPECT_EQ(Cell(col::Result, RowOfId(kStaff2)), kUnknownReasonText);
    EXPECT_EQ(Cell(col::PersonalNo, RowOfId(kStaff2)), "1002003000002");
    // The reply had no AAC003 for this row, so the name stays as read; the accepted row's "张" was
    // replaced by the returned "张伟".
    EXPECT_EQ(Cell(col::Name, RowOfId(kStaff2)), "李娜");
    EXPECT_EQ(Cell(col::Result, RowOfId(kStaff3)), "该员工已减员！");
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(Grid().RowColor(r), kRed) << r;
    EXPECT_FALSE(Grid().RowColor(accepted).isValid());
    EXPECT_EQ(Cell(col::Name, accepted), "张伟");
    EXPECT_EQ(Cell(col::PersonalNo, accepted), "1002003000001");
    EXPECT_EQ(Cell(col::UnitNo, accepted), kUnit);
    // The leave date is the fixture's day, the same one the signed text and SignDate carry.
    EXPECT_EQ(Cell(col::LeaveDate, accepted), "2026-03-05");
    // Shown as read, found trimmed.
    EXPECT_EQ(Cell(col::Reason, accepted), " 调出 ");
    EXPECT_EQ(Cell(col::ReasonId, accepted), "1");
    EXPECT_EQ(Cell(col::Result, accepted), "");

    ASSERT_TRUE(ImportButton()->isEnabled());
    ASSERT_TRUE(Box()->isChecked());
    user.ExpectMessage("批量数据导入成功！");
    ImportButton()->click();
    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    // BAEBA8 and BAEA87 are in the filter but not in the expected names, which shows they are
    // never sent.
    const Fields wire = Only(FormFields(uploads[0].Body),
                             {"XXLX", "textCert", "textOriginData", "textSignData", "SignDate",
                              "AAB001", "AAC001", "AAC002", "AAC003", "BAEA26", "AAE161", "AAB034",
                              "BAEA88", "BAEAQ6", "XGBZ", "BAEBA8", "BAEA87"});
    std::vector<std::string> names;
    for (const auto& f : wire) names.push_back(f.first);
    EXPECT_EQ(names,
              (std::vector<std::string>{"XXLX", "textCert", "textOriginData", "textSignData",
                                        "SignDate", "AAB001", "AAC001", "AAC002", "AAC003",
                                        "BAEA26", "AAE161", "AAB034", "BAEA88", "BAEAQ6", "XGBZ"}));
    // After the five signature fields come the 10 record fields; XGBZ "1" follows the ticked box.
    EXPECT_EQ(Fields(wire.begin() + 5, wire.end()), (Fields{{"AAB001", kUnit},
                                                            {"AAC001", "1002003000001"},
                                                            {"AAC002", kStaff1},
                                                            {"AAC003", "张伟"},
                                                            {"BAEA26", "2026-03-05"},
                                                            {"AAE161", "1"},
                                                            {"AAB034", "857100"},
                                                            {"BAEA88", "2"},
                                                            {"BAEAQ6", "0"},
                                                            {"XGBZ", "1"}}));
    EXPECT_EQ(wire[0].second, "02");
    // Parts joined by "||", each one ending with "||": the signing date, the unit number, then for
    // each record its personal number, ID and box state (是 while the box is ticked).
    EXPECT_EQ(wire[2].second,
              std::string("签名日期：2026年03月05日||单位编号：100200300||个人编号：1002003000001||"
                          "身份证号码：") +
                  kStaff1 + "||工伤生育减员状态：是||");
    EXPECT_EQ(wire[4].second, "2026年03月05日");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Kind, DeclarationKind::Leaver);
    EXPECT_EQ(told[0].Event, DeclarationEvent::Imported);
    EXPECT_EQ(told[0].UnitNo, kUnit);
    // One upload per reading.
    EXPECT_FALSE(ImportButton()->isEnabled());
}

// The box as the window opens: ticked for an insured unit, unless the unit
// neither must nor has chosen to; the clerk's untick is undone when the unit
// must; the state at upload time decides XGBZ and the signed text.
TEST_F(LeaverBatch, TheBox) {
    struct Case {
        bool Injury, Maternity, HaveToSgssy, HaveSelected, Ticked;
    };
    // Worked through: cases 1 and 2 tick because the unit has chosen, cases 3 and 6 because it
    // must, case 4 stays unticked because it has neither insurance despite both flags, and case 5
    // stays unticked because it neither must nor has chosen.
    const Case cases[] = {
        {true, true, false, true, true},   {true, false, false, true, true},
        {false, true, true, false, true},  {false, false, true, true, false},
        {true, true, false, false, false}, {true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Injury << c.Maternity << c.HaveToSgssy << c.HaveSelected);
        Login().HasInjuryInsurance = c.Injury;
        Login().HasMaternityInsurance = c.Maternity;
        Login().HaveToSgssy = c.HaveToSgssy;
        Login().HaveSelected = c.HaveSelected;
        // Each Open builds a new window from the login flags as they stand.
        Open();
        EXPECT_EQ(Box()->isChecked(), c.Ticked);
    }

    Login().HasInjuryInsurance = true;
    Login().HaveToSgssy = true;
    Open();
    ASSERT_TRUE(Box()->isChecked());
    user.ExpectMessage("养老减员，工伤生育也要减员。需要单独减员请到社保窗口申报！");
    // When the unit must, an untick raises the message and the box is ticked again.
    Box()->click();
    EXPECT_TRUE(Box()->isChecked());
    EXPECT_EQ(user.Prompts().back().Text,
              "养老减员，工伤生育也要减员。需要单独减员请到社保窗口申报！");

    // Without the duty the untick stays; the reading does not look at the box.
    Login().HaveToSgssy = false;
    Login().HaveSelected = true;
    agency.OnAction(kCheck, AcceptEveryone);
    AcceptUploads();
    Open();
    // The box is unticked after the reading, so only its state at upload time decides XGBZ and the
    // text.
    Query(Sheet({{IdNo(1), "甲", "调出"}}));
    ASSERT_TRUE(Box()->isChecked());
    Box()->click();
    ASSERT_FALSE(Box()->isChecked());
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    const auto f = uploads[0].Fields();
    EXPECT_EQ(f.at("XGBZ"), "0");
    EXPECT_NE(f.at("textOriginData").find("||工伤生育减员状态：否||"), std::string::npos);
}

// No usable reply: every row is marked and nothing goes out; a row the reply
// has no record of its own for never goes out; surplus records are ignored.
TEST_F(LeaverBatch, AFailedOrShortCheckRejectsTheRows) {
    // An agency failure body, an empty list and an HTTP 500 are all treated as no usable reply.
    const std::pair<const char*, Reply> replies[] = {
        {"failure", Reply{200, XmlFailure("9001", "校验服务不可用")}},
        {"no list", XmlReply({})},
        {"server down", Reply{500, "down"}},
    };
    AcceptUploads();
    const std::string sheet = Sheet({{IdNo(1), "甲", "调出"}, {IdNo(2), "乙", "死亡"}});
    for (const auto& [name, reply] : replies) {
        SCOPED_TRACE(name);
        agency.OnAction(kCheck, reply);
        Open();
        user.ExpectMessage("后台服务器数据校验出错！");
        Query(sheet);
        EXPECT_EQ(user.Prompts().back().Text, "后台服务器数据校验出错！");
        ASSERT_EQ(Grid().RowCount(), 3);
        for (int r = 1; r < 3; ++r) {
            // Every row gets the same failure text and the red colour; none stays open to upload.
            EXPECT_EQ(Cell(col::Result, r), kCheckFailedRow);
            EXPECT_EQ(Grid().RowColor(r), kRed);
        }
        // With no accepted rows, the import asks for a selection and sends nothing.
        user.ExpectMessage("请选择要提交的记录！");
        window->btnImportClick();
        EXPECT_TRUE(RequestsOf(kUpload).empty());
    }

    struct Short {
        const char* Name;
        std::vector<XmlElement> Records;
        std::string Rejected, Accepted;  // IDs
    };
    // Worked through: with one record for two rows, the second row has no record and is rejected.
    // A record whose AAC002 names the other ID rejects the first row, and the second record then
    // fits the second row. With surplus records, the first row is rejected by its ERROR and the
    // third record is ignored.
    const Short shorts[] = {
        {"one record for two rows",
         {{"RESULT_LIST", {{"AAC001", "P1"}, {"ERROR", ""}}}},
         IdNo(2),
         IdNo(1)},
        {"a record naming another person",
         {{"RESULT_LIST", {{"AAC001", "P1"}, {"ERROR", ""}, {"AAC002", IdNo(2)}}},
          {"RESULT_LIST", {{"AAC001", "P2"}, {"ERROR", ""}, {"AAC002", IdNo(2)}}}},
         IdNo(1),
         IdNo(2)},
        {"surplus records",
         {{"RESULT_LIST", {{"AAC001", "P1"}, {"ERROR", "不在本单位！"}}},
          {"RESULT_LIST", {{"AAC001", "P2"}, {"ERROR", ""}}},
          {"RESULT_LIST", {{"AAC001", "P3"}, {"ERROR", ""}}}},
         IdNo(1),
         IdNo(2)},
    };
    for (const Short& s : shorts) {
        SCOPED_TRACE(s.Name);
        agency.OnAction(kCheck, XmlReply(s.Records));
        agency.ClearRequests();
        Open();
        Query(sheet);
        ASSERT_EQ(Grid().RowCount(), 3);
        // Found by ID because rejected rows move to the top.
        EXPECT_NE(Cell(col::Result, RowOfId(s.Rejected)), "");
        EXPECT_EQ(Cell(col::Result, RowOfId(s.Accepted)), "");
        user.ExpectMessage("批量数据导入成功！");
        window->btnImportClick();
        const auto uploads = RequestsOf(kUpload);
        ASSERT_EQ(uploads.size(), 1u);
        // Exactly one person is uploaded in each case.
        EXPECT_EQ(Occurrences(uploads[0].Body, "AAC002="), 1);
        EXPECT_EQ(uploads[0].Fields().at("AAC002"), s.Accepted);
    }
    // Left over from the last case: the sorted-first rejected row shows the reply's own error
    // text.
    EXPECT_EQ(Cell(col::Result, 1), "不在本单位！");
}

// Readings that stop: the grid is emptied and "导入" is off whatever came
// before; a sheet whose row 5 is blank ends without a message or a check.
TEST_F(LeaverBatch, ReadingsThatStopLeaveNothingToUpload) {
    agency.OnAction(kCheck, AcceptEveryone);
    home.Write("broken.xlsx", "not a workbook");
    const std::string good = Sheet({{IdNo(1), "甲", "调出"}});
    struct Case {
        const char* Name;
        std::string Path;
        std::string Message;
    };
    const std::string missing = home.File("nowhere.xlsx").string();
    const Case cases[] = {
        {"no path", "", "请先选择导入文件的路径！"},
        {"missing file", missing, "导入文件不存在，请重新选择！\n" + missing},
        {"not a workbook", home.File("broken.xlsx").string(), kCannotOpenWorkbookText},
        {"row 5 blank", Sheet({}), ""},
        {"row 5 without an ID", Sheet({{" ", "甲", "调出"}, {IdNo(2), "乙", "调出"}}), ""},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from a good reading, to show that a stop clears the earlier grid and
        // turns 导入 off.
        Query(good);
        ASSERT_TRUE(ImportButton()->isEnabled());
        ASSERT_EQ(Cell(col::IdNumber, 1), IdNo(1));
        agency.ClearRequests();
        const size_t prompts = user.Prompts().size();
        // Only cases with a message register one; the others must raise no prompt at all.
        if (!c.Message.empty()) user.ExpectMessage(c.Message);
        Query(c.Path);
        if (c.Message.empty()) {
            // Row 5 blank, or holding only a space as its ID, ends the reading in silence even
            // when row 6 has a person.
            EXPECT_EQ(user.Prompts().size(), prompts);
        } else {
            ASSERT_EQ(user.Prompts().size(), prompts + 1);
            EXPECT_EQ(user.Prompts().back().Text, c.Message);
        }
        EXPECT_FALSE(ImportButton()->isEnabled());
        EXPECT_EQ(Cell(col::IdNumber, 1), "");
        // No check is sent for any reading that stops.
        EXPECT_TRUE(agency.Requests().empty());
    }
}

// 85 accepted rows among 100, signed with a SoftHSM2 key, go out as 40, 40
// and 5, each request with its own signature table first, each signature
// good for its text; the 15 rejected rows stay.
TEST_F(LeaverBatch, EightyFiveOfAHundredGoOutAsFortyFortyAndFive) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    agency.OnAction(kCheck, AcceptEveryone);
    struct Seen {
        std::string Body;
        bool SignatureFirst, Verified;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    const std::string cert = token.CertBase64();
    // Verifies the signature over textOriginData with the token's certificate and records whether
    // XXLX comes before AAB001; a bad signature is answered with a failure, so the import would
    // not report success.
    agency.OnAction(kUpload, [&](const RecordedRequest& r) {
        const auto fields = r.Fields();
        const bool verified =
            fields.count("textOriginData") && fields.count("textSignData") &&
            VerifyGbkSignature(cert, fields.at("textOriginData"), fields.at("textSignData"));
        const Fields ordered = FormFields(r.Body);
        size_t xxlx = ordered.size(), aab001 = ordered.size();
        // Scanning backwards leaves the index of the first occurrence of each name.
        for (size_t i = ordered.size(); i-- > 0;) {
            if (ordered[i].first == "XXLX") xxlx = i;
            if (ordered[i].first == "AAB001") aab001 = i;
        }
        std::lock_guard lock(mutex);
        seen.push_back({r.Body, xxlx < aab001, verified});
        return verified ? XmlReply({}) : Reply{200, XmlFailure("8001", "签名验证失败")};
    });
    std::vector<Person> persons;
    for (int i = 1; i <= 100; ++i)
        persons.push_back({IdNo(i), "员工" + std::to_string(i), i % 7 == 0 ? "退休" : "调出"});
    persons[0].Reason = "";  // the 15th
    Open();
    Query(Sheet(persons));
    ASSERT_EQ(Grid().RowCount(), 101);
    for (int r = 1; r <= 100; ++r)
        EXPECT_EQ(Cell(col::Result, r).empty(), r > 15) << r << Cell(col::Result, r);
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();

    ASSERT_EQ(seen.size(), 3u);
    // 85 = 40 + 40 + 5.
    const int sizes[] = {40, 40, 5};
    // The accepted rows are used up in grid order from row 16, so each request's expected text is
    // rebuilt from the rows it should carry.
    int row = 16;
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].Verified);
        EXPECT_TRUE(seen[i].SignatureFirst);
        EXPECT_EQ(Occurrences(seen[i].Body, "XXLX="), 1);
        EXPECT_EQ(Occurrences(seen[i].Body, "AAC002="), sizes[i]);
        std::string text = "签名日期：2026年03月05日||单位编号：100200300||";
        for (int n = 0; n < sizes[i]; ++n, ++row)
            text += "个人编号：" + Cell(col::PersonalNo, row) + "||身份证号码：" +
                    Cell(col::IdNumber, row) + "||工伤生育减员状态：是||";
        const Fields ordered = FormFields(seen[i].Body);
        const auto origin = std::find_if(ordered.begin(), ordered.end(),
                                         [](const auto& f) { return f.first == "textOriginData"; });
        ASSERT_NE(origin, ordered.end());
        EXPECT_EQ(origin->second, text);
    }
    for (int r = 1; r <= 15; ++r) EXPECT_NE(Cell(col::Result, r), "");
    EXPECT_FALSE(ImportButton()->isEnabled());
}

// A key that fails stops the import and is closed; a refused second request
// keeps the first on the server and raises; nothing goes out twice.
TEST_F(LeaverBatch, UploadFaultsStopTheImport) {
    agency.OnAction(kCheck, AcceptEveryone);
    AcceptUploads();
    std::vector<Person> persons;
    // 45 accepted rows make one request of 40 and one of 5.
    for (int i = 1; i <= 45; ++i) persons.push_back({IdNo(i), "员工", "死亡"});
    const std::string sheet = Sheet(persons);
    struct Case {
        const char* Name;
        std::function<void(ScriptedSigningControl&)> Key;
        const char* Message;
        bool ImportStaysOn;
        size_t Sent;
    };
    // A failed open or certificate read sends nothing and leaves 导入 on; a failed signature also
    // sends nothing but turns 导入 off. The key is closed in every case.
    const Case cases[] = {
        {"open", [](ScriptedSigningControl& k) { k.OpenResult = false; }, "打开证书失败！", true,
         0},
        {"read", [](ScriptedSigningControl& k) { k.ReadCertResult = false; }, "读取证书失败！",
         true, 0},
        {"sign", [](ScriptedSigningControl& k) { k.SignResult = false; }, "对数字签名失败！", false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Shapes the scripted key that the next window uses; keys.back() is that key.
        scriptKey = c.Key;
        agency.ClearRequests();
        Open();
        Query(sheet);
        user.ExpectMessage(c.Message);
        window->btnImportClick();
        EXPECT_EQ(user.Prompts().back().Text, c.Message);
        EXPECT_EQ(RequestsOf(kUpload).size(), c.Sent);
        EXPECT_EQ(ImportButton()->isEnabled(), c.ImportStaysOn);
        ASSERT_FALSE(keys.back()->Calls.empty());
        EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
    }

    scriptKey = {};
    int sent = 0;
    agency.OnAction(kUpload, [&sent](const RecordedRequest&) {
        // The first request is stored, the second is refused.
        return ++sent == 1 ? XmlReply({}) : Reply{200, XmlFailure("9002", "保存失败")};
    });
    agency.ClearRequests();
    Open();
    Query(sheet);
    // The 40 stored are told, not a bare failure.
    user.ExpectMessage("已导入40条，其余5条没有导入。\n原因：保存失败");
    window->btnImportClick();
    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(Occurrences(uploads[0].Body, "AAC002="), 40);
    EXPECT_EQ(Occurrences(uploads[1].Body, "AAC002="), 5);
    // The key is closed after the refused request too.
    EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
    EXPECT_FALSE(ImportButton()->isEnabled());
}

// A list that fails to refresh does not turn the import into a failure.
TEST_F(LeaverBatch, AFailedListRefreshIsIgnored) {
    agency.OnAction(kCheck, AcceptEveryone);
    AcceptUploads();
    QObject listener;
    // A listener that throws on the notice; the import must still report success.
    DeclarationChanges::Listen(
        &listener, [](const DeclarationChange&) { throw std::runtime_error("list gone"); });
    Open();
    Query(Sheet({{IdNo(1), "甲", "调出"}}));
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    EXPECT_EQ(user.Prompts().back().Text, "批量数据导入成功！");
    EXPECT_EQ(RequestsOf(kUpload).size(), 1u);
}

// The error workbook: the 7 titles and the rejected rows only, numbers kept
// as text; a failed write is told.
TEST_F(LeaverBatch, TheErrorWorkbookHoldsTheRejectedRows) {
    Open();
    user.ExpectMessage("没有当前页的数据！");
    // With nothing read, there is nothing to export.
    window->btnErrorExportClick();

    // Personal numbers with leading zeros, to show they are written as text.
    agency.OnAction(kCheck, XmlReply({{"RESULT_LIST", {{"AAC001", "0012"}, {"ERROR", ""}}},
                                      {"RESULT_LIST", {{"AAC001", "0034"}, {"ERROR", ""}}}}));
    // The second row has an unknown reason and an ID with a leading zero; the first row is
    // accepted and not exported.
    Query(Sheet({{IdNo(1), "甲", "调出"}, {"012345678901234567", "乙", " 不知道 "}}));
    const std::string file = home.File("错误.xlsx").string();
    user.ExpectSave(file);
    window->btnErrorExportClick();
    // The last prompt is the save dialog, whose text is the suggested file name.
    EXPECT_EQ(user.Prompts().back().Text, "减员错误信息表.xlsx");
    WorkbookReader book(file);
    const char* titles[] = {"单位编号", "身份证号码", "个人编号", "姓名",
                            "减员时间", "减员原因",   "检测结果"};
    EXPECT_EQ(book.ColumnCount(), 7);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(book.Cell(1, c + 1), titles[c]);
    // The title row and the one rejected row.
    ASSERT_EQ(book.RowCount(), 2);
    // The reason is kept padded, as read, and the leading zeros survive.
    const std::string row[] = {kUnit,      "012345678901234567", "0034", "乙", "2026-03-05",
                               " 不知道 ", kUnknownReasonText};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(book.Cell(2, c + 1), row[c]) << c;
    // Widths 13, 20, 11 and 10, 25, 40 (columns 5 to 7); the titles centred, blue, the numbers
    // text.
    const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
    // Column 4 is not checked; each width is matched up to its decimal point so that fractional
    // widths still match.
    for (const auto& [column, width] :
         std::vector<std::pair<int, int>>{{1, 13}, {2, 20}, {3, 11}, {5, 10}, {6, 25}, {7, 40}}) {
        const std::string c = std::to_string(column);
        EXPECT_NE(sheet.find("<col min=\"" + c + "\" max=\"" + c + "\" width=\"" +
                             std::to_string(width) + "."),
                  std::string::npos)
            << column << sheet;
    }
    const std::string styles = Part(file, "xl/styles.xml");
    EXPECT_NE(styles.find("horizontal=\"center\""), std::string::npos);
    // Blue as an ARGB colour in the styles.
    EXPECT_NE(styles.find("FF0000FF"), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"@\""), std::string::npos);

    // A folder that does not exist makes the write fail.
    user.ExpectSave(home.File("no/such/folder/x.xlsx").string());
    user.ExpectMessage("错误信息导出失败！");
    window->btnErrorExportClick();
}

// The template link, the template the local agency serves for it, filled
// and read back, and the agency's check against the unit's staff.
TEST_F(LeaverBatch, TheTemplateAndTheAgencyCheck) {
    Open();
    std::string notice;
    // Catches the notice dialog, keeps its text and accepts it so the click returns.
    onNextModal([&](QWidget* w) {
        notice = qobject_cast<TForm_ErrorMessage*>(w)->NoticeText;
        static_cast<QDialog*>(w)->accept();
    });
    window->lblDownloadClick();
    EXPECT_NE(notice.find("yl_downfile.jsp?t=pl&&n=jyb\" >批量减员表下载</a>"), std::string::npos)
        << notice;

    // Fetches the template from the local agency's own server over HTTP.
    httplib::Client client("127.0.0.1", agency.Port());
    auto got = client.Get("/sbsb/yl_downfile.jsp?t=pl&&n=jyb");
    ASSERT_TRUE(got);
    ASSERT_EQ(got->status, 200);
    const auto path = home.File("jyb.xlsx");
    std::ofstream(path, std::ios::binary) << got->body;
    WorkbookReader book(path.string());
    EXPECT_EQ(book.Cell(4, 2), "身份证号码");
    EXPECT_EQ(book.Cell(4, 4), "减员原因");
    // The template has its titles in row 4 and an empty row 5.
    EXPECT_EQ(book.Cell(5, 2), "");

    WorkbookWriter filled(home.File("filled.xlsx").string());
    // Copies the template's first four rows, titles included; the persons follow from row 5.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) filled.SetCell(r, c, book.Cell(r, c));
    // The first ID differs from kStaff3 only in the case of its last letter; kStaff1 is entered
    // twice.
    const std::vector<Person> persons = {{"11010119780615309x", "王", "解除劳动关系(含调动)"},
                                         {IdNo(9), "外人", "调出"},
                                         {kStaff1, "张", "死亡"},
                                         {kStaff1, "张", "死亡"}};
    for (size_t i = 0; i < persons.size(); ++i) {
        filled.SetCell(static_cast<int>(i) + 5, 2, persons[i].Id);
        filled.SetCell(static_cast<int>(i) + 5, 3, persons[i].Name);
        filled.SetCell(static_cast<int>(i) + 5, 4, persons[i].Reason);
    }
    filled.Save();
    Query(home.File("filled.xlsx").string());
    ASSERT_EQ(Grid().RowCount(), 5);
    std::multiset<std::string> results;
    for (int r = 1; r < 5; ++r) results.insert(Cell(col::Result, r));
    // Compared as a multiset because rejected rows are reordered: two accepted, the outsider not
    // among the unit's staff, and one duplicate ID.
    EXPECT_EQ(results, (std::multiset<std::string>{"", "", "该员工不在本单位在职信息里！",
                                                   "导入文件中身份证号码重复！"}));
    // The lower-case row is found under kStaff3, so the grid shows the ID as the agency holds it,
    // along with the agency's name and personal number.
    const int wang = RowOfId(kStaff3);
    ASSERT_GT(wang, 0);
    EXPECT_EQ(Cell(col::Name, wang), "王强");
    EXPECT_EQ(Cell(col::PersonalNo, wang), std::string(kUnit) + "0003");
    // "解除劳动关系(含调动)" is reason code 3.
    EXPECT_EQ(Cell(col::ReasonId, wang), "3");
}

// The whole road at the local agency: its check takes the unit's staff
// (the first employment of an ID with two), its upload checks the SoftHSM2
// signature and the staff, and a second reading finds them declared.
TEST_F(LeaverBatch, TheLocalAgencyTakesTheStaffOnce) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    // An ID with two employments; its personal number comes from the first one (the unit number
    // and "0004").
    const char kTwice[] = "110101197202283010";
    const std::string sheet = Sheet({{kStaff1, "张伟", "调出"},
                                     {kStaff2, "李娜", "死亡"},
                                     {kTwice, "赵军", "解除劳动关系(含调动)"},
                                     {IdNo(5), "外人", "调出"}});
    Open();
    Query(sheet);
    ASSERT_EQ(Grid().RowCount(), 5);
    // The outsider is rejected and sorted to row 1.
    EXPECT_EQ(Cell(col::Result, 1), "该员工不在本单位在职信息里！");
    EXPECT_EQ(Cell(col::PersonalNo, RowOfId(kTwice)), std::string(kUnit) + "0004");
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    EXPECT_EQ(user.Prompts().back().Text, "批量数据导入成功！");
    ASSERT_EQ(RequestsOf(kUpload).size(), 1u);
    // The three staff rows go out in one request.
    EXPECT_EQ(Occurrences(RequestsOf(kUpload)[0].Body, "AAC002="), 3);

    // The same sheet read again: the agency now has all three declared and rejects them.
    Query(sheet);
    for (const char* id : {kStaff1, kStaff2, kTwice})
        EXPECT_EQ(Cell(col::Result, RowOfId(id)), "该人员已申报减员，请勿重复申报！") << id;
}

// With the local agency's own dictionary a filled template gets its reason
// codes, so the road can be tried with scripts/run.
TEST_F(LeaverBatch, TheLocalAgencysReasonTexts) {
    // Loads the local agency's own dictionary in place of the fixture's three reason texts.
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());
    AcceptUploads();
    Open();
    Query(Sheet({{kStaff2, "李娜", "解除劳动关系(含调动)"}, {kStaff1, "张伟", "退休"}}));
    ASSERT_EQ(Grid().RowCount(), 3);
    // 退休 is unknown in that dictionary as well.
    EXPECT_EQ(Cell(col::Result, RowOfId(kStaff1)), kUnknownReasonText);
    const int row = RowOfId(kStaff2);
    EXPECT_EQ(Cell(col::Result, row), "");
    EXPECT_EQ(Cell(col::ReasonId, row), "3");
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    ASSERT_EQ(RequestsOf(kUpload).size(), 1u);
    EXPECT_EQ(RequestsOf(kUpload)[0].Fields().at("AAE161"), "3");
}

// The opening call from the list: modal over the main window, its open
// dialog, freed when closed.
TEST_F(LeaverBatch, TheOpeningCallShowsTheWindowModally) {
    bool shown = false;
    // Runs inside the window's modal loop: checks its title and parent, picks a file through the
    // scripted open dialog, then quits.
    onNextModal([&](QWidget* w) {
        auto* batch = qobject_cast<TForm_BatchImportReduceEmData*>(w);
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->windowTitle().toStdString(), "减少参保人员批量导入");
        EXPECT_EQ(batch->parentWidget(), main);
        const std::string file = home.File("chosen.xls").string();
        user.ExpectOpen(file);
        Child<QPushButton>(batch, "btnOpen")->click();
        EXPECT_EQ(user.Prompts().back().Caption, "请选择减员文件");
        EXPECT_EQ(Child<QLineEdit>(batch, "EdtOpenFilePath")->text().toStdString(), file);
        Child<QPushButton>(batch, "btnQuit")->click();
        shown = true;
    });
    OpenLeaverBatchImport();
    EXPECT_TRUE(shown);
    // Once the modal call returns, the window is freed and its global pointer is null.
    EXPECT_TRUE(Form_BatchImportReduceEmData.isNull());
}

// The opening call reached again while the window runs with a box over it
// (a screen reader presses 批量减员 behind it): the window stays, neither
// freed nor set up again, and the box keeps its loop.
TEST_F(LeaverBatch, ReachedAgainWhileItRunsTheWindowStays) {
    // Turns null once the window is deleted.
    QPointer<TForm_BatchImportReduceEmData> batch;
    bool boxSeen = false;
    onNextModal([&](QWidget* w) {
        batch = qobject_cast<TForm_BatchImportReduceEmData*>(w);
        ASSERT_NE(batch, nullptr);
        // The window is made active so the message box is raised over it.
        batch->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == batch; }));
        // Runs inside the box's own loop: the opening call is made again, events spin for a while,
        // and then the window must be the same one and the box still showing.
        onNextModal([&](QWidget* b) {
            auto* box = qobject_cast<QMessageBox*>(b);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), batch);
            OpenLeaverBatchImport();
            // The condition never holds; this only spins events for the given time.
            waitUntil([] { return false; }, 20);
            EXPECT_EQ(Form_BatchImportReduceEmData, batch);
            boxSeen = batch && box->isVisible();
            box->button(QMessageBox::Ok)->click();
        });
        QtPrompter().Message(PromptIcon::Information, "提示", "文件读取中");
        // Skipped if the window was freed while the box was up.
        if (batch) Child<QPushButton>(batch, "btnQuit")->click();
    });
    OpenLeaverBatchImport();
    EXPECT_TRUE(boxSeen);
    // Flushes the deferred delete from the quit, so both pointers can be checked null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form_BatchImportReduceEmData.isNull());
    EXPECT_TRUE(batch.isNull());
}

}  // namespace

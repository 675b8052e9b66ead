// The first-enrolment batch import on the offscreen platform: workbooks
// written here, the local agency's ID check (or a scripted reply), the
// scripted or the SoftHSM2 key, and the error workbook read back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "business/LostDigits.h"
#include "declarations/common/BatchImportEngine.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/common/InsuranceRules.h"
#include "declarations/common/PersonDeclarationRecord.h"
#include "declarations/first_enrolments/FirstEnrolmentBatchOpen.h"
#include "declarations/first_enrolments/Unit_BatchImportNewAddEmData.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/workbook/Workbook.h"
#include "shell/SoftHsmToken.h"
#include "shell/Unit_ErrorMessage.h"
#include "support/BatchSheets.h"
#include "support/RequestBodies.h"
#include "support/WorkbookParts.h"
#include "support/qt/BatchImportFixture.h"

using namespace pwmt;
using namespace pwmt::test;
namespace col = pwmt::first_batch_col;

namespace {

// Action name the window uses to upload declarations. Tests count its requests with RequestsOf and
// script its reply through AcceptUploads or agency.OnAction.
const char kUpload[] = "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW";
// Action name of the single batched ID check that runs before the window's own row checks. Several
// tests replace its reply to control the server's verdict.
const char kCheck[] = "CHECK_NEWADD_EMPLYEE_PL";
// Colour expected on every rejected row. An accepted row has an invalid, unset colour instead, so
// tests compare isValid() against whether the result text is empty.
const QColor kRed(255, 0, 0);

// One person of the sheet: columns B to W.
struct Person {
    // The 22 cells for sheet columns B to W, in order. These defaults pass every check in regions
    // "5" and "7", as the first two cases of TheRowChecks show. The last cell, the pension date,
    // is blank, and the main test shows it is then filled from the server date.
    std::array<std::string, 22> Cells = {"110101199003070011",
                                         "张三",
                                         "男",
                                         "汉族",
                                         "城镇合同制职工",
                                         "2010-07-01",
                                         "工人",
                                         "大学本科",
                                         "工人",
                                         "未婚",
                                         "城镇（非农业户口）",
                                         "棠陵市东城区",
                                         "100010",
                                         "13800000000",
                                         "棠陵市东城区幸福路1号",
                                         "2026-03-01",
                                         "税务征收",
                                         "非农民工",
                                         "3000",
                                         "3000",
                                         "3000",
                                         ""};
    // Sheet column letter "B".."W".
    std::string& operator[](char column) { return Cells[column - 'B']; }
};

// Builds a default person that differs only in its ID. Tests then change just the cells under
// test, so each expected result names only those cells.
Person PersonWith(const std::string& id) {
    Person p;
    p['B'] = id;
    return p;
}

// The sheet as the template has it: titles in row 1, persons from row 2.
void WriteSheet(const std::string& path, const std::vector<Person>& persons,
                bool pensionTitle = true) {
    // Twenty-three titles, 序号 first and 养老参保日期 last. Each row passed to WriteBatchSheet holds only
    // the 22 cells of a Person.
    std::vector<std::string> titles = {
        "序号",         "身份证号码",   "姓名",         "性别",         "民族",        "用工形式",
        "参加工作时间", "职工岗位",     "文化程度",     "个人身份",     "婚姻状态",    "户口性质",
        "户口所在地",   "邮编",         "联系电话",     "通讯地址",     "来单位时间",  "缴费方式",
        "农民工标识",   "养老缴费工资", "工伤缴费基数", "生育缴费基数", "养老参保日期"};
    // Drops 养老参保日期. ReadingsThatStopSendNothing shows that region "0" stops on such a sheet with
    // the template notice, while region "5" reads it and sends one check.
    if (!pensionTitle) titles.pop_back();
    std::vector<std::vector<std::string>> rows;
    // Each row copies a person's 22 cells in column order.
    for (const Person& p : persons) rows.emplace_back(p.Cells.begin(), p.Cells.end());
    WriteBatchSheet(path, titles, rows);
}

// Fixture for the batch window. Open, Query, Grid, Cell, window, keys and scriptKey come from
// BatchImportFixture, and the tests below use them as given.
class FirstEnrolmentBatch : public BatchImportFixture<TForm_BatchImportNewAddEmData> {
protected:
    void SetUp() override {
        // The dictionary texts are loaded before any window is opened, so a sheet's texts have
        // codes to map to. Region "5" is the default that tests switch away from with
        // Login().RegionCode.
        LoggedInWindowTest::SetUp();
        LoadCodes();
        Login().RegionCode = "5";
    }
    // The dictionary texts a filled sheet uses.
    static void LoadCodes() {
        // The first list holds kind, code and text triples, and they are the texts the default and
        // farmer persons use. For example, 汉族 goes out as AAC005 "01" and 大学本科 as AAC011 "21" in
        // the main test. The second list names further kinds and gives them no text.
        LoadDictionaryTexts({{"BAEAF1", "1", "参保缴费"},
                             {"AAC004", "1", "男"},
                             {"AAC004", "2", "女"},
                             {"AAC005", "01", "汉族"},
                             {"AAC013", "11", "城镇合同制职工"},
                             {"BAEAF7", "001", "工人"},
                             {"BAEAF7", "004", "农民工"},
                             {"AAC011", "21", "大学本科"},
                             {"AAC012", "001", "工人"},
                             {"AAC012", "002", "农民"},
                             {"AAC017", "10", "未婚"},
                             {"AAC009", "001", "城镇（非农业户口）"},
                             {"AAC009", "002", "农村（农业户口）"},
                             {"AAB033", "003", "税务征收"}},
                            {"AAC014", "AAC015", "AAC020", "AAC008", "BIAA05", "BAEAI3", "AAE161",
                             "AIC161", "BAEAN0", "AAE116", "AAE143"});
    }
    // Each call writes to a new path from NextSheetPath, so a test can keep several sheets, such
    // as good and noTitle, readable at once.
    std::string Sheet(const std::vector<Person>& persons, bool pensionTitle = true) {
        const std::string path = NextSheetPath();
        WriteSheet(path, persons, pensionTitle);
        return path;
    }
    // The grid row whose 养老缴费工资 (not checked) is the tag; -1 when none.
    int RowOfTag(const std::string& tag) const {
        // Starts at row 1 because row 0 holds the titles. The tag sits in 养老缴费工资 because the
        // window never checks that cell, so the tag cannot change a verdict. The rows are also
        // reordered, with rejected ones first, so a sheet index cannot locate a row.
        for (int r = 1; r < Grid().RowCount(); ++r)
            if (Cell(col::PensionWage, r) == tag) return r;
        return -1;
    }
    // The import button's enabled state shows whether a reading is pending an upload.
    QPushButton* ImportButton() const { return Child<QPushButton>(window, "btnImport"); }
    // An empty XML list is the reply the tests treat as an accepted upload; the window then
    // reports 批量数据导入成功！.
    void AcceptUploads() { agency.OnAction(kUpload, XmlReply({})); }
};

// The main road: one request checks every upper-cased ID; the sex comes from
// the ID, a blank pension date is the server date, the texts get their
// codes; the accepted row goes out as the 72-field declaration, signed as a
// first enrolment, and the lists are told.
TEST_F(FirstEnrolmentBatch, ReadsChecksAndUploadsTheDeclaration) {
    // Uploads must be accepted before the import click, or the single-upload expectations below
    // would meet a failure reply.
    AcceptUploads();
    Person accepted = PersonWith("11010119900307002x");
    accepted['D'] = "";  // from the ID: 女
    // A date without zero padding. The grid shows it padded as 2010-07-01.
    accepted['G'] = "2010-7-1";
    // This person is rejected only for the empty name. Its grid row still gets farmer code "001"
    // from the 农民工 flag, against "000" for the accepted person.
    Person farmer = PersonWith(IdNo(3));
    farmer['S'] = "农民工";
    farmer['C'] = "";  // rejected
    std::vector<DeclarationChange> told;
    QObject listener;
    // The listener object lives until the test ends, so change notices raised during the import
    // reach told.
    DeclarationChanges::Listen(&listener, [&](const DeclarationChange& c) { told.push_back(c); });

    Open();
    // Both boxes start checked, which is why the signed text below says 是 and BAEAP3 and BAEAP5
    // are "001".
    ASSERT_TRUE(Child<QCheckBox>(window, "cbGs")->isChecked());
    ASSERT_TRUE(Child<QCheckBox>(window, "cbSy")->isChecked());
    // The import button stays off until a reading leaves accepted rows.
    EXPECT_FALSE(ImportButton()->isEnabled());
    Query(Sheet({accepted, farmer}));

    // One request covers the whole sheet. For each row in sheet order it carries the unit as DWBH
    // and the upper-cased ID as IDD.
    const auto checks = RequestsOf(kCheck);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NE(
        checks[0].Body.find("DWBH=100200300&IDD=11010119900307002X&DWBH=100200300&IDD=" + IdNo(3)),
        std::string::npos)
        << checks[0].Body;
    // Three rows: the title row plus the two persons.
    ASSERT_EQ(Grid().RowCount(), 3);
    // The rejected farmer comes first, although it is second in the sheet.
    EXPECT_EQ(Cell(col::Result, 1), "姓名不能为空！");
    EXPECT_EQ(Grid().RowColor(1), kRed);
    EXPECT_EQ(Cell(col::FarmerWorkerId, 1), "001");
    // The accepted person sits in grid row 2, yet its Index cell keeps "1", its position in the
    // sheet.
    const int row = 2;
    EXPECT_EQ(Cell(col::Result, row), "");
    EXPECT_FALSE(Grid().RowColor(row).isValid());
    EXPECT_EQ(Cell(col::IdNumber, row), "11010119900307002X");
    EXPECT_EQ(Cell(col::Index, row), "1");
    EXPECT_EQ(Cell(col::Sex, row), "女");
    EXPECT_EQ(Cell(col::SexId, row), "2");
    EXPECT_EQ(Cell(col::WorkStart, row), "2010-07-01");
    // The blank pension date is replaced by the server date, which is also the signature date in
    // the signed text.
    EXPECT_EQ(Cell(col::PensionDate, row), "2026-03-05");
    EXPECT_EQ(Cell(col::FarmerWorkerId, row), "000");
    // Helper columns from PensionFlagId through FarmerWorkerId are hidden. Only the result column
    // among the checked ones is asserted visible.
    for (int c = col::PensionFlagId; c <= col::FarmerWorkerId; ++c)
        EXPECT_TRUE(Grid().IsHiddenColumn(c)) << c;
    EXPECT_FALSE(Grid().IsHiddenColumn(col::Result));
    EXPECT_TRUE(ImportButton()->isEnabled());

    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    // A successful import turns the button off until the next reading.
    EXPECT_FALSE(ImportButton()->isEnabled());
    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    const auto fields = FormFields(uploads[0].Body);
    // The signature table first, then the one declaration in its field order.
    ASSERT_EQ(fields.size(), 1u + 5u + 72u);
    EXPECT_EQ(fields[0].first, "action");
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"XXLX", "03"}));
    // The signed text: signature date, unit, an empty personal number, the upper-cased ID, and 是
    // because both boxes were checked.
    EXPECT_EQ(fields[3].second,
              "签名日期：2026年03月05日||单位编号：100200300||个人编号：||"
              "身份证号码：11010119900307002X||"
              "工伤生育首次增员状态：是||");
    // The upload must follow the first-enrolment field order from PersonDeclarationRecord. The
    // loop checks each name against it and collects the values for the map comparison below.
    const auto& order = PersonDeclarationRecord::Fields(PersonDeclarationKind::FirstEnrolment);
    std::map<std::string, std::string> record;
    for (size_t i = 0; i < 72; ++i) {
        EXPECT_EQ(fields[6 + i].first, order[i]);
        record[fields[6 + i].first] = fields[6 + i].second;
    }
    const std::map<std::string, std::string> expected = {{"BAEA86", "1"},
                                                         {"BAEA88", "2"},
                                                         {"AAB001", "100200300"},
                                                         {"AAC002", "11010119900307002X"},
                                                         {"AAC003", "张三"},
                                                         {"AAC004", "2"},
                                                         {"AAC012", "001"},
                                                         {"AAC005", "01"},
                                                         {"AAC011", "21"},
                                                         {"AAC017", "10"},
                                                         {"BAEA97", "0"},
                                                         {"BAEAF7", "001"},
                                                         {"AAC013", "11"},
                                                         {"AAC014", "999"},
                                                         {"AAC015", "999"},
                                                         {"AAC020", "999"},
                                                         {"AAC009", "001"},
                                                         {"AAC010", "棠陵市东城区"},
                                                         {"AAE007", "100010"},
                                                         {"AAE005", "13800000000"},
                                                         {"AAE006", "棠陵市东城区幸福路1号"},
                                                         {"BAEA74", ""},
                                                         {"AAC006", "1990-03-07"},
                                                         {"AAC007", "2010-07-01"},
                                                         {"BAEA78", "2026-03-01"},
                                                         {"AAB034", "857100"},
                                                         {"BAEAF2", "2026-03-05"},
                                                         {"BICA01", "3000"},
                                                         {"BIAA05", "857100"},
                                                         {"BAEAF1", "001"},
                                                         {"BAEAP1", ""},
                                                         {"BAEAP3", "001"},
                                                         {"BAEAP5", "001"},
                                                         {"BAEAP7", ""},
                                                         {"AAC008", "001"},
                                                         {"AAB033", "003"},
                                                         {"BAEAE2", "0"},
                                                         {"BAEAI3", ""},
                                                         {"BAEAJ4", "3000"},
                                                         {"BAEAJ5", "3000"},
                                                         {"BAEAX9", "0"},
                                                         {"BAEA87", "000"},
                                                         {"BAEA85", ""},
                                                         {"BAEA92", "00"},
                                                         {"BAEA94", "00"},
                                                         {"BAEAP9", ""},
                                                         {"BAEAQ6", "0"},
                                                         {"BAEBA6", ""},
                                                         {"XGBZ", "1"}};
    for (const auto& [field, value] : expected) EXPECT_EQ(record[field], value) << field;
    // Exactly one notice, an Imported FirstEnrolment, follows a successful import.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Kind, DeclarationKind::FirstEnrolment);
    EXPECT_EQ(told[0].Event, DeclarationEvent::Imported);

    // One upload per reading: the button is off until the next 查询.
    ImportButton()->click();
    // A click on the disabled button sends nothing, so a reading is uploaded only once.
    EXPECT_EQ(RequestsOf(kUpload).size(), 1u);
}

// Each row's own checks, run together after the server's verdict, per
// region. The tag in 养老缴费工资 (never checked) finds the row after sorting.
TEST_F(FirstEnrolmentBatch, TheRowChecks) {
    // One case: the region it runs in, a change to the default person, and the full result text
    // expected. Messages are joined in column order with no separator.
    struct Case {
        const char* Region;
        std::function<void(Person&)> Change;
        std::string Result;
    };
    // Builds a change that writes one cell. Column and value are captured by copy because the
    // lambdas are stored in cases and run later.
    auto set = [](char column, std::string value) {
        return [column, value](Person& p) { p[column] = value; };
    };
    // Cases for a region are gathered into one sheet per region, so a case's region decides which
    // region rules judge it.
    const Case cases[] = {
        {"5", [](Person&) {}, ""},
        {"7", [](Person&) {}, ""},
        {"5", set('B', "11010119900307001"), "身份证号码必须为18位！"},
        {"5", set('B', "11010119900A070011"), "身份证号码规则出错，您输入的是无效身份证号码！"},
        {"5",
         [](Person& p) {
             // The birth-date part of this ID is not a real day, so the ID is invalid. With D
             // blank the sex cannot be derived either, which adds the second message.
             p['B'] = "110101199002300011";
             p['D'] = "";
         },
         "身份证号码规则出错，您输入的是无效身份证号码！性别为空或填写不合法！"},
        {"5", set('C', ""), "姓名不能为空！"},
        {"5", set('C', "一二三四五六七八九十"), ""},
        {"5", set('C', "一二三四五六七八九十百"), "姓名超过最大长度（10个汉字）！"},
        {"5",
         [](Person& p) {
             // Three bad dictionary cells give three messages in column order: sex, ethnic group,
             // then employment form.
             p['D'] = "未知";
             p['E'] = "";
             p['F'] = "临时工";
         },
         "性别为空或填写不合法！民族为空或填写不合法！用工形式为空或填写不合法！"},
        {"5", set('G', ""),
         "参加工作时间不能为空！参加工作时间格式不合法，格式必须为：yyyy-MM-dd！"},
        {"5", set('G', "2010年7月"), "参加工作时间格式不合法，格式必须为：yyyy-MM-dd！"},
        {"5",
         [](Person& p) {
             // Five dictionary columns are blanked, and each produces its own message.
             for (char c : {'H', 'I', 'J', 'K', 'L'}) p[c] = "";
         },
         "职工岗位为空或填写不合法！文化程度为空或填写不合法！个人身份为空或填写不合法！婚姻状态为"
         "空或填写不合法！"
         "户口性质为空或填写不合法！"},
        {"5", set('M', ""), "户口所在地不能为空！"},
        {"5", set('M', std::string(51, '1')), "户口所在地超过最大长度(25个汉字)！"},
        {"5", set('N', ""), "邮编不能为空！"},
        {"5", set('N', "1234567"), "邮编超过最大长度(6个数字)！"},
        {"5", set('N', "1234"), "邮编长度不正确！"},
        {"5", set('N', "123"), ""},
        {"7", set('N', "123"), "邮政编码长度应为6位！"},
        {"5", set('O', ""), "联系电话不能为空！"},
        {"5", set('O', std::string(21, '1')), "联系电话超过最大长度(20个数字)！"},
        {"5", set('P', ""), "通讯地址不能为空！"},
        {"5", set('P', "一二三四五六七八九十一二三四五六七八九十一二三四五六"),
         "通讯地址超过最大长度(25个汉字)！"},
        {"7", set('P', "东城区1号"), "通讯地址不能少于6个汉字！"},
        {"5", set('P', "东城区1号"), ""},
        {"5", set('Q', ""), "来单位时间不能为空！来单位时间格式不合法，格式必须为：yyyy-MM-dd！"},
        {"5", set('R', ""), "缴费方式为空或填写不合法！"},
        {"5", set('S', ""), "农民工标识不能为空！"},
        {"5", set('S', "是"), "农民工标识填写不合法！"},
        {"5", set('H', "农民工"),
         "职工岗位为农民工，个人身份必须为农民！职工岗位为农民工，户口性质必须为农村（农业户口）"
         "！"},
        {"5",
         [](Person& p) {
             // 农民工 passes only together with 农民 and 农村（农业户口）. The case above shows both messages
             // when the other two cells keep their defaults.
             p['H'] = "农民工";
             p['J'] = "农民";
             p['L'] = "农村（农业户口）";
         },
         ""},
        {"5", set('G', "2026-03-10"), "参加工作时间不能大于养老参保日期！"},
        {"5", set('W', "2026-02-15"), "养老参保日期必须为当前年月！"},
        {"5", set('W', "2026-3-5"), ""},
        {"0", set('W', "2026-02-15"), ""},
        {"0", set('W', "2025-12-01"), ""},
        {"0", set('W', "2025-11-30"), "养老参保日期只允许向后推三个月！"},
        {"0", set('W', "2026-04-01"), "养老参保日期必须为当年且不能超过当前月份！"},
        {"5", set('W', "明天"), "养老参保日期格式不合法，格式必须为：yyyy-MM-dd！"},
        // A work start that is no date is not compared with the pension date.
        {"5",
         [](Person& p) {
             // A work start that fails to parse gets only its format message. The comparison with
             // the pension date is skipped.
             p['G'] = "以前";
             p['W'] = "2026-03-01";
         },
         "参加工作时间格式不合法，格式必须为：yyyy-MM-dd！"},
        {"5", set('U', "abc"), "工伤缴费基数必须是数字！"},
        {"5",
         [](Person& p) {
             // An empty injury base and an out-of-range maternity base, 99999 against 1800 to
             // 9000, give two messages. The next case shows 9000.0009 is accepted.
             p['U'] = "";
             p['V'] = "99999";
         },
         "工伤缴费基数不能为空！生育缴费基数不在规定范围！(1800--9000)!"},
        {"5", set('V', "9000.0009"), ""},
    };
    AcceptUploads();
    // The agency accepts every ID: only the window's own checks speak.
    agency.OnAction(kCheck, [](const RecordedRequest& r) {
        std::vector<XmlElement> rows;
        for (const auto& [name, value] : FormFields(r.Body))
            if (name == "IDD") rows.push_back({"RESULT_LIST", {{"AAC002", value}, {"ERROR", ""}}});
        return XmlReply(rows);
    });
    // Each region gets its own window and sheet, so region rules never mix within one reading.
    for (const char* region : {"5", "7", "0"}) {
        SCOPED_TRACE(region);
        // The region is set before Open and Query, since the checks run during the reading.
        Login().RegionCode = region;
        std::vector<Person> persons;
        std::vector<const Case*> mine;
        for (const Case& c : cases) {
            if (std::string(c.Region) != region) continue;
            // IDs are numbered from 1 within each sheet, so no two persons of one reading share an
            // ID and no duplicate message appears.
            Person p = PersonWith(IdNo(static_cast<int>(persons.size()) + 1));
            c.Change(p);
            p['T'] = "tag" + std::to_string(persons.size());
            persons.push_back(p);
            mine.push_back(&c);
        }
        Open();
        Query(Sheet(persons));
        // The row count is the persons plus the title row.
        ASSERT_EQ(Grid().RowCount(), static_cast<int>(persons.size()) + 1);
        int accepted = 0;
        for (size_t i = 0; i < persons.size(); ++i) {
            // Rows are found by tag because rejected rows are moved to the top.
            const int row = RowOfTag("tag" + std::to_string(i));
            ASSERT_GT(row, 0);
            EXPECT_EQ(Cell(col::Result, row), mine[i]->Result)
                << "case " << i << " " << persons[i]['B'];
            // A row is coloured exactly when its result text is not empty.
            EXPECT_EQ(Grid().RowColor(row).isValid(), !mine[i]->Result.empty()) << i;
            if (mine[i]->Result.empty()) ++accepted;
        }
        // Rejected rows first.
        for (int r = 1; r <= static_cast<int>(persons.size()) - accepted; ++r)
            EXPECT_NE(Cell(col::Result, r), "") << r;
        // Clearing the requests keeps earlier regions' uploads out of the count below.
        agency.ClearRequests();
        user.ExpectMessage("批量数据导入成功！");
        window->btnImportClick();
        const auto uploads = RequestsOf(kUpload);
        ASSERT_EQ(uploads.size(), 1u);
        // Each accepted row adds one AAC002= to the body. Every region here has fewer than 40
        // rows, so a single upload holds them all.
        EXPECT_EQ(Occurrences(uploads[0].Body, "AAC002="), accepted);
        // Only well-formed IDs ever go out.
        for (const auto& [name, value] : FormFields(uploads[0].Body))
            if (name == "AAC002") {
                EXPECT_TRUE(WellFormedIdNumber(value)) << value;
            }
    }
}

// The server's verdict comes first, the row's own messages after it; equal
// bases are asked for when the unit must declare both with one base.
TEST_F(FirstEnrolmentBatch, ServerVerdictFirstThenOwnChecks) {
    // With HaveToSgssyJs set, the injury and maternity bases must be equal. "3000.0" against
    // "3000" is rejected, as the expectation on the bases row shows.
    Login().HaveToSgssyJs = true;
    Person twice = PersonWith(IdNo(1));
    // The same ID twice. The second copy, tagged again, gets the duplicate verdict first and then
    // its own name message.
    Person again = PersonWith(IdNo(1));
    again['C'] = "";
    again['T'] = "again";
    Person bases = PersonWith(IdNo(2));
    bases['U'] = "3000.0";
    bases['T'] = "bases";
    Open();
    Query(Sheet({twice, again, bases}));
    EXPECT_EQ(Cell(col::Result, RowOfTag("again")), "导入文件中身份证号码重复！姓名不能为空！");
    EXPECT_EQ(Cell(col::Result, RowOfTag("bases")), "工伤生育缴费基数必须一致！");
}

// No usable reply: every row is marked and nothing goes out; a row the reply
// has no record for never goes out either.
TEST_F(FirstEnrolmentBatch, AFailedCheckRejectsTheRows) {
    // Three replies that each fail the whole check: a failure envelope, a reply with no list, and
    // an HTTP 500.
    const std::pair<const char*, Reply> replies[] = {
        {"failure", Reply{200, XmlFailure("9001", "校验服务不可用")}},
        {"no list", XmlReply({})},
        {"server down", Reply{500, "down"}},
    };
    AcceptUploads();
    const std::string sheet = Sheet({PersonWith(IdNo(1)), PersonWith(IdNo(2))});
    for (const auto& [name, reply] : replies) {
        SCOPED_TRACE(name);
        // Each reply gets a fresh window and a new reading of the same sheet.
        agency.OnAction(kCheck, reply);
        Open();
        user.ExpectMessage("后台服务器数据校验出错！");
        Query(sheet);
        ASSERT_EQ(Grid().RowCount(), 3);
        for (int r = 1; r < 3; ++r) {
            // Every row carries the network message and the red colour.
            EXPECT_EQ(Cell(col::Result, r), "后台服务器数据校验出错，请检查网络是否断开！");
            EXPECT_EQ(Grid().RowColor(r), kRed);
        }
        // With no accepted row, the import asks for a selection and sends nothing.
        user.ExpectMessage("请选择要提交的记录！");
        window->btnImportClick();
        EXPECT_TRUE(RequestsOf(kUpload).empty());
    }
    // A record that names another person rejects its row.
    agency.OnAction(kCheck, XmlReply({{"RESULT_LIST", {{"AAC002", IdNo(2)}, {"ERROR", ""}}},
                                      {"RESULT_LIST", {{"AAC002", IdNo(2)}, {"ERROR", ""}}}}));
    Open();
    Query(sheet);
    EXPECT_EQ(Cell(col::Result, 1), "后台服务器数据校验出错！");
    EXPECT_EQ(Cell(col::IdNumber, 1), IdNo(1));
    EXPECT_EQ(Cell(col::Result, 2), "");
    // One record for two rows: the second row is rejected.
    agency.OnAction(kCheck, XmlReply({{"RESULT_LIST", {{"AAC002", IdNo(1)}, {"ERROR", ""}}}}));
    Open();
    Query(sheet);
    EXPECT_EQ(Cell(col::Result, 1), "后台服务器数据校验出错！");
    EXPECT_EQ(Cell(col::IdNumber, 1), IdNo(2));
    EXPECT_EQ(Cell(col::Result, 2), "");
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(Occurrences(uploads[0].Body, "AAC002="), 1);
    EXPECT_NE(uploads[0].Body.find("AAC002=" + IdNo(1)), std::string::npos);
}

// Readings that stop early: told, nothing checked, "导入" stays off.
TEST_F(FirstEnrolmentBatch, ReadingsThatStopSendNothing) {
    // A file with the xlsx extension but no workbook content.
    home.Write("broken.xlsx", "not a workbook");
    const std::string good = Sheet({PersonWith(IdNo(1))});
    const std::string noTitle = Sheet({PersonWith(IdNo(1))}, false);
    struct Case {
        const char* Name;
        const char* Region;
        std::string Path;
        std::string Message;
        bool Notice;
    };
    // Cases that stop the reading. Message is the prompt expected, if any, and Notice marks the
    // template notice window.
    const Case cases[] = {
        {"no path", "5", "", "请先选择导入文件的路径！", false},
        {"missing file", "5", home.File("nowhere.xlsx").string(), "导入文件不存在，请重新选择！",
         false},
        {"not a workbook", "5", home.File("broken.xlsx").string(), kCannotOpenWorkbookText, false},
        {"region 0 without W1", "0", noTitle, "", true},
        {"row 2 blank", "5", Sheet({}), "", false},
    };
    // One window serves all cases, so each reading must turn off what the previous good reading
    // turned on.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A good reading in region "5" first, so the button is on before the failing reading is
        // tried.
        Login().RegionCode = "5";
        Query(good);
        ASSERT_TRUE(ImportButton()->isEnabled());
        Login().RegionCode = c.Region;
        agency.ClearRequests();
        if (!c.Message.empty()) user.ExpectMessage(c.Message);
        std::string notice;
        // The region "0" case expects a TForm_ErrorMessage notice, whose text is captured before
        // the box is accepted.
        if (c.Notice)
            onNextModal([&](QWidget* w) {
                auto* box = qobject_cast<TForm_ErrorMessage*>(w);
                ASSERT_NE(box, nullptr);
                notice = box->NoticeText;
                box->accept();
            });
        Query(c.Path);
        // No request at all means no check was sent for a stopped reading.
        EXPECT_TRUE(agency.Requests().empty());
        EXPECT_FALSE(ImportButton()->isEnabled());
        if (c.Notice) {
            // The notice link is built on agency.BaseUrl() and points to the template download.
            EXPECT_EQ(notice,
                      "<br><a href=\"" + agency.BaseUrl() +
                          "/sbsb/yl_downfile.jsp?t=pl&&n=sczyb\" >批量首次参保增员表下载</a>");
        }
    }
    // Other regions read a sheet without the pension-date title.
    Login().RegionCode = "5";
    // Region "5" reads the sheet without the pension-date title, sends one check, and turns the
    // button on.
    Query(noTitle);
    EXPECT_EQ(RequestsOf(kCheck).size(), 1u);
    EXPECT_TRUE(ImportButton()->isEnabled());
}

// The boxes: the partner, and a change after the reading, are refused before
// the key is touched.
TEST_F(FirstEnrolmentBatch, BoxesChangedAfterTheReadingAreRefused) {
    // The reading is made with both boxes checked.
    Open();
    Query(Sheet({PersonWith(IdNo(1))}));
    struct Case {
        bool Injury, Maternity;
        const char* Message;
    };
    // Only injury checked needs maternity, and only maternity needs injury. Both off passes that
    // rule but differs from the reading's boxes, so the window asks for a new query.
    const Case cases[] = {{true, false, kMaternityRequiredText},
                          {false, true, kInjuryRequiredText},
                          {false, false, "查询条件已改变，请重新查询后再导入！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        Child<QCheckBox>(window, "cbGs")->setChecked(c.Injury);
        Child<QCheckBox>(window, "cbSy")->setChecked(c.Maternity);
        user.ExpectMessage(c.Message);
        window->btnImportClick();
    }
    // No key call is made in any case, so all three refusals come before signing.
    EXPECT_TRUE(keys.back()->Calls.empty());
    EXPECT_TRUE(RequestsOf(kUpload).empty());

    // Read without the boxes: the records say so.
    AcceptUploads();
    Query(Sheet({PersonWith(IdNo(1))}));
    ASSERT_EQ(Cell(col::Result, 1), "");
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    const auto f = uploads[0].Fields();
    EXPECT_EQ(f.at("BAEAP3"), "000");
    EXPECT_EQ(f.at("BAEAP5"), "000");
    EXPECT_EQ(f.at("XGBZ"), "0");
    EXPECT_NE(f.at("textOriginData").find("工伤生育首次增员状态：否||"), std::string::npos);
}

// A key that cannot be opened or refuses to sign stops the import before
// anything goes out; a failed request stops it after the requests before,
// which stay, and reaches the caller. The key is closed every time.
TEST_F(FirstEnrolmentBatch, UploadFaultsStopTheImport) {
    std::vector<Person> persons;
    // Forty-five accepted persons go out as 40 and then 5, the split checked at the end of this
    // test.
    for (int i = 1; i <= 45; ++i) persons.push_back(PersonWith(IdNo(i)));
    const std::string sheet = Sheet(persons);
    struct Case {
        const char* Name;
        std::function<void(ScriptedSigningControl&)> Key;
        const char* Message;
        bool ImportStaysOn;
    };
    // Open and certificate-read failures leave the import on for another try, while a signing
    // failure turns it off.
    const Case cases[] = {
        {"open", [](ScriptedSigningControl& k) { k.OpenResult = false; }, "打开证书失败！", true},
        {"read", [](ScriptedSigningControl& k) { k.ReadCertResult = false; }, "读取证书失败！",
         true},
        {"sign", [](ScriptedSigningControl& k) { k.SignResult = false; }, "对数字签名失败！",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The key script is set before the window is reopened. keys.back() is then read as the key
        // of that import.
        scriptKey = c.Key;
        Open();
        Query(sheet);
        user.ExpectMessage(c.Message);
        window->btnImportClick();
        EXPECT_TRUE(RequestsOf(kUpload).empty());
        EXPECT_EQ(ImportButton()->isEnabled(), c.ImportStaysOn);
        ASSERT_FALSE(keys.back()->Calls.empty());
        // Whatever fails, the key's last call is CloseKey.
        EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
    }

    // Clears the script so the next import uses an unscripted key.
    scriptKey = {};
    int sent = 0;
    // The first upload is accepted and every later one gets failure 9002.
    agency.OnAction(kUpload, [&sent](const RecordedRequest&) {
        return ++sent == 1 ? XmlReply({}) : Reply{200, XmlFailure("9002", "保存失败")};
    });
    Open();
    Query(sheet);
    // The 40 stored are told, not a bare failure.
    user.ExpectMessage("已导入40条，其余5条没有导入。\n原因：保存失败");
    window->btnImportClick();
    const auto uploads = RequestsOf(kUpload);
    // Both requests stay recorded: 40 rows, then the failed 5.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(Occurrences(uploads[0].Body, "AAC002="), 40);
    EXPECT_EQ(Occurrences(uploads[1].Body, "AAC002="), 5);
    EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
    EXPECT_FALSE(ImportButton()->isEnabled());
}

// A farmer worker filled with the local agency's own dictionary texts passes
// and goes out with the farmer codes, so the template can be tried with
// scripts/run.
TEST_F(FirstEnrolmentBatch, TheLocalAgencysTextsMakeAFarmerWorker) {
    // The test requires LoadSystemStatus to succeed, so the window reads the local agency's texts
    // instead of only those from LoadCodes.
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());
    AcceptUploads();
    Person p = PersonWith(IdNo(1));
    // The combination that passes for a farmer worker: post, identity and household type together,
    // plus the 农民工 flag.
    p['H'] = "农民工";
    p['J'] = "农民";
    p['L'] = "农村（农业户口）";
    p['S'] = "农民工";
    Open();
    Query(Sheet({p}));
    ASSERT_EQ(Cell(col::Result, 1), "");
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    const auto f = uploads[0].Fields();
    // Farmer codes: post "004", identity "002", household type "002", and BAEA87 "001".
    EXPECT_EQ(f.at("BAEAF7"), "004");
    EXPECT_EQ(f.at("AAC012"), "002");
    EXPECT_EQ(f.at("AAC009"), "002");
    EXPECT_EQ(f.at("AAC013"), "11");
    EXPECT_EQ(f.at("AAB033"), "003");
    EXPECT_EQ(f.at("BAEA87"), "001");
}

// A list that fails to refresh does not turn the import into a failure.
TEST_F(FirstEnrolmentBatch, AFailedListRefreshIsIgnored) {
    AcceptUploads();
    QObject listener;
    // The listener throws on every notice. The import still reports success and one upload goes
    // out.
    DeclarationChanges::Listen(
        &listener, [](const DeclarationChange&) { throw std::runtime_error("list gone"); });
    Open();
    Query(Sheet({PersonWith(IdNo(1))}));
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    EXPECT_EQ(RequestsOf(kUpload).size(), 1u);
}

// The error workbook: the 23 titles and the rejected rows only.
TEST_F(FirstEnrolmentBatch, TheErrorWorkbookHoldsTheRejectedRows) {
    // Exporting before any reading only tells that there is no data.
    Open();
    user.ExpectMessage("没有当前页的数据！");
    window->btnErrorExportClick();

    // The second person lacks a postcode and will be the only rejected row.
    Person bad = PersonWith(IdNo(2));
    bad['N'] = "";
    Query(Sheet({PersonWith(IdNo(1)), bad}));
    const std::string file = home.File("错误.xlsx").string();
    user.ExpectSave(file);
    window->btnErrorExportClick();
    // The last prompt's text carries the workbook name 首次参保增员错误信息表.xlsx.
    EXPECT_NE(user.Prompts().back().Text.find("首次参保增员错误信息表.xlsx"), std::string::npos);
    WorkbookReader book(file);
    const char* titles[] = {
        "单位编号",     "身份证号码",   "姓名",         "性别",         "民族",       "用工形式",
        "参加工作时间", "职工岗位",     "文化程度",     "个人身份",     "婚姻状态",   "户口性质",
        "户口所在地",   "邮编",         "联系电话",     "通讯地址",     "来单位时间", "缴费方式",
        "农民工标识",   "养老缴费工资", "工伤缴费基数", "生育缴费基数", "检测结果"};
    // Twenty-three columns: 单位编号 replaces 序号, there is no 养老参保日期, and 检测结果 comes last.
    EXPECT_EQ(book.ColumnCount(), 23);
    for (int c = 0; c < 23; ++c) EXPECT_EQ(book.Cell(1, c + 1), titles[c]);
    // Two rows: the titles and the single rejected row. The accepted first person is left out.
    EXPECT_EQ(book.RowCount(), 2);
    // Column 1 holds the unit number instead of a sheet index.
    EXPECT_EQ(book.Cell(2, 1), "100200300");
    EXPECT_EQ(book.Cell(2, 2), IdNo(2));
    EXPECT_EQ(book.Cell(2, 14), "");
    EXPECT_EQ(book.Cell(2, 23), "邮编不能为空！");
}

// An ID typed into a number cell (formatted as a date or not) lost its last
// digits and is refused; the error workbook keeps it a number, so that
// importing that workbook again, after a spreadsheet program cleared its
// 检测结果, refuses it again.
TEST_F(FirstEnrolmentBatch, AnIdThatLostDigitsIsRefusedAgainFromTheErrorWorkbook) {
    // The workbook is written directly so that one ID can be a number cell, which WriteSheet does
    // not offer.
    const std::string path = NextSheetPath();
    {
        // The template's titles, then 甲 with the ID as a number, 乙 as text.
        WorkbookWriter w(path);
        const std::vector<std::string> titles = {
            "序号",         "身份证号码",   "姓名",        "性别",       "民族",
            "用工形式",     "参加工作时间", "职工岗位",    "文化程度",   "个人身份",
            "婚姻状态",     "户口性质",     "户口所在地",  "邮编",       "联系电话",
            "通讯地址",     "来单位时间",   "缴费方式",    "农民工标识", "养老缴费工资",
            "工伤缴费基数", "生育缴费基数", "养老参保日期"};
        for (size_t c = 0; c < titles.size(); ++c) w.SetCell(1, static_cast<int>(c) + 1, titles[c]);
        // An empty ID marks 甲, whose ID is written as a number below, while 乙's ID stays text.
        const std::pair<const char*, std::string> people[] = {{"甲", ""}, {"乙", IdNo(2)}};
        int r = 2;
        for (const auto& [name, id] : people) {
            Person p = PersonWith(id);
            p['C'] = name;
            w.SetCell(r, 1, std::to_string(r - 1));
            // Column letter c goes to index c − 'A' + 1, so B..W land in columns 2 to 23 after the
            // index in column 1.
            for (char c = 'B'; c <= 'W'; ++c) w.SetCell(r, c - 'A' + 1, p[c]);
            // Overwrites 甲's empty text cell in column 2 with the number.
            if (id.empty()) w.SetNumberCell(r, 2, 110101199003071234.0);
            ++r;
        }
        w.Save();
    }
    const std::string lost = LostDigitsText("身份证号码");
    auto rowNamed = [&](const std::string& name) {
        for (int r = 1; r < Grid().RowCount(); ++r)
            if (Cell(col::Name, r) == name) return r;
        return -1;
    };
    Open();
    Query(path);
    ASSERT_GT(rowNamed("甲"), 0);
    // The grid shows the number as 110101199003071000, its last three digits lost.
    EXPECT_EQ(Cell(col::IdNumber, rowNamed("甲")), "110101199003071000");
    EXPECT_NE(Cell(col::Result, rowNamed("甲")).find(lost), std::string::npos)
        << Cell(col::Result, rowNamed("甲"));
    // 乙's text ID does not get the lost-digits text.
    EXPECT_EQ(Cell(col::Result, rowNamed("乙")).find(lost), std::string::npos);

    const std::string errors = home.File("错误.xlsx").string();
    user.ExpectSave(errors);
    window->btnErrorExportClick();
    // 检测结果 (column W) cleared, as a clerk does before importing again.
    auto parts = AllParts(errors);
    std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
    // Each cell in column W is erased, either a self-closing element or one running to its </c>.
    // The loop repeats until no cell reference starts with W.
    for (size_t at; (at = sheet.find("<c r=\"W")) != std::string::npos;) {
        const size_t close = sheet.find('>', at);
        const size_t end = sheet[close - 1] == '/' ? close + 1 : sheet.find("</c>", at) + 4;
        sheet.erase(at, end - at);
    }
    const std::string cleared = home.File("cleared.xlsx").string();
    ASSERT_TRUE(WriteXlsxParts(cleared, parts));
    // Confirms that the result cell of the rejected row is now empty.
    ASSERT_EQ(WorkbookReader(cleared).Cell(2, 23), "");
    // The ID was kept as a number in the error workbook, so the new reading refuses 甲 again.
    Query(cleared);
    ASSERT_GT(rowNamed("甲"), 0);
    EXPECT_NE(Cell(col::Result, rowNamed("甲")).find(lost), std::string::npos)
        << Cell(col::Result, rowNamed("甲"));
}

// The template link, and the template the local agency serves for it reads
// as the window expects; its check answers every ID in order.
TEST_F(FirstEnrolmentBatch, TheTemplateAndTheAgencyCheck) {
    Open();
    std::string notice;
    // Captures the notice's text and accepts the dialog, so lblDownloadClick returns.
    onNextModal([&](QWidget* w) {
        notice = qobject_cast<TForm_ErrorMessage*>(w)->NoticeText;
        static_cast<QDialog*>(w)->accept();
    });
    window->lblDownloadClick();
    EXPECT_NE(notice.find("yl_downfile.jsp?t=pl&&n=sczyb\" >批量首次参保增员表下载</a>"),
              std::string::npos)
        << notice;

    // Fetches the template straight from the local agency's server to check what it serves.
    httplib::Client client("127.0.0.1", agency.Port());
    auto got = client.Get("/sbsb/yl_downfile.jsp?t=pl&&n=sczyb");
    ASSERT_TRUE(got);
    ASSERT_EQ(got->status, 200);
    const auto path = home.File("sczyb.xlsx");
    std::ofstream(path, std::ios::binary) << got->body;
    WorkbookReader book(path.string());
    // The second title is the ID, and the 23rd is the pension date that region "0" requires.
    EXPECT_EQ(book.Cell(1, 2), "身份证号码");
    EXPECT_EQ(book.Cell(1, 23), "养老参保日期");

    // The filled template reads in region "0"; the agency rejects a bad and a
    // repeated ID, and a person it already insures.
    Login().RegionCode = "0";
    WorkbookWriter filled(home.File("filled.xlsx").string());
    // The template's titles are copied into the new workbook.
    for (int c = 1; c <= 23; ++c) filled.SetCell(1, c, book.Cell(1, c));
    // Four persons: a valid one, a short ID, a repeat of the first, and one the agency reports as
    // already insured.
    const std::vector<Person> persons = {PersonWith(IdNo(1)), PersonWith("12345"),
                                         PersonWith(IdNo(1)), PersonWith("110101199003074514")};
    for (size_t i = 0; i < persons.size(); ++i)
        for (int c = 0; c < 22; ++c)
            filled.SetCell(static_cast<int>(i) + 2, c + 2, persons[i].Cells[c]);
    filled.Save();
    Query(home.File("filled.xlsx").string());
    // Four persons plus the title row.
    ASSERT_EQ(Grid().RowCount(), 5);
    std::multiset<std::string> results;
    for (int r = 1; r < 5; ++r) results.insert(Cell(col::Result, r));
    // A multiset because rejected rows are moved first, and the test does not fix their order.
    EXPECT_EQ(results, (std::multiset<std::string>{
                           "", "身份证号码格式不正确！身份证号码必须为18位！",
                           "导入文件中身份证号码重复！", "该人员已参保，不能做首次参保增员！"}));
}

// 85 accepted rows among 100, signed with a SoftHSM2 key, go out as 40, 40
// and 5 to the local agency, which checks each signature; the 15 rejected
// rows stay and a second import needs a new reading.
TEST_F(FirstEnrolmentBatch, EightyFiveOfAHundredGoOutAsFortyFortyAndFive) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    std::vector<Person> persons;
    for (int i = 1; i <= 100; ++i) {
        Person p = PersonWith(IdNo(i));
        // i from 1 to 100 hits 14 multiples of 7, each with an empty phone.
        if (i % 7 == 0) p['O'] = "";  // 14 rows
        persons.push_back(p);
    }
    // persons[0] is i = 1, not a multiple of 7, so it adds a 15th distinct rejection.
    persons[0]['S'] = "";  // the 15th
    Open();
    Query(Sheet(persons));
    ASSERT_EQ(Grid().RowCount(), 101);
    int rejected = 0;
    for (int r = 1; r <= 100; ++r) rejected += Cell(col::Result, r).empty() ? 0 : 1;
    ASSERT_EQ(rejected, 15);
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();

    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 3u);
    const int sizes[] = {40, 40, 5};
    // Rejected rows fill 1 to 15, so the accepted ones start at row 16 and go out in grid order.
    int row = 16;
    for (size_t i = 0; i < uploads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Occurrences(uploads[i].Body, "AAC002="), sizes[i]);
        const auto f = uploads[i].Fields();
        EXPECT_TRUE(
            VerifyGbkSignature(token.CertBase64(), f.at("textOriginData"), f.at("textSignData")));
        // The expected signed text is the header, then for each person an empty personal number,
        // the ID from the grid, and 是.
        std::string text = "签名日期：2026年03月05日||单位编号：100200300||";
        for (int n = 0; n < sizes[i]; ++n, ++row)
            text += "个人编号：||身份证号码：" + Cell(col::IdNumber, row) +
                    "||工伤生育首次增员状态：是||";
        EXPECT_EQ(f.at("textOriginData"), text);
        // The agency took them: no failure reply.
    }
    for (int r = 1; r <= 15; ++r) EXPECT_NE(Cell(col::Result, r), "");
    EXPECT_FALSE(ImportButton()->isEnabled());
    // The button is off, so this click adds no fourth upload.
    ImportButton()->click();
    EXPECT_EQ(RequestsOf(kUpload).size(), 3u);

    // The agency holds them now: a new reading rejects every one of them.
    Query(Sheet({persons[1]}));
    EXPECT_EQ(Cell(col::Result, 1), "该人员已申报首次参保，请勿重复申报！");
}

// The opening call from the list: modal, freed when closed.
TEST_F(FirstEnrolmentBatch, TheOpeningCallShowsTheWindowModally) {
    bool shown = false;
    // Runs while the modal window is shown. It picks a file through the select button, checks the
    // path field, then closes the window.
    onNextModal([&](QWidget* w) {
        auto* batch = qobject_cast<TForm_BatchImportNewAddEmData*>(w);
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->windowTitle().toStdString(), "首次参保人员批量导入");
        const std::string file = home.File("chosen.xlsx").string();
        user.ExpectOpen(file);
        Child<QPushButton>(batch, "btnSelect")->click();
        EXPECT_EQ(Child<QLineEdit>(batch, "EdtOpenFilePath")->text().toStdString(), file);
        Child<QPushButton>(batch, "btnClose")->click();
        shown = true;
    });
    OpenFirstEnrolmentBatchImport();
    EXPECT_TRUE(shown);
    // After closing, the global window pointer is null, so the window was freed.
    EXPECT_TRUE(Form_BatchImportNewAddEmData.isNull());
}

}  // namespace

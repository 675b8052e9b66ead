// The first-enrolment list as a user meets it: its query and grid, the
// status gate of 修改 and 删除, the exports' pairs, the prints' own values,
// the refreshes other windows announce and the navigation items.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>

#include "business/SealedExport.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/first_enrolments/FirstEnrolmentNavigation.h"
#include "declarations/first_enrolments/FirstEnrolmentsFixture.h"
#include "declarations/first_enrolments/OpenedWindows.h"
#include "declarations/first_enrolments/Unit_AddEmployeePsnlDetial.h"
#include "declarations/first_enrolments/Unit_SendAddEmployeePsnlInfo.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class FirstEnrolmentListWindow : public FirstEnrolmentsFixture {
protected:
    // Runs the base set-up first, so the dictionary texts and the logged-in state are in place
    // before the main window appears.
    void SetUp() override {
        FirstEnrolmentsFixture::SetUp();
        ShowMainWindow();
    }
    // Closes only the list this fixture holds, unlike FirstEnrolmentWindowsFixture, which closes
    // both first-enrolment windows.
    void TearDown() override {
        // `list` stays null in a test that opens nothing, so it is checked before closing.
        if (list) list->close();
        // Deferred deletions are flushed here, so a window deleted after closing is destroyed
        // before the base fixture tears down.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FirstEnrolmentsFixture::TearDown();
    }
    // Processing events after opening lets the window's queued work run before a test asserts on
    // it; the first test expects exactly one QUERY_AC6A from opening alone.
    TForm_AddEmployeePsnlDetial* Open() {
        list = OpenAddEmployeePsnlDetial();
        QApplication::processEvents();
        return list;
    }
    // The grid is looked up by object name on each call, so it always follows the current `list`.
    AdvStringGrid* Grid() { return Child<AdvStringGrid>(list, "AdvStringGrid_Main"); }
    // Columns are found by their header title, not by index; row 0 holds the titles, so data rows
    // start at 1.
    std::string Cell(const char* title, int row) { return CellByTitle(Grid(), title, row); }

    // Set by Open(), or directly by the navigation test, so TearDown can close whichever list was
    // opened.
    TForm_AddEmployeePsnlDetial* list = nullptr;
};

// The form as the user sees it: captions, the 77 titles with 序号 to 增员时间
// shown, and the query's pairs in their order with the kind after the dates.
TEST_F(FirstEnrolmentListWindow, QueriesFirstEnrolmentsAndShowsThemByTitle) {
    // One declaration, serial 10, status "2", which the grid shows as 未提交.
    ListRows({"2"});
    Open();
    EXPECT_EQ(list->windowTitle(), "首次参保信息");
    EXPECT_EQ(Child<QGroupBox>(list, "GroupBox_Filter")->title(), "首次参保审批状态查询");
    EXPECT_EQ(Child<QCheckBox>(list, "CheckBox1")->text(), "增员时间从");
    // Each button's object name paired with the caption it must show.
    const std::pair<const char*, const char*> buttons[] = {
        {"btnAdd", "新增参保"},  {"btnBatchAdd", "批量新增"}, {"btnOut", "导出"},
        {"btnSeal", "盖章导出"}, {"btnPrint", "打印"},        {"btnRegPrint", "登记表打印"},
        {"btnModify", "修改"},   {"btnDelete", "删除"},       {"btnSubmit", "提交"}};
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(Child<QPushButton>(list, name)->text(), text);
    EXPECT_EQ(Child<QPushButton>(list, "btnRegPrint")->toolTip(), "企业职工基本养老保险登记表打印");
    // rfind with position 0 returns 0 only if the note starts with the prefix.
    EXPECT_EQ(
        Child<QLabel>(list, "Label_Note")->text().toStdString().rfind("（首次参保）注意：", 0), 0u);

    AdvStringGrid* grid = Grid();
    // This is an ASSERT because the checks below index columns up to 76.
    ASSERT_EQ(grid->AllColCount(), 77);
    EXPECT_EQ(grid->Cells(12, 0), "社保处理状态");
    EXPECT_EQ(grid->Cells(14, 0), "增员时间");
    EXPECT_EQ(grid->Cells(15, 0), "建立个帐年月");
    EXPECT_EQ(grid->Cells(76, 0), "导入流水号");
    // Columns 1 to 14 are visible and 15 onward are hidden, so 增员时间 at column 14 is the last one
    // shown.
    for (int c = 1; c < 77; ++c) EXPECT_EQ(grid->IsHiddenColumn(c), c >= 15) << c;

    const auto queries = RequestsOf("QUERY_AC6A");
    ASSERT_EQ(queries.size(), 1u);
    // The opening query ends on the date the end-date edit shows, 2026-03-05, and begins on
    // 2026-02-01.
    const QDate today(2026, 3, 5);
    EXPECT_EQ(queries[0].Body, FormBody({"action=QUERY_AC6A", "UNIT_NO=100200300",
                                         "IDD=", "NAME=", "BEGINDATE=20260201", "ENDDATE=20260305",
                                         "BAEA86=1", "CHECK="}));
    EXPECT_EQ(Child<QDateEdit>(list, "dtpEDate")->date(), today);

    // Dates reformatted, codes and flags translated, the status as text and colour.
    const std::pair<const char*, const char*> cells[] = {{"出生日期", "1990-03-07"},
                                                         {"参加工作时间", "2010-07-01"},
                                                         {"来单位时间", "2011-01-02"},
                                                         {"养老参保日期", "2026-02-01"},
                                                         {"性别", "女"},
                                                         {"民族", "代码一"},
                                                         {"地区编号", "棠陵市本级"},
                                                         {"用工形式", "城镇合同制职工"},
                                                         {"养老参保标志", "参保缴费"},
                                                         {"失业参保标志", "未参保"},
                                                         {"工伤参保标志", "参保缴费"},
                                                         {"社保处理状态", "未提交"},
                                                         {"流水号", "10"},
                                                         {"姓名", "李四"},
                                                         {"1989年缴费基数", "2345.6"},
                                                         {"增员时间", "2026-03-01"}};
    // Several translations are checked at once. Declaration()'s dates such as "1990-3-7" come out
    // zero-padded. The padded name " 李四 " comes out trimmed. The 流水号 is the serial, 10 + 0 for the
    // first row. 1989年缴费基数 takes BAEAJ4, not BAEA87.
    for (const auto& [title, value] : cells) EXPECT_EQ(Cell(title, 1), value) << title;
    // An unsubmitted row, status "2", is painted in the palette's Button colour.
    EXPECT_EQ(grid->RowColor(1), QApplication::palette().color(QPalette::Button));
}

// A query without list tells the user; the status filter and an unticked
// date box change the pairs.
TEST_F(FirstEnrolmentListWindow, TheFiltersMakeThePairs) {
    Open();
    // From here on every query returns no rows, so each one below shows the no-data message.
    agency.OnAction("QUERY_AC6A", XmlReply({}));
    // Unticking the date box disables the begin date and leaves both BEGINDATE and ENDDATE empty
    // in the query.
    Child<QCheckBox>(list, "CheckBox1")->setChecked(false);
    EXPECT_FALSE(Child<QDateEdit>(list, "dtpBDate")->isEnabled());
    // The spaces around the ID are trimmed, giving IDD=ID7.
    Child<QLineEdit>(list, "edt_Idd")->setText(" ID7 ");
    // Combo text is paired with the CHECK code it must send. The codes are not in list order: 审核通过
    // sends 0 and 审核不通过 sends 1. An empty text sends an empty CHECK.
    const std::pair<const char*, const char*> statuses[] = {
        {"", ""}, {"审核通过", "0"}, {"未提交", "2"}, {"已提交未审核", "3"}, {"审核不通过", "1"}};
    for (const auto& [text, code] : statuses) {
        SCOPED_TRACE(text);
        Child<QComboBox>(list, "cbb_CheckStatus")->setCurrentText(text);
        // The expected message is registered before the click, because it appears during
        // BitBtn_QueryClick.
        user.ExpectMessage("没有检索到满足条件的数据！");
        list->BitBtn_QueryClick();
        EXPECT_EQ(agency.LastRequest().Body,
                  FormBody({"action=QUERY_AC6A", "UNIT_NO=100200300", "IDD=ID7", "NAME=",
                            "BEGINDATE=", "ENDDATE=", "BAEA86=1", std::string("CHECK=") + code}));
    }
}

// 修改 refuses what the agency has or will decide on, opens an unsubmitted
// row as it is and a refused one as a new declaration; 新增参保 opens an
// empty one and 批量新增 the batch import.
TEST_F(FirstEnrolmentListWindow, ModifyOpensOnlyUnsubmittedAndRefusedRows) {
    // Grid rows 1 to 4 get statuses 0, 1, 2, 3 and serials 10 to 13.
    ListRows({"0", "1", "2", "3"});
    Open();
    AdvStringGrid* grid = Grid();
    // Five rows are the title row plus the four declarations.
    ASSERT_EQ(grid->RowCount(), 5);
    // Status 0 rows have no colour, status 1 is light blue and status 3 is light green; status 2
    // gets the Button colour seen in the first test.
    EXPECT_FALSE(grid->RowColor(1).isValid());
    EXPECT_EQ(grid->RowColor(2), QColor(216, 228, 248));
    EXPECT_EQ(grid->RowColor(4), QColor(192, 220, 192));

    struct Case {
        int row;
        bool opens;
        bool asNew;
    } cases[] = {{1, false, false}, {2, true, true}, {3, true, false}, {4, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        grid->SetRow(c.row);
        if (!c.opens) {
            user.ExpectMessage("已提交或已审核的不能修改！");
            Child<QPushButton>(list, "btnModify")->click();
            // A null Form_AddEmployeePsnlInfo means no entry window was opened.
            EXPECT_TRUE(Form_AddEmployeePsnlInfo.isNull());
            continue;
        }
        // CatchEntry runs the click and records whether an entry window opened, in which mode, and
        // its field values.
        const OpenedEntry seen =
            CatchEntry([&] { Child<QPushButton>(list, "btnModify")->click(); });
        ASSERT_TRUE(seen.Opened);
        // A refused declaration comes back as a new one, the others as a re-edit.
        EXPECT_EQ(seen.Mode, c.asNew ? "新增" : "修改");
        // The row's person and values as shown, hidden cells included.
        EXPECT_EQ(seen["edtAAC003"], "李四");
        EXPECT_EQ(seen["dtpAAC006"], "1990-03-07");
        EXPECT_EQ(seen["edtBAEAJ4"], "2345.6");
        // BAEAI6 and AAB034 are asserted only for a re-edit; nothing is expected of them in 新增
        // mode.
        if (!c.asNew) {
            EXPECT_EQ(seen["edtBAEAI6"], "202602");
            EXPECT_EQ(seen["edtAAB034"], "857100");
        }
    }

    // 新增参保 opens in 新增 mode with the name field empty.
    const OpenedEntry fresh = CatchEntry([&] { Child<QPushButton>(list, "btnAdd")->click(); });
    ASSERT_TRUE(fresh.Opened);
    EXPECT_EQ(fresh.Mode, "新增");
    EXPECT_TRUE(fresh["edtAAC003"].empty());

    EXPECT_TRUE(CatchBatchImport([&] { Child<QPushButton>(list, "btnBatchAdd")->click(); }));

    // An empty grid opens nothing.
    agency.OnAction("QUERY_AC6A", XmlReply({}));
    user.ExpectMessage("没有检索到满足条件的数据！");
    list->BitBtn_QueryClick();
    list->btnModifyClick();
    list->btnDeleteClick();
    EXPECT_TRUE(Form_AddEmployeePsnlInfo.isNull());
    EXPECT_TRUE(RequestsOf("DELETE_NEW_ADD_EMPLOYEE_INFO").empty());
}

// Only an unsubmitted row is deleted, after a Yes, with its trimmed values,
// then the list asks again with the stored filters.
TEST_F(FirstEnrolmentListWindow, DeleteSendsTheRowsTrimmedValuesAfterAYes) {
    ListRows({"0", "1", "2", "3"});
    Open();
    AdvStringGrid* grid = Grid();
    // Rows 1, 2 and 4 have statuses 0, 1 and 3, and each is refused with the same message.
    for (int row : {1, 2, 4}) {
        SCOPED_TRACE(row);
        grid->SetRow(row);
        user.ExpectMessage("已提交或已审核的记录不能删除！");
        list->btnDeleteClick();
    }
    grid->SetRow(3);
    // Answering No to the question sends no delete at all.
    user.ExpectQuestion(false, "是否要删除选择的记录！");
    list->btnDeleteClick();
    EXPECT_TRUE(RequestsOf("DELETE_NEW_ADD_EMPLOYEE_INFO").empty());

    agency.OnAction("DELETE_NEW_ADD_EMPLOYEE_INFO", XmlReply({}));
    // With injury insurance off, XGBZ follows the maternity flag: 1 when it is set, 0 when it is
    // not.
    Login().HasInjuryInsurance = false;
    for (bool maternity : {true, false}) {
        SCOPED_TRACE(maternity);
        Login().HasMaternityInsurance = maternity;
        // Clearing the requests makes the counts below cover just this deletion and its refresh.
        agency.ClearRequests();
        grid->SetRow(3);
        user.ExpectQuestion(true, "是否要删除选择的记录！");
        user.ExpectMessage("删除数据成功！");
        list->btnDeleteClick();
        const auto deletes = RequestsOf("DELETE_NEW_ADD_EMPLOYEE_INFO");
        ASSERT_EQ(deletes.size(), 1u);
        // Row 3 is serial 12, so AAC001 is "10000"+"12" = 1000012 and AAC002 ends in 12. The name
        // is sent trimmed.
        EXPECT_EQ(deletes[0].Body,
                  FormBody({"action=DELETE_NEW_ADD_EMPLOYEE_INFO", "BAEBA6=12", "AAB001=100200300",
                            "AAC001=1000012", "AAC002=110101199003074512", "AAC003=李四",
                            std::string("XGBZ=") + (maternity ? "1" : "0")}));
        // Exactly one refresh follows the delete. It uses an empty CHECK and the login's unit.
        const auto queries = RequestsOf("QUERY_AC6A");
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].Fields().at("CHECK"), "");
        EXPECT_EQ(queries[0].Fields().at("UNIT_NO"), kUnit);
    }
}

// The exports: the kind right after CSTATUS, their own actions, data type,
// document kind and file prefix; the sealed one pre-queries the approved rows.
TEST_F(FirstEnrolmentListWindow, ExportsCarryTheKindAfterTheStatus) {
    Open();
    // Canned replies for the message fetch, the sealed file (sc.edc), the plain export (sc.xls)
    // and the download path.
    agency.OnAction("GET_MESSAGE", XmlReply({}));
    agency.OnAction("CREATE_SCCBZY_FILE", XmlReply({{"FILENAME", {{"FILENAME", "sc.edc"}}}}));
    agency.OnAction("EXP_SCCBZY_DATA", XmlReply({{"FILENAME", {{"FILENAME", "sc.xls"}}}}));
    agency.OnPath("/sbsb/yl_downfile.jsp", [](const RecordedRequest&) {
        Reply reply;
        reply.Body = "FILE";
        return reply;
    });
    // A unit starting with '7' exports with status "9", any other with "0".
    for (const char* unit : {"100200300", "700200300"}) {
        SCOPED_TRACE(unit);
        Login().UnitNo = unit;
        Child<QLineEdit>(list, "edtUnit_Code")->setText(unit);
        // The rows are re-registered on each pass, two approved declarations.
        ListRows({"0", "0"});
        agency.ClearRequests();
        // For example, "700200300" starts with '7' and gives "9"; "100200300" gives "0".
        const std::string status = unit[0] == '7' ? "9" : "0";

        // The save dialog is cancelled, yet exactly one EXP_SCCBZY_DATA request is still expected.
        user.ExpectSave(std::nullopt);
        list->btnOutClick();
        ASSERT_EQ(RequestsOf("EXP_SCCBZY_DATA").size(), 1u);
        // The plain export re-queries the list with CHECK equal to the unit's status.
        EXPECT_EQ(RequestsOf("QUERY_AC6A").back().Fields().at("CHECK"), status);
        // The signing values are those of the last sealed export: none yet
        // the first time.
        const auto plain = RequestsOf("EXP_SCCBZY_DATA")[0].Fields();
        // The signing values are checked empty only on the first pass. On the second they come
        // from the first pass's sealed export, so the body comparison reads them back from
        // `plain`.
        if (unit[0] == '1') {
            for (const char* f : {"SIGN_ORIGIN_CHAR", "SIGN_DATA", "CERT_CODE"}) {
                EXPECT_EQ(plain.at(f), "") << f;
            }
        }
        // The full body in order, with BAEA86=1 directly after CSTATUS.
        EXPECT_EQ(
            RequestsOf("EXP_SCCBZY_DATA")[0].Body,
            FormBody({"action=EXP_SCCBZY_DATA", std::string("UNIT_NO=") + unit,
                      "UNIT_NAME=棠陵测试单位", "EM_NAME=", "EM_IDD=", "CSTATUS=" + status,
                      "BAEA86=1", "BEGINDATE=20260201", "ENDDATE=20260305",
                      "SIGN_ORIGIN_CHAR=" + plain.at("SIGN_ORIGIN_CHAR"),
                      "SIGN_DATA=" + plain.at("SIGN_DATA"), "CERT_CODE=" + plain.at("CERT_CODE"),
                      "DATA_TYPE=08", "SIGN_TYPE=01", "REMARK=", "FILE_NAME="}));

        const std::string target = (home.Path() / "sealed.edc").string();
        // The sealed export's prompts in order: accept 申明, save to `target`, confirm the download,
        // decline to open.
        user.ExpectQuestion(true, "申明");
        user.ExpectSave(target);
        user.ExpectMessage("下载成功！");
        user.ExpectQuestion(false, "是否打开该文件？");
        list->btnSealClick();
        // The sealed pre-query always uses CHECK=0, even for the '7' unit, whose CSTATUS is still
        // "9".
        EXPECT_EQ(RequestsOf("QUERY_AC6A").back().Fields().at("CHECK"), "0");
        const auto sealed = RequestsOf("CREATE_SCCBZY_FILE");
        ASSERT_EQ(sealed.size(), 1u);
        const auto f = sealed[0].Fields();
        EXPECT_EQ(f.at("CSTATUS"), status);
        EXPECT_EQ(f.at("BAEA86"), "1");
        EXPECT_EQ(f.at("DATA_TYPE"), "08");
        // Comparing positions checks that CSTATUS comes before a BAEA86=1 that is directly
        // followed by BEGINDATE.
        EXPECT_LT(sealed[0].Body.find("&CSTATUS="), sealed[0].Body.find("&BAEA86=1&BEGINDATE="));
        EXPECT_NE(f.at("SIGN_ORIGIN_CHAR")
                      .find("[业务类型]\r首次参保增员信息\n\r[查询条件]\r身份证号码："),
                  std::string::npos);
        const auto prompts = user.Prompts();
        // The last save prompt proposes the export's prefix joined to the server's file name,
        // sc.edc.
        auto save = std::find_if(prompts.rbegin(), prompts.rend(),
                                 [](const auto& p) { return p.Kind == "save"; });
        ASSERT_NE(save, prompts.rend());
        EXPECT_EQ(save->Text, "首次参保增员信息表_sc.edc");
    }
}

// 2049 approved rows refuse the sealed export before any question; 2048 go on.
TEST_F(FirstEnrolmentListWindow, AtMost2048RowsAreSealed) {
    Open();
    // 2049 is tried before 2048, so the limit is tested on both sides of the boundary.
    for (int rows : {2049, 2048}) {
        SCOPED_TRACE(rows);
        ListRows(std::vector<std::string>(static_cast<size_t>(rows), "0"));
        // Above the limit only the message appears, with no 申明 question.
        if (rows > 2048) {
            user.ExpectMessage(
                "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！");
        } else {
            // At the limit the flow goes on to 申明, which is declined, so no file is created in
            // either case.
            agency.OnAction("GET_MESSAGE", XmlReply({}));
            user.ExpectQuestion(false, "申明");
        }
        list->btnSealClick();
        // Either way, the pre-query filled the grid with all the rows.
        EXPECT_EQ(DataRowCount(Grid()), rows);
        EXPECT_TRUE(RequestsOf("CREATE_SCCBZY_FILE").empty());
    }
}

// Without a reader the user is told which one to install.
TEST_F(FirstEnrolmentListWindow, TheSealedFileWithoutReaderNamesIt) {
    Open();
    agency.OnAction("GET_MESSAGE", XmlReply({}));
    agency.OnAction("CREATE_SCCBZY_FILE", XmlReply({{"FILENAME", {{"FILENAME", "sc.edc"}}}}));
    agency.OnPath("/sbsb/yl_downfile.jsp", [](const RecordedRequest&) {
        Reply reply;
        reply.Body = "%PDF-1.4";
        return reply;
    });
    ListRows({"0"});
    // The probe reports that no reader is installed. It is reset after the click so later tests
    // are not affected.
    SetSealedReaderProbe([](const std::string&) { return false; });
    FakeBrowsers browsers;
    user.ExpectQuestion(true, "申明");
    user.ExpectSave((home.Path() / "x.edc").string());
    user.ExpectMessage("下载成功！");
    // Answering Yes to opening leads to the missing-reader message; a browser must also be
    // created.
    user.ExpectQuestion(true, "是否打开该文件？");
    user.ExpectMessage("您没有安装 SecSeal安全阅览器 ，请在首页软件下载频道下载安装软件包！");
    list->btnSealClick();
    SetSealedReaderProbe(nullptr);
    EXPECT_FALSE(browsers.made.empty());
}

// 打印 prints the injury base from 1989年缴费基数 with the reason "新增";
// 登记表打印 prints the region's code, not its text.
TEST_F(FirstEnrolmentListWindow, PrintsTakeTheirOwnBaseReasonAndRegionCode) {
    // The report templates are copied into the home directory, so the prints can find them.
    std::filesystem::copy(PWMT_REPORTS_SOURCE_DIR, home.File("Reports"));
    ListRows({"0", "2", "0"});
    Open();
    // The additions list prints the same form: the file named by this list.
    EXPECT_EQ(ProposedPrintFile([&] { Child<QPushButton>(list, "btnPrint")->click(); }),
              "企业职工基本养老保险参保人员增加申报表（首次参保信息）.pdf");
    const std::string listPdf = home.File("list.pdf").string();
    // The next print goes to listPdf instead of a printer.
    onNextPrintToFile(listPdf);
    Child<QPushButton>(list, "btnPrint")->click();
    const std::string listText = PdfText(listPdf);
    // 新增 and 2345.6 each appear twice, and BAEA87's 9999.9 never does, so the printed base is
    // BAEAJ4's.
    EXPECT_EQ(Occurrences(listText, "新增"), 2) << listText;
    EXPECT_EQ(Occurrences(listText, "2345.6"), 2) << listText;
    EXPECT_EQ(listText.find("9999.9"), std::string::npos) << listText;

    // Although only row 1 is selected, the register print makes three pages. 857100 appears three
    // times, and its dictionary text never does.
    Grid()->SetRow(1);
    const std::string formsPdf = home.File("forms.pdf").string();
    onNextPrintToFile(formsPdf);
    Child<QPushButton>(list, "btnRegPrint")->click();
    EXPECT_EQ(PdfPageCount(formsPdf), 3);
    const std::string formsText = PdfText(formsPdf);
    EXPECT_EQ(Occurrences(formsText, "857100"), 3) << formsText;
    EXPECT_EQ(formsText.find("棠陵市本级"), std::string::npos) << formsText;
}

// Lists listen: each first-enrolment announcement runs its refresh; other
// kinds ask nothing; a failed refresh after an import or a submission is
// not the announcer's failure, after an entry save it is.
TEST_F(FirstEnrolmentListWindow, FollowsTheChangesOthersAnnounce) {
    Open();
    // Filters are set first, so the cases show which refreshes keep them.
    Child<QLineEdit>(list, "edt_Idd")->setText("ID9");
    Child<QLineEdit>(list, "edt_Name")->setText("王五");
    // The entry events refresh with an empty IDD and CHECK "2". Imported keeps the ID with CHECK
    // "2". Submitted keeps the ID with an empty CHECK. An Addition announcement sends no query.
    struct Case {
        DeclarationKind kind;
        DeclarationEvent event;
        int queries;
        const char* idd;
        const char* check;
    } cases[] = {
        {DeclarationKind::FirstEnrolment, DeclarationEvent::EntrySaved, 1, "", "2"},
        {DeclarationKind::FirstEnrolment, DeclarationEvent::EntryModified, 1, "", "2"},
        {DeclarationKind::FirstEnrolment, DeclarationEvent::Imported, 1, "ID9", "2"},
        {DeclarationKind::FirstEnrolment, DeclarationEvent::Submitted, 1, "ID9", ""},
        {DeclarationKind::Addition, DeclarationEvent::EntrySaved, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        // The reply is reset on every pass, because the previous pass installed a failing one.
        agency.OnAction("QUERY_AC6A", XmlReply({{"AC1A_LIST", Declaration("10", "2")}}));
        agency.ClearRequests();
        DeclarationChanges::Announce({c.kind, c.event, kUnit});
        const auto queries = RequestsOf("QUERY_AC6A");
        ASSERT_EQ(static_cast<int>(queries.size()), c.queries);
        // A kind that sends no query skips the failure check as well.
        if (!c.queries) continue;
        EXPECT_EQ(queries[0].Fields().at("IDD"), c.idd);
        EXPECT_EQ(queries[0].Fields().at("CHECK"), c.check);
        EXPECT_EQ(queries[0].Fields().at("BAEA86"), "1");

        // The agency fails the refresh.
        agency.OnAction("QUERY_AC6A", [](const RecordedRequest&) {
            Reply r;
            r.Body = XmlFailure("-1", "库忙");
            return r;
        });
        // Only the two entry events pass the failed refresh back to the announcer as an exception.
        const bool entry =
            c.event == DeclarationEvent::EntrySaved || c.event == DeclarationEvent::EntryModified;
        if (entry)
            EXPECT_ANY_THROW(DeclarationChanges::Announce({c.kind, c.event, kUnit}));
        else
            EXPECT_NO_THROW(DeclarationChanges::Announce({c.kind, c.event, kUnit}));
    }
}

// The navigation items open the list and the submit window; the additions'
// submit item stays as it was.
TEST_F(FirstEnrolmentListWindow, NavigationOpensTheWindows) {
    // The navigation items are registered on the shown main window before they are looked up by
    // caption.
    RegisterFirstEnrolmentNavigation(*main);
    QToolButton* item = main->NavigationItem("首次参保增员");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->click();
    QApplication::processEvents();
    ASSERT_FALSE(Form_AddEmployeePsnlDetial.isNull());
    // The opened list is kept in `list`, so TearDown closes it.
    list = Form_AddEmployeePsnlDetial;
    EXPECT_TRUE(list->isMaximized());

    QToolButton* submit = main->NavigationItem("上传首次参保个人信息");
    ASSERT_NE(submit, nullptr);
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    QApplication::processEvents();
    ASSERT_FALSE(Form_SendAddEmployeePsnlInfo.isNull());
    EXPECT_EQ(Form_SendAddEmployeePsnlInfo->windowTitle(), "提交新增个人信息");
    // The submit window is closed here, so 提交 below must open a new one.
    Form_SendAddEmployeePsnlInfo->close();

    // 提交 of the list opens the same window.
    Child<QPushButton>(list, "btnSubmit")->click();
    QApplication::processEvents();
    ASSERT_FALSE(Form_SendAddEmployeePsnlInfo.isNull());
    Form_SendAddEmployeePsnlInfo->close();
}

}  // namespace

namespace {

// The description's pairs go right after the value of CSTATUS, and only
// there: a value that reads "CSTATUS" is no name.
TEST(ExportPairs, TheDescriptionsPairsFollowTheStatus) {
    using V = std::vector<std::string>;
    // `kind` adds the pair BAEA86, 1; `none` adds no pairs.
    SealedExportDescription kind;
    kind.PairsAfterStatus = {"BAEA86", "1"};
    const SealedExportDescription none;
    // Filters alternate name and value, so only an even position is a name. The pairs go after
    // CSTATUS's value, or at the end when that value is last. Without a CSTATUS name the list is
    // unchanged. In the fourth case, "CSTATUS" at position 1 is EM_NAME's value, so the insertion
    // follows the real CSTATUS at position 2 and its value "9".
    struct Case {
        V filters;
        const SealedExportDescription* d;
        V expected;
    } cases[] = {
        {{"UNIT_NO", "1", "CSTATUS", "0", "BEGINDATE", ""},
         &kind,
         {"UNIT_NO", "1", "CSTATUS", "0", "BAEA86", "1", "BEGINDATE", ""}},
        {{"UNIT_NO", "1", "CSTATUS", "0"}, &kind, {"UNIT_NO", "1", "CSTATUS", "0", "BAEA86", "1"}},
        {{"UNIT_NO", "1", "CSTATUS", "0"}, &none, {"UNIT_NO", "1", "CSTATUS", "0"}},
        {{"EM_NAME", "CSTATUS", "CSTATUS", "9"},
         &kind,
         {"EM_NAME", "CSTATUS", "CSTATUS", "9", "BAEA86", "1"}},
        {{"UNIT_NO", "1"}, &kind, {"UNIT_NO", "1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(WithPairsAfterStatus(c.filters, *c.d), c.expected);
}

}  // namespace

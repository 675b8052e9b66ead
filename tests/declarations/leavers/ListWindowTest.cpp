// The leaver list as a user meets it: its query and grid, the status gates
// of 修改 and 删除, the deletion and its refresh, the exports' pairs, the
// printed leaver list and the navigation items.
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
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "agency/Ac6dStore.h"
#include "business/SealedExport.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/leavers/LeaverListFixture.h"
#include "declarations/leavers/LeaverNavigation.h"
#include "declarations/leavers/OpenedLeaverWindows.h"
#include "declarations/leavers/Unit_ReduceEmployeeDetial.h"
#include "declarations/leavers/Unit_ReduceEmployeeInfo.h"
#include "declarations/leavers/Unit_SendReduceEmployeeInfo.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "platform/report/ReportEngine.h"
#include "shell/MainWindowServices.h"
#include "shell/SoftHsmToken.h"
#include "support/FileSizeLimit.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Fixture for the leaver list window: it adds a way to open the window and read its grid, on top
// of the shown main window and the dictionary texts loaded by LeaverListFixture.
class LeaverListWindow : public LeaverWindowsFixture {
protected:
    // Opens the list, or brings it to the front if it is already open, and keeps it in `list` for
    // the other helpers. Call it after ListRows so the window's first QUERY_AC6D gets the chosen
    // reply.
    TForm_ReduceEmployeeDetial* Open() {
        list = OpenReduceEmployeeDetial();
        // Lets queued events run before a test reads the window's widgets or the agency's recorded
        // requests.
        QApplication::processEvents();
        return list;
    }
    // Looks the grid up again on each call instead of holding a pointer, so helpers still work
    // after `list` is swapped.
    AdvStringGrid* Grid() { return Child<AdvStringGrid>(list, "AdvStringGrid_Main"); }
    // Finds a cell by its header text in row 0, not by column index, because columns 9 to 60 are
    // hidden. Data rows start at 1.
    std::string Cell(const char* title, int row) { return CellByTitle(Grid(), title, row); }

    // Stays null until Open() runs or a navigation test assigns the form it opened.
    TForm_ReduceEmployeeDetial* list = nullptr;
};

// The form as the user sees it: captions, the 61 titles with 序号 to
// 社保处理状态 shown, and the query's pairs in their order.
TEST_F(LeaverListWindow, QueriesLeaversAndShowsThemByTitle) {
    // Row 1 is serial 10 with status "2" (未提交) and row 2 is serial 11 with status "3" (已提交未审核).
    // ListRows numbers serials from 10.
    ListRows({"2", "3"});
    Open();
    EXPECT_EQ(list->windowTitle(), "减员明细信息");
    EXPECT_EQ(Child<QGroupBox>(list, "GroupBox_Filter")->title(), "减员审批状态查询");
    EXPECT_EQ(Child<QCheckBox>(list, "CheckBox1")->text(), "减员时间从");
    const std::pair<const char*, const char*> buttons[] = {
        {"BitBtn1", "查询"},       {"BitBtn_Detail", "减员操作"}, {"btnInput", "批量减员"},
        {"btnOut", "导出"},        {"btnSeal", "盖章导出"},       {"BitBtn2", "打印"},
        {"BitBtn3", "登记表打印"}, {"btnUpdate", "修改"},         {"btnDelete", "删除"},
        {"btnOK", "提交"}};
    for (const auto& [name, text] : buttons) {
        EXPECT_EQ(Child<QPushButton>(list, name)->text(), text) << name;
        EXPECT_TRUE(Child<QPushButton>(list, name)->isVisible()) << name;
    }
    EXPECT_EQ(Child<QPushButton>(list, "BitBtn3")->toolTip(), "企业职工基本养老保险登记表打印");
    // rfind with position 0 only matches at the start, so this checks that the note begins with
    // "（减员）注意：" and ignores the rest.
    EXPECT_EQ(Child<QLabel>(list, "Label_Note")->text().toStdString().rfind("（减员）注意：", 0),
              0u);
    const QStringList statuses = {"", "审核通过", "未提交", "已提交未审核", "审核不通过"};
    auto* status = Child<QComboBox>(list, "CbCheckStatus");
    // The first combo item is blank, so an unfiltered query sends an empty CHECK.
    ASSERT_EQ(status->count(), statuses.size());
    for (int i = 0; i < status->count(); ++i) EXPECT_EQ(status->itemText(i), statuses[i]);

    AdvStringGrid* grid = Grid();
    ASSERT_EQ(grid->AllColCount(), 61);
    EXPECT_EQ(grid->Cells(8, 0), "社保处理状态");
    EXPECT_EQ(grid->Cells(9, 0), "社保机构代码");
    EXPECT_EQ(grid->Cells(60, 0), "1990年缴费月数");
    // Columns 1 to 8 (序号 to 社保处理状态) are shown and 9 to 60 are hidden. Column 0 is not checked.
    for (int c = 1; c < 61; ++c) EXPECT_EQ(grid->IsHiddenColumn(c), c >= 9) << c;

    const auto queries = RequestsOf("QUERY_AC6D");
    ASSERT_EQ(queries.size(), 1u);
    // On first open the date box is ticked, so the default range 20260201 to 20260305 is sent. The
    // blank combo gives "CHECK=", and pairs must come in this exact order.
    EXPECT_EQ(queries[0].Body, FormBody({"action=QUERY_AC6D", "UNIT_NO=100200300", "IDD=", "NAME=",
                                         "BEGINDATE=20260201", "ENDDATE=20260305", "CHECK="}));
    EXPECT_EQ(Child<QLineEdit>(list, "EdtUnit_Code")->text(), kUnit);

    const std::pair<const char*, const char*> cells[] = {{"减员时间", "2026-03-01"},
                                                         {"减员原因", "解除劳动关系(含调动)"},
                                                         {"性别", "女"},
                                                         {"用工形式", "城镇合同制职工"},
                                                         {"社保处理状态", "未提交"},
                                                         {"流水号", "10"},
                                                         {"姓名", "李四"},
                                                         {"异常处理原因", "1"}};
    // Each value is shown as the user reads it. The padded " 10 " and " 李四 " are trimmed. Codes
    // 11, 2 and 11 become their dictionary texts from SetUp. The leave date reads 2026-03-01,
    // although the record carries BAEA26 as 2026-3-1.
    for (const auto& [title, value] : cells) EXPECT_EQ(Cell(title, 1), value) << title;
    EXPECT_EQ(Cell("社保处理状态", 2), "已提交未审核");
    // Row colour follows status. The unsubmitted row keeps the palette's button colour, and the
    // submitted-unreviewed row is green.
    EXPECT_EQ(grid->RowColor(1), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(grid->RowColor(2), QColor(192, 220, 192));
}

// No list tells the user; the status filter and an unticked date box
// change the pairs; both 查询 buttons run the same query.
TEST_F(LeaverListWindow, TheFiltersMakeThePairs) {
    Open();
    // An empty reply leaves no data rows, so each click below must raise the "no data" message.
    agency.OnAction("QUERY_AC6D", XmlReply({}));
    // Unticking the box disables both date edits and blanks BEGINDATE and ENDDATE in the request.
    Child<QCheckBox>(list, "CheckBox1")->setChecked(false);
    EXPECT_FALSE(Child<QDateEdit>(list, "dtpBDate")->isEnabled());
    EXPECT_FALSE(Child<QDateEdit>(list, "dtpEDate")->isEnabled());
    // The padded ID must arrive trimmed as "IDD=ID7".
    Child<QLineEdit>(list, "EdtEm_Idd")->setText(" ID7 ");
    Child<QLineEdit>(list, "EdtEm_Name")->setText("王五");
    const std::pair<const char*, const char*> statuses[] = {
        {"", ""}, {"审核通过", "0"}, {"未提交", "2"}, {"已提交未审核", "3"}, {"审核不通过", "1"}};
    for (const auto& [text, code] : statuses) {
        SCOPED_TRACE(text);
        Child<QComboBox>(list, "CbCheckStatus")->setCurrentText(text);
        // 5 statuses times 2 buttons gives ten queries. Requests are cleared before each click, so
        // each one must produce exactly one request.
        for (const char* button : {"BitBtn1", "BitBtn_Query"}) {
            agency.ClearRequests();
            user.ExpectMessage("没有检索到满足条件的数据！");
            Child<QPushButton>(list, button)->click();
            ASSERT_EQ(RequestsOf("QUERY_AC6D").size(), 1u) << button;
            EXPECT_EQ(agency.LastRequest().Body,
                      FormBody({"action=QUERY_AC6D", "UNIT_NO=100200300", "IDD=ID7", "NAME=王五",
                                "BEGINDATE=", "ENDDATE=", std::string("CHECK=") + code}));
        }
    }
}

// 修改 refuses what the agency has or will decide on, and hands an
// unsubmitted row to the entry window by its field codes; 减员操作 opens a
// new leaver, 批量减员 the batch import. An empty grid opens nothing.
TEST_F(LeaverListWindow, ModifyHandsOnlyUnsubmittedRowsToTheEntryWindow) {
    // Rows 1 to 4 carry statuses 0, 1, 2 and 3. Only row 3, serial "12" with status "2", may be
    // changed.
    ListRows({"0", "1", "2", "3"});
    Open();
    AdvStringGrid* grid = Grid();
    // Rows 1, 2 and 4 (approved, rejected and submitted) are each refused with the same message,
    // and no entry form is created.
    for (int row : {1, 2, 4}) {
        SCOPED_TRACE(row);
        grid->SetRow(row);
        user.ExpectMessage("已提交或已审核的不能修改！");
        Child<QPushButton>(list, "btnUpdate")->click();
        EXPECT_TRUE(Form_ReduceEmployeeInfo.isNull());
    }

    grid->SetRow(3);
    const OpenedLeaverEntry modify =
        CatchLeaverEntry([&] { Child<QPushButton>(list, "btnUpdate")->click(); });
    ASSERT_TRUE(modify.Opened);
    EXPECT_EQ(modify.Mode, "修改");
    // Row 3 is serial 12, so its ID is "1101011990030745" + "12" and its personal number is
    // "10000" + "12" = "1000012". The reason is shown as text, not code 11.
    const std::pair<const char*, const char*> shown[] = {{"edtUnitNo", kUnit},
                                                         {"edtIdd", "110101199003074512"},
                                                         {"edtName", "李四"},
                                                         {"edtPsnlNo", "1000012"},
                                                         {"edtSbjgCode", "857100"},
                                                         {"dtpReduce", "2026-03-01"},
                                                         {"cbbReduce", "解除劳动关系(含调动)"},
                                                         {"cbGssy", "1"}};
    for (const auto& [name, value] : shown) EXPECT_EQ(modify[name], value) << name;

    // A blank or unreadable leave date gives the server's date.
    const int dateCol = [&] {
        for (int c = 0; c < grid->AllColCount(); ++c)
            if (grid->Cells(c, 0) == "减员时间") return c;
        return -1;
    }();
    // An empty date and an impossible one (month 13, day 45) both fall back to 2026-03-05, the
    // server's date that also ends the default query range.
    for (const char* date : {"", "2026-13-45"}) {
        grid->SetCells(dateCol, 3, date);
        const OpenedLeaverEntry again =
            CatchLeaverEntry([&] { Child<QPushButton>(list, "btnUpdate")->click(); });
        EXPECT_EQ(again["dtpReduce"], "2026-03-05") << date;
    }

    // 减员操作 ignores the selected row and opens a blank entry in 减员 mode.
    const OpenedLeaverEntry fresh =
        CatchLeaverEntry([&] { Child<QPushButton>(list, "BitBtn_Detail")->click(); });
    ASSERT_TRUE(fresh.Opened);
    EXPECT_EQ(fresh.Mode, "减员");
    EXPECT_TRUE(fresh["edtIdd"].empty());
    EXPECT_TRUE(CatchLeaverBatchImport([&] { Child<QPushButton>(list, "btnInput")->click(); }));

    // An empty result leaves no data rows. The test expects no prompt from the 修改 and 删除 clicks
    // that follow, and neither opens an entry form nor sends a deletion.
    agency.OnAction("QUERY_AC6D", XmlReply({}));
    user.ExpectMessage("没有检索到满足条件的数据！");
    list->BitBtn_QueryClick();
    list->btnUpdateClick();
    list->btnDeleteClick();
    EXPECT_TRUE(Form_ReduceEmployeeInfo.isNull());
    EXPECT_TRUE(RequestsOf("DELETE_REDUCE_EMPLOYEE_INFO").empty());
}

// Only an unsubmitted row is deleted, after a Yes, with its values; the list
// then asks again for the unit with the status of 审核标志 and no ID or name.
TEST_F(LeaverListWindow, DeleteSendsTheRowsPairsThenRefreshes) {
    ListRows({"0", "1", "2", "3"});
    Open();
    AdvStringGrid* grid = Grid();
    // Deletion follows the same status gate as 修改: only status "2" passes.
    for (int row : {1, 2, 4}) {
        SCOPED_TRACE(row);
        grid->SetRow(row);
        user.ExpectMessage("已提交或已审核的记录不能删除！");
        list->btnDeleteClick();
    }
    grid->SetRow(3);
    // Answering No to the confirmation sends nothing.
    user.ExpectQuestion(false, "确定要删除所选择的记录！");
    list->btnDeleteClick();
    EXPECT_TRUE(RequestsOf("DELETE_REDUCE_EMPLOYEE_INFO").empty());

    agency.OnAction("DELETE_REDUCE_EMPLOYEE_INFO", XmlReply({}));
    // These filters are set so the refresh after deletion can be shown to ignore the ID and name
    // but keep the status filter.
    Child<QLineEdit>(list, "EdtEm_Idd")->setText("ID9");
    Child<QLineEdit>(list, "EdtEm_Name")->setText("王五");
    Child<QComboBox>(list, "CbCheckStatus")->setCurrentText("未提交");
    struct Case {
        bool injury, maternity;
        const char* xgbz;
    } cases[] = {{true, false, "1"}, {false, true, "1"}, {false, false, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xgbz);
        Login().HasInjuryInsurance = c.injury;
        Login().HasMaternityInsurance = c.maternity;
        agency.ClearRequests();
        // The row is chosen again on each pass because the refresh after each deletion reloads the
        // grid.
        grid->SetRow(3);
        user.ExpectQuestion(true, "确定要删除所选择的记录！");
        user.ExpectMessage("删除数据成功！");
        list->btnDeleteClick();
        const auto deletes = RequestsOf("DELETE_REDUCE_EMPLOYEE_INFO");
        ASSERT_EQ(deletes.size(), 1u);
        // The deleted row's own values go out trimmed: serial 12, its personal number, ID and
        // name, the login's unit, and the insurance flag. Order matters.
        EXPECT_EQ(deletes[0].Body,
                  FormBody({"action=DELETE_REDUCE_EMPLOYEE_INFO", "BAEBA8=12", "AAC001=1000012",
                            "AAC002=110101199003074512", "AAC003=李四", "AAB001=100200300",
                            std::string("XGBZ=") + c.xgbz}));
        const auto queries = RequestsOf("QUERY_AC6D");
        ASSERT_EQ(queries.size(), 1u);
        // The refresh blanks IDD and NAME even though the edits still hold ID9 and 王五. It keeps
        // the date range and CHECK=2 from 未提交.
        EXPECT_EQ(queries[0].Body,
                  FormBody({"action=QUERY_AC6D", "UNIT_NO=100200300",
                            "IDD=", "NAME=", "BEGINDATE=20260201", "ENDDATE=20260305", "CHECK=2"}));
    }

    // A refused deletion keeps the rows and reaches the user.
    agency.OnAction("DELETE_REDUCE_EMPLOYEE_INFO", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("2003", "未找到要删除的申报记录！");
        return r;
    });
    grid->SetRow(3);
    user.ExpectQuestion(true, "确定要删除所选择的记录！");
    // The agency's failure reply ends in an exception from the handler. No refresh runs, so all
    // four rows stay.
    EXPECT_ANY_THROW(list->btnDeleteClick());
    EXPECT_EQ(DataRowCount(grid), 4);
}

// The exports: their actions, data and sign types, no kind pair, the status
// by the unit's first character, the ID filter's commas as "|" in the sealed
// text, and the file prefix.
TEST_F(LeaverListWindow, ExportsCarryTheLeaverValues) {
    Open();
    agency.OnAction("GET_MESSAGE", XmlReply({}));
    agency.OnAction("CREATE_JY_FILE", XmlReply({{"FILENAME", {{"FILENAME", "jy.edc"}}}}));
    agency.OnAction("EXP_JY_DATA", XmlReply({{"FILENAME", {{"FILENAME", "jy.xls"}}}}));
    // The download path returns a fixed body, so any file the export fetches gets those bytes.
    agency.OnPath("/sbsb/yl_downfile.jsp", [](const RecordedRequest&) {
        Reply reply;
        reply.Body = "FILE";
        return reply;
    });
    // The leading and trailing spaces must be trimmed. The comma between the two IDs is kept in
    // EM_IDD.
    Child<QLineEdit>(list, "EdtEm_Idd")->setText(" 110101199003074510,110101199003074511 ");
    for (const char* unit : {"100200300", "700200300"}) {
        SCOPED_TRACE(unit);
        Login().UnitNo = unit;
        Child<QLineEdit>(list, "EdtUnit_Code")->setText(unit);
        ListRows({"0", "0"});
        agency.ClearRequests();
        // A unit starting with '7' exports status "9", and every other unit exports "0". The next
        // line checks the plain export's query against the same value.
        const std::string status = unit[0] == '7' ? "9" : "0";

        // Declining the save dialog still leaves exactly one EXP_JY_DATA request. The export
        // request is sent before the user picks a target.
        user.ExpectSave(std::nullopt);
        list->btnOutClick();
        ASSERT_EQ(RequestsOf("EXP_JY_DATA").size(), 1u);
        EXPECT_EQ(RequestsOf("QUERY_AC6D").back().Fields().at("CHECK"), status);
        // The signature fields change between runs. They are copied from the request itself, so
        // the body comparison checks only the other pairs and the order of all of them.
        const auto plain = RequestsOf("EXP_JY_DATA")[0].Fields();
        EXPECT_EQ(
            RequestsOf("EXP_JY_DATA")[0].Body,
            FormBody({"action=EXP_JY_DATA", std::string("UNIT_NO=") + unit,
                      "UNIT_NAME=棠陵测试单位",
                      "EM_NAME=", "EM_IDD=110101199003074510,110101199003074511",
                      "CSTATUS=" + status, "BEGINDATE=20260201", "ENDDATE=20260305",
                      "SIGN_ORIGIN_CHAR=" + plain.at("SIGN_ORIGIN_CHAR"),
                      "SIGN_DATA=" + plain.at("SIGN_DATA"), "CERT_CODE=" + plain.at("CERT_CODE"),
                      "DATA_TYPE=07", "SIGN_TYPE=01", "REMARK=", "FILE_NAME="}));

        const std::string target = (home.Path() / "sealed.edc").string();
        // The sealed export asks the 申明 question first. Answering yes leads to a save, a success
        // message and an offer to open the file, which is declined.
        user.ExpectQuestion(true, "申明");
        user.ExpectSave(target);
        user.ExpectMessage("下载成功！");
        user.ExpectQuestion(false, "是否打开该文件？");
        list->btnSealClick();
        // The sealed export's own query always asks CHECK=0, even for a '7' unit, while CSTATUS
        // below still follows the unit.
        EXPECT_EQ(RequestsOf("QUERY_AC6D").back().Fields().at("CHECK"), "0");
        const auto sealed = RequestsOf("CREATE_JY_FILE");
        ASSERT_EQ(sealed.size(), 1u);
        const auto f = sealed[0].Fields();
        EXPECT_EQ(f.at("CSTATUS"), status);
        EXPECT_EQ(f.count("BAEA86"), 0u);
        EXPECT_EQ(f.at("DATA_TYPE"), "07");
        EXPECT_EQ(f.at("SIGN_TYPE"), "01");
        EXPECT_EQ(f.at("EM_IDD"), "110101199003074510,110101199003074511");
        const std::string origin = f.at("SIGN_ORIGIN_CHAR");
        // In the signed text the ID filter's commas become "|", as in "…10|…11", while EM_IDD
        // keeps the commas.
        EXPECT_NE(origin.find("[业务类型]\r减员信息\n\r[查询条件]\r身份证号码："
                              "110101199003074510|110101199003074511"),
                  std::string::npos)
            << origin;
        const auto prompts = user.Prompts();
        // Both exports raise save prompts, so the last one is found from the end. It must suggest
        // "减员信息表_" followed by the server's file name.
        auto save = std::find_if(prompts.rbegin(), prompts.rend(),
                                 [](const auto& p) { return p.Kind == "save"; });
        ASSERT_NE(save, prompts.rend());
        EXPECT_EQ(save->Text, "减员信息表_jy.edc");
    }
}

// 2049 approved rows refuse the sealed export before any question; 2048 go on.
TEST_F(LeaverListWindow, AtMost2048RowsAreSealed) {
    Open();
    for (int rows : {2049, 2048}) {
        SCOPED_TRACE(rows);
        // ListRows replaces the reply, and the seal click's own query loads these rows. That is
        // why the grid holds them after the click.
        ListRows(std::vector<std::string>(static_cast<size_t>(rows), "0"));
        // With 2049 rows the limit message comes before any question. With 2048 the 申明 question is
        // reached and declined, so no file is created either way.
        if (rows > 2048) {
            user.ExpectMessage(
                "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！");
        } else {
            agency.OnAction("GET_MESSAGE", XmlReply({}));
            user.ExpectQuestion(false, "申明");
        }
        list->btnSealClick();
        EXPECT_EQ(DataRowCount(Grid()), rows);
        EXPECT_TRUE(RequestsOf("CREATE_JY_FILE").empty());
    }
}

// Coming back to the front from another child window asks again with the
// filters as they stand and the unit of the login.
TEST_F(LeaverListWindow, ComingBackToTheFrontAsksAgain) {
    ListRows({"2"});
    Open();
    Child<QLineEdit>(list, "EdtEm_Idd")->setText("ID5");
    Child<QComboBox>(list, "CbCheckStatus")->setCurrentText("审核通过");
    // The submit window queries under its own action. It gets a reply so opening it does not
    // disturb the list's recorded requests.
    ListRows({"2"}, "QUERY_AC6D_LS");
    OpenSendReduceEmployeeInfo();
    QApplication::processEvents();
    // Requests are cleared here so only the re-query caused by bringing the list back is counted.
    agency.ClearRequests();
    OpenReduceEmployeeDetial();
    QApplication::processEvents();
    const auto queries = RequestsOf("QUERY_AC6D");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].Body,
              FormBody({"action=QUERY_AC6D", "UNIT_NO=100200300", "IDD=ID5",
                        "NAME=", "BEGINDATE=20260201", "ENDDATE=20260305", "CHECK=0"}));
}

// The printed leaver list: which rows by the unit, padded to 8, the report
// by the unit's first character, the parameters from the end date.
TEST_F(LeaverListWindow, ThePrintedListTakesItsRowsPadsAndNamesItsReport) {
    std::filesystem::copy(PWMT_REPORTS_SOURCE_DIR, home.File("Reports"));
    // Serials 10 to 14 carry statuses 0, 2, 0, 1 and 3.
    ListRows({"0", "2", "0", "1", "3"});
    Open();
    Child<QDateEdit>(list, "dtpEDate")->setDate(QDate(2026, 4, 9));
    struct Case {
        const char* unit;
        const char* report;
        std::vector<std::string> serials;  // the rows taken
    } cases[] = {
        {"100200300", "JianYuanReport1", {"10", "12"}},
        {"500200300", "JianYuanReport5", {"10", "12"}},
        {"600200300", "JianYuanReport6", {"10", "12"}},
        {"000200300", "JianYuanReport0", {"10", "12"}},
        {"900200300", "JianYuanReport6", {"10", "12"}},
        {"700200300", "JianYuanReport6", {"10", "12", "14"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        // The unit is taken from the login at prepare time, so changing it between calls is
        // enough.
        Login().UnitNo = c.unit;
        ReportEngine engine;
        PrepareLeaverList(engine, *Grid(), Child<QDateEdit>(list, "dtpEDate")->date());
        EXPECT_EQ(engine.SelectedReport(), c.report);
        const MemTable& t = engine.Table("ClientDataSet2");
        EXPECT_EQ(t.FieldSize("jyyy"), 32);
        EXPECT_EQ(t.FieldSize("shbzm"), 18);
        EXPECT_EQ(t.FieldSize("shbzm18"), 1);
        EXPECT_EQ(t.FieldSize("jysj"), 10);
        // Taken rows are padded with blank records up to 8. Here 2 or 3 rows still give 8 records.
        ASSERT_EQ(t.RecordCount(), 8);
        for (size_t i = 0; i < c.serials.size(); ++i) {
            const int r = static_cast<int>(i);
            EXPECT_EQ(t.Value(r, "xh"), std::to_string(i + 1));
            EXPECT_EQ(t.Value(r, "shbzm"), "1101011990030745" + c.serials[i]);
            // shbzm17 and shbzm18 are the ID's 17th and 18th characters. For serial "12" the ID
            // "110101199003074512" gives "1" and "2".
            EXPECT_EQ(t.Value(r, "shbzm17"), c.serials[i].substr(0, 1));
            EXPECT_EQ(t.Value(r, "shbzm18"), c.serials[i].substr(1, 1));
            EXPECT_EQ(t.Value(r, "xm"), "李四");
            EXPECT_EQ(t.Value(r, "jyyy"), "解除劳动关系(含调动)");
            EXPECT_EQ(t.Value(r, "jysj"), "2026-03-01");
            EXPECT_EQ(t.Value(r, "dwbz"), "");
        }
        for (int r = static_cast<int>(c.serials.size()); r < 8; ++r)
            EXPECT_EQ(t.Value(r, "xh"), "") << r;
        EXPECT_EQ(engine.Param("qymc"), "棠陵测试单位");
        // Date parameters come from the end date 2026-04-09: yf "202604", nian "2026", yue "04".
        EXPECT_EQ(engine.Param("yf"), "202604");
        EXPECT_EQ(engine.Param("nian"), "2026");
        EXPECT_EQ(engine.Param("yue"), "04");
        EXPECT_EQ(engine.Param("code"), c.unit);
        EXPECT_EQ(engine.Param("code1"), std::string(1, c.unit[0]));
        EXPECT_EQ(engine.Param("code9"), "0");
        EXPECT_EQ(engine.Param("code10"), "");
    }

    // Nine taken rows make two pages; none taken, an empty table.
    ListRows(std::vector<std::string>(9, "0"));
    list->BitBtn_QueryClick();
    Login().UnitNo = kUnit;
    {
        ReportEngine engine;
        PrepareLeaverList(engine, *Grid(), QDate(2026, 4, 9));
        EXPECT_EQ(engine.Table("ClientDataSet2").RecordCount(), 16);
    }
    // A status 2 row and a status 1 row give no taken rows under unit 100200300, and the table
    // stays empty rather than padded to 8.
    ListRows({"2", "1"});
    list->BitBtn_QueryClick();
    {
        ReportEngine engine;
        PrepareLeaverList(engine, *Grid(), QDate(2026, 4, 9));
        EXPECT_EQ(engine.Table("ClientDataSet2").RecordCount(), 0);
    }
}

// 打印 and 登记表打印 through our own report definitions, read back from
// the PDF they make.
TEST_F(LeaverListWindow, BothPrintsRenderFromTheGrid) {
    std::filesystem::copy(PWMT_REPORTS_SOURCE_DIR, home.File("Reports"));
    // Only rows 1 and 3 have status "0", so the printed list shows the reason twice, includes
    // serial 10's ID and leaves out serial 11's.
    ListRows({"0", "2", "0"});
    Open();
    const std::string listPdf = home.File("list.pdf").string();
    onNextPrintToFile(listPdf);
    Child<QPushButton>(list, "BitBtn2")->click();
    const std::string listText = PdfText(listPdf);
    EXPECT_NE(listText.find("减少申报表"), std::string::npos) << listText;
    EXPECT_EQ(Occurrences(listText, "解除劳动关系(含调动)"), 2) << listText;
    EXPECT_NE(listText.find("110101199003074510"), std::string::npos) << listText;
    EXPECT_EQ(listText.find("110101199003074511"), std::string::npos) << listText;

    // With row 1 selected, 登记表打印 must give a three-page PDF.
    Grid()->SetRow(1);
    const std::string formsPdf = home.File("forms.pdf").string();
    onNextPrintToFile(formsPdf);
    Child<QPushButton>(list, "BitBtn3")->click();
    EXPECT_EQ(PdfPageCount(formsPdf), 3);
}

// 打印 → 文件 onto a folder with 4 KB left: the list is not written, an
// earlier file of the name stays as it was, nothing is left beside it, and
// the clerk is told by the file's name; with room again the same print
// replaces it whole.
TEST_F(LeaverListWindow, APrintToAFullDiskIsToldAndKeepsTheEarlierFile) {
    std::filesystem::copy(PWMT_REPORTS_SOURCE_DIR, home.File("Reports"));
    ListRows({"0", "2", "0"});
    Open();
    std::filesystem::create_directories(home.File("out"));
    // An earlier file is written first so the test can prove a failed print leaves it byte for
    // byte.
    const std::string listPdf = home.File("out/list.pdf").string();
    const std::string earlier = "an earlier list";
    {
        std::ofstream out(listPdf, std::ios::binary);
        out << earlier;
    }
    std::string told;
    {
        // The size limit lasts only for this block, so the second print below has room again.
        test::ScopedFileSizeLimit full(4096);
        onNextPrintToFile(listPdf);
        // The replace question of the output dialog is answered yes.
        user.ExpectQuestion(true, "已存在");
        // The handler is called directly so its exception reaches the test. ClerkMessage turns it
        // into the text the user would see.
        try {
            list->BitBtn2Click();  // the handler of 打印
        } catch (const std::exception& e) {
            told = ClerkMessage(e);  // what the application's handler shows
        }
    }
    EXPECT_EQ(told, "文件“" + listPdf + "”没有保存：磁盘空间不足，原来的文件保持不变。");
    EXPECT_EQ(ReadFileBytes(listPdf), earlier);
    // Only list.pdf may be in the folder, so a failed write leaves no partial or temporary file
    // next to it.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(home.File("out")))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"list.pdf"});

    // Once the limit is lifted, the same print into the existing name is confirmed again and
    // replaces the earlier content with a full report.
    onNextPrintToFile(listPdf);
    user.ExpectQuestion(true, "已存在");
    Child<QPushButton>(list, "BitBtn2")->click();
    EXPECT_NE(PdfText(listPdf).find("减少申报表"), std::string::npos);
}

// Against the local agency's store with a SoftHSM2 key: the leave-date
// range and the status filter, a deletion, and a sealed export whose
// signature the agency checks and whose file holds the approved leaver.
TEST_F(LeaverListWindow, TheLocalAgencyListsDeletesAndSealsLeavers) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    // The signing module path goes into the settings file before signing starts. The factory below
    // answers every PIN request with the token's user PIN.
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
    const std::string pin = token.Settings().UserPin;
    SetSigningControlFactory([pin] {
        return CreatePkcs11SigningControl(
            [pin](const std::string&) { return std::optional<std::string>(pin); });
    });
    auto store = agency::Ac6dStoreOf(agency);
    // Each call stores a leaver under the given unit and returns the store's key for it. The
    // personal number is "9" followed by the ID.
    auto leaver = [&](const char* id, const char* name, const char* date,
                      const std::string& unit = kUnit) {
        return store->Add({{"AAB001", unit},
                           {"AAC001", std::string("9") + id},
                           {"AAC002", id},
                           {"AAC003", name},
                           {"BAEA26", date},
                           {"AAE161", "11"},
                           {"AAB034", "857100"}});
    };
    // Under the default range 20260201 to 20260305, 甲 and 乙 are listed. 丙 on 01-31 falls before
    // it, and 丁 belongs to another unit.
    const std::string first = leaver("110101200001010011", "甲", "2026-02-10");
    leaver("110101200001010022", "乙", "2026-03-04");
    leaver("110101200001010033", "丙", "2026-01-31");               // before the range
    leaver("110101200001010044", "丁", "2026-02-11", "100200399");  // another unit

    Open();
    auto names = [&] {
        std::vector<std::string> out;
        // The HasDataRow check stops at once on an empty grid, so its blank row is never read as a
        // name.
        for (int row = 1; row < Grid()->RowCount() && HasDataRow(Grid()); ++row)
            out.push_back(Cell("姓名", row));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(), (V{"甲", "乙"}));
    EXPECT_EQ(Cell("减员原因", 1), "解除劳动关系(含调动)");
    // Unticking the date box drops the range, so 丙 appears too but 丁 still does not.
    Child<QCheckBox>(list, "CheckBox1")->setChecked(false);
    list->BitBtn_QueryClick();
    EXPECT_EQ(names(), (V{"甲", "乙", "丙"}));

    // Row 2 is 乙. After the deletion the refresh lists only 甲 and 丙.
    Grid()->SetRow(2);
    user.ExpectQuestion(true, "确定要删除所选择的记录！");
    user.ExpectMessage("删除数据成功！");
    list->btnDeleteClick();
    EXPECT_EQ(names(), (V{"甲", "丙"}));

    // Submit returns no value when it succeeds. A zero decision delay lets the store decide on 甲
    // at once, so the 审核通过 filter finds it.
    ASSERT_FALSE(store->Submit(first).has_value());
    store->SetDecisionDelay(std::chrono::milliseconds(0));
    Child<QComboBox>(list, "CbCheckStatus")->setCurrentText("审核通过");
    list->BitBtn_QueryClick();
    EXPECT_EQ(names(), (V{"甲"}));
    // An approved leaver is deleted by no one.
    user.ExpectMessage("已提交或已审核的记录不能删除！");
    list->btnDeleteClick();

    // The probe reports the sealed file as readable for this export only and is cleared right
    // after.
    SetSealedReaderProbe([](const std::string&) { return true; });
    const std::string target = (home.Path() / "sealed.edc").string();
    user.ExpectQuestion(true, "本单位承诺");
    user.ExpectSave(target);
    user.ExpectMessage("下载成功！");
    user.ExpectQuestion(false, "是否打开该文件？");
    list->btnSealClick();
    SetSealedReaderProbe(nullptr);
    const auto sealed = RequestsOf("CREATE_JY_FILE");
    ASSERT_EQ(sealed.size(), 1u);
    // The certificate sent with the export must be the token's own, so the agency checks the
    // signature against the key that made it.
    EXPECT_EQ(sealed[0].Fields().at("CERT_CODE"), token.CertBase64());
    const std::string file = PdfText(target);
    EXPECT_NE(file.find("减员信息表（电子签章）"), std::string::npos) << file;
    EXPECT_NE(file.find("110101200001010011"), std::string::npos) << file;
    EXPECT_EQ(file.find("110101200001010033"), std::string::npos) << file;
    EXPECT_NE(file.find("[签章]07/01"), std::string::npos) << file;

    // The plain export of a unit that is not a "7" one: the approved only.
    const std::string plainTarget = (home.Path() / "plain.xls").string();
    user.ExpectSave(plainTarget);
    user.ExpectMessage("下载成功！");
    list->btnOutClick();
    ASSERT_EQ(RequestsOf("EXP_JY_DATA").size(), 1u);
    // The exported file is GBK encoded and is converted before searching for the Chinese name.
    const std::string plain = GbkToUtf8(ReadFileBytes(plainTarget));
    EXPECT_NE(plain.find("110101200001010011,甲,2026-02-10"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("110101200001010033"), std::string::npos) << plain;
}

// Entry saves and imports ask for the unit's unsubmitted leavers, a
// submission runs 查询; other kinds ask nothing; only a failed refresh after
// an entry save reaches its announcer.
TEST_F(LeaverListWindow, FollowsTheChangesOthersAnnounce) {
    Open();
    // The ID typed here shows which announcements keep the filters: only Submitted sends IDD=ID9.
    Child<QLineEdit>(list, "EdtEm_Idd")->setText("ID9");
    struct Case {
        DeclarationKind kind;
        DeclarationEvent event;
        int queries;
        const char* idd;
        const char* check;
    } cases[] = {
        {DeclarationKind::Leaver, DeclarationEvent::EntrySaved, 1, "", "2"},
        {DeclarationKind::Leaver, DeclarationEvent::EntryModified, 1, "", "2"},
        {DeclarationKind::Leaver, DeclarationEvent::Imported, 1, "", "2"},
        {DeclarationKind::Leaver, DeclarationEvent::Submitted, 1, "ID9", ""},
        {DeclarationKind::Addition, DeclarationEvent::EntrySaved, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        // The reply is reset on each pass because the failure reply set at the end of the pass
        // would otherwise remain.
        agency.OnAction("QUERY_AC6D", XmlReply({{"AC6D_LIST", Leaver("10", "2")}}));
        agency.ClearRequests();
        DeclarationChanges::Announce({c.kind, c.event, kUnit});
        const auto queries = RequestsOf("QUERY_AC6D");
        ASSERT_EQ(static_cast<int>(queries.size()), c.queries);
        // When nothing was asked (the addition case), the failure check is skipped as well.
        if (!c.queries) continue;
        EXPECT_EQ(queries[0].Fields().at("IDD"), c.idd);
        EXPECT_EQ(queries[0].Fields().at("CHECK"), c.check);

        agency.OnAction("QUERY_AC6D", [](const RecordedRequest&) {
            Reply r;
            r.Body = XmlFailure("-1", "库忙");
            return r;
        });
        // Only EntrySaved and EntryModified pass the failed refresh back to Announce. Imported and
        // Submitted swallow it.
        const bool entry =
            c.event == DeclarationEvent::EntrySaved || c.event == DeclarationEvent::EntryModified;
        if (entry)
            EXPECT_ANY_THROW(DeclarationChanges::Announce({c.kind, c.event, kUnit}));
        else
            EXPECT_NO_THROW(DeclarationChanges::Announce({c.kind, c.event, kUnit}));
    }
}

// "减员" opens the list with the unit set before it shows; "上传减员信息" and
// 提交 the submit window.
TEST_F(LeaverListWindow, NavigationOpensTheWindows) {
    RegisterLeaverNavigation(*main);
    QToolButton* item = main->NavigationItem("减员");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->click();
    QApplication::processEvents();
    // The window is created by the navigation item, not by Open, so `list` is taken from the
    // global form pointer.
    ASSERT_FALSE(Form_ReduceEmployeeDetial.isNull());
    list = Form_ReduceEmployeeDetial;
    EXPECT_TRUE(list->isMaximized());
    // The unit is filled before the first query, which must already carry it as UNIT_NO.
    EXPECT_EQ(Child<QLineEdit>(list, "EdtUnit_Code")->text(), kUnit);
    ASSERT_FALSE(RequestsOf("QUERY_AC6D").empty());
    EXPECT_EQ(RequestsOf("QUERY_AC6D")[0].Fields().at("UNIT_NO"), kUnit);

    QToolButton* submit = main->NavigationItem("上传减员信息");
    ASSERT_NE(submit, nullptr);
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    QApplication::processEvents();
    ASSERT_FALSE(Form_SendReduceEmployeeInfo.isNull());
    EXPECT_EQ(Form_SendReduceEmployeeInfo->windowTitle(), "提交单位减员信息");
    Form_SendReduceEmployeeInfo->close();
    // Closing schedules deletion, and flushing it clears the form pointer. That lets the btnOK
    // check below prove a new submit window was opened.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Child<QPushButton>(list, "btnOK")->click();
    QApplication::processEvents();
    ASSERT_FALSE(Form_SendReduceEmployeeInfo.isNull());
}

// The road of one leaver against the local agency with a real key: 减员 in
// the navigation, 减员操作, a member of staff looked up and signed, the list
// asked again for the unit's unsubmitted leavers, then 提交.
TEST_F(LeaverListWindow, ALeaverIsEnteredSignedListedAndSubmitted) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
    const std::string pin = token.Settings().UserPin;
    SetSigningControlFactory([pin] {
        return CreatePkcs11SigningControl(
            [pin](const std::string&) { return std::optional<std::string>(pin); });
    });
    // The agency's staff data must know this ID, because the entry looks the name up from it.
    const std::string id = "11010119900307651X";  // 张伟 of the unit's staff
    RegisterLeaverNavigation(*main);
    main->NavigationItem("减员")->click();
    // The list shows through the navigation, so the test waits until it is visible before using
    // it.
    ASSERT_TRUE(waitUntil(
        [] { return Form_ReduceEmployeeDetial && Form_ReduceEmployeeDetial->isVisible(); }));
    list = Form_ReduceEmployeeDetial;
    // Unticking the date box stops the new leaver from being filtered out by the default range.
    Child<QCheckBox>(list, "CheckBox1")->setChecked(false);
    agency.ClearRequests();

    bool entered = false;
    // The handler acts only on the first modal. Anything other than the entry form is closed so
    // the test cannot hang.
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_ReduceEmployeeInfo*>(w);
        if (!entry) {
            w->close();
            return;
        }
        entered = true;
        EXPECT_EQ(entry->Mode(), "减员");
        Child<QLineEdit>(entry, "edtIdd")->setText(QString::fromStdString(id));
        // Leaving the ID field triggers the lookup that fills in the name 张伟.
        entry->edtIddExit();
        EXPECT_EQ(Child<QLineEdit>(entry, "edtName")->text(), "张伟");
        user.ExpectMessage("录入数据成功！");
        // Button1 saves, with the success message expected. Button2 is then clicked in the same
        // modal.
        Child<QPushButton>(entry, "Button1")->click();
        Child<QPushButton>(entry, "Button2")->click();
    });
    Child<QPushButton>(list, "BitBtn_Detail")->click();
    ASSERT_TRUE(entered);
    ASSERT_FALSE(user.Prompts().empty());
    EXPECT_EQ(user.Prompts().back().Text, "录入数据成功！");

    // The agency checked the signature and keeps the leaver, unsubmitted.
    auto store = agency::Ac6dStoreOf(agency);
    const auto kept = store->Select();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Field("AAC002"), id);
    // The saved leaver is kept with status "2", unsubmitted.
    EXPECT_EQ(kept[0].Status, "2");

    // After the save the list asked for the unit's unsubmitted leavers.
    const auto requests = agency.Requests();
    const auto saved = std::find_if(requests.begin(), requests.end(), [](const RecordedRequest& r) {
        return r.Action == "RECEIVE_REDUCE_EMPLOYEE_INFO_NEW";
    });
    ASSERT_NE(saved, requests.end());
    // The search starts at the save request, so only a query sent after the save counts as the
    // refresh.
    const auto query = std::find_if(
        saved, requests.end(), [](const RecordedRequest& r) { return r.Action == "QUERY_AC6D"; });
    ASSERT_NE(query, requests.end());
    EXPECT_EQ(query->Fields().at("CHECK"), "2");
    EXPECT_EQ(query->Fields().at("UNIT_NO"), kUnit);
    ASSERT_TRUE(HasDataRow(Grid()));
    EXPECT_EQ(Cell("身份证号码", 1), id);
    EXPECT_EQ(Cell("社保处理状态", 1), "未提交");

    Child<QPushButton>(list, "btnOK")->click();
    QApplication::processEvents();
    ASSERT_FALSE(Form_SendReduceEmployeeInfo.isNull());
    TForm_SendReduceEmployeeInfo* send = Form_SendReduceEmployeeInfo;
    // The submit window lists the one unsubmitted leaver. Confirming sends its serial under
    // SUBMIT_AC6D_LS.
    EXPECT_EQ(DataRowCount(send->Grid()), 1);
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("提交数据成功！");
    Child<QPushButton>(send, "BitBtn_Detail")->click();
    ASSERT_EQ(RequestsOf("SUBMIT_AC6D_LS").size(), 1u);
    EXPECT_EQ(RequestsOf("SUBMIT_AC6D_LS")[0].Fields().at("BAEBA8"), kept[0].Serial);
    // After submission the store holds the leaver with status "3", which the list shows as 已提交未审核.
    EXPECT_EQ(store->Find(kept[0].Serial)->Status, "3");
}

}  // namespace

namespace {
// The leaver list from the keyboard: Tab and Ctrl+Tab leave the grid for the
// window's buttons, and Return or keypad Enter on the focused 减员操作 opens
// a new entry.
TEST_F(LeaverListWindow, TheListIsWalkedWithTheKeyboard) {
    Open();
    // Key events only reach the list once the main window is active, so the test waits for that.
    main->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == main; }));
    for (const auto modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        // Both plain Tab and Ctrl+Tab must move focus out of the grid to another widget inside the
        // list.
        Grid()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), Grid());
        QTest::keyClick(Grid(), Qt::Key_Tab, modifiers);
        EXPECT_NE(QApplication::focusWidget(), Grid()) << modifiers;
        EXPECT_TRUE(list->isAncestorOf(QApplication::focusWidget())) << modifiers;
    }
    auto* add = Child<QPushButton>(list, "BitBtn_Detail");
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        // Back from the entry window the frame takes the keys again.
        main->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == main; }));
        add->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), add);
        const OpenedLeaverEntry fresh = CatchLeaverEntry(
            [&, key = key, modifiers = modifiers] { QTest::keyClick(add, key, modifiers); });
        EXPECT_TRUE(fresh.Opened) << key;
        EXPECT_EQ(fresh.Mode, "减员") << key;
    }
}
}  // namespace

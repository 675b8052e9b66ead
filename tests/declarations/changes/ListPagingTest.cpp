// The change lists page the unit's declarations and persons: the form, the
// requests of every page in both modes and both kinds, the page labels and
// buttons, activation after paging and the nothing-found texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "declarations/changes/ChangeListFixture.h"
#include "declarations/changes/Unit_BatchImportUpdateEmData.h"
#include "declarations/changes/Unit_BatchImportUpdateTxData.h"
#include "declarations/changes/Unit_ZZEmployeeInfo.h"
#include "shell/UnitPagedList.h"
#include "support/qt/ScreenFit.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Fixture helpers that read a change list's paging state and check it against the pager of the
// fixture, which here serves six rows over three pages, so two rows fall on each page.
class ChangeListPaging : public ChangeListFixture {
protected:
    // Snapshot of one paging state; the page number is stored as text so it compares directly with
    // the label parts. Last is the 上一页 button (btnLast) and Next is 下一页 (BtnNext).
    struct Seen {
        std::string Page, Label, Rows;
        bool Last, Next;
    };
    // The braced values fill Seen in field order: page number, page label, row-count label, then
    // whether btnLast and BtnNext are enabled.
    Seen Look(TChangeListWindow* w) {
        return {std::to_string(w->PageNo()), Child<QLabel>(w, "lblCount")->text().toStdString(),
                Child<QLabel>(w, "lRowCount")->text().toStdString(),
                Child<QPushButton>(w, "btnLast")->isEnabled(),
                Child<QPushButton>(w, "BtnNext")->isEnabled()};
    }
    // Checks the page number, both labels and both buttons for the given page. It assumes three
    // pages and six records, whatever the mode.
    void ExpectPage(TChangeListWindow* w, int page, bool last, bool next) {
        const Seen s = Look(w);
        EXPECT_EQ(s.Page, std::to_string(page));
        EXPECT_EQ(s.Label, "第【" + std::to_string(page) + "】页/共【3】页");
        EXPECT_EQ(s.Rows, "共有【6】条记录");
        EXPECT_EQ(s.Last, last);
        EXPECT_EQ(s.Next, next);
        // Two rows per page put row 1 of page p at person 2p-1. For example, page 2 starts with 人3
        // and page 3 with 人5.
        EXPECT_EQ(CellByTitle(Grid(w), "姓名", 1), "人" + std::to_string(page * 2 - 1));
    }
    // Pages forward to 3 and back to 1; every request is the mode's action
    // with the expected body for its page.
    void PageThrough(TChangeListWindow* w, const std::string& action,
                     const std::function<std::string(const std::string&)>& body) {
        // Walks forward to page 3 and back to page 1, so each button is clicked from both a middle
        // and an end page. 上一页 should be enabled exactly when page > 1 and 下一页 exactly when page <
        // 3. On page 3, for example, that gives last=true and next=false.
        for (auto [button, page] :
             {std::pair{"BtnNext", 2}, {"BtnNext", 3}, {"btnLast", 2}, {"btnLast", 1}}) {
            SCOPED_TRACE(std::string(button) + " " + std::to_string(page));
            // Clearing before each click makes the single request counted below belong to this
            // click alone.
            agency.ClearRequests();
            Child<QPushButton>(w, button)->click();
            const auto sent = RequestsOf(action);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].Body, body(std::to_string(page)));
            ExpectPage(w, page, page > 1, page < 3);
        }
    }
};

TEST_F(ChangeListPaging, TheFormOfBothKinds) {
    struct Case {
        bool retirees;
        const char *title, *group, *staffText;
        // Pairs of object name and expected caption for buttons that must show, then names that
        // must be hidden. The same object name plays different roles in the two kinds: BitBtn1 is
        // 明细 in the active list but 退出 in the retiree list, and BitBtn3 is 提交 versus 明细.
        std::vector<std::pair<const char*, const char*>> buttons;  // shown
        std::vector<const char*> hidden;
    };
    const Case cases[] = {
        {false,
         "在职人员信息",
         "在职人员修改信息查询",
         "查询在职员工信息",
         {{"BitBtn4", "查询"},
          {"BitBtn_Query", "查询"},
          {"BitBtn_Detail", "修改"},
          {"BitBtn1", "明细"},
          {"BitBtn_del", "删除"},
          {"BitBtn3", "提交"},
          {"BitBtn5", "批量修改"},
          {"BitBtn_Quit", "退出"}},
         {}},
        {true,
         "退休人员信息",
         "退休人员修改信息查询",
         "查询退休员工信息",
         {{"BitBtn4", "查询"},
          {"BitBtn2", "修改"},
          {"BitBtn3", "明细"},
          {"BitBtn_del", "删除"},
          {"BitBtn6", "提交"},
          {"BitBtn7", "批量修改"},
          {"BitBtn1", "退出"}},
         {"BitBtn_Detail", "BitBtn_Quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TChangeListWindow* w = Open(c.retirees);
        EXPECT_EQ(w->windowTitle(), c.title);
        EXPECT_EQ(Child<QGroupBox>(w, "GroupBox_Filter")->title(), c.group);
        EXPECT_EQ(Child<QRadioButton>(w, "RadioButton1")->text(), "查询申报信息");
        EXPECT_EQ(Child<QRadioButton>(w, "RadioButton2")->text(), c.staffText);
        EXPECT_EQ(Child<QCheckBox>(w, "cbYGXS")->text(), "用工形式为空");
        // rfind with start position 0 only matches at index 0, so this tests that the note begins
        // with the prefix.
        EXPECT_EQ(
            Child<QLabel>(w, "Label_Note")->text().toStdString().rfind("（信息修改）注意：", 0),
            0u);
        for (const auto& [name, text] : c.buttons) {
            auto* b = Child<QPushButton>(w, name);
            EXPECT_EQ(b->text(), text) << name;
            EXPECT_FALSE(b->isHidden()) << name;
        }
        for (const char* name : c.hidden) EXPECT_TRUE(Child<QPushButton>(w, name)->isHidden());
        // 批量修改 opens the batch import of its kind, owned by no list.
        Child<QPushButton>(w, c.retirees ? "BitBtn7" : "BitBtn5")->click();
        // Each kind's batch import is reached through its own global guarded pointer. The cast
        // gives both branches of the conditional one type. With no parent the dialog has no owner,
        // so the test deletes it itself.
        QDialog* batch = c.retirees ? static_cast<QDialog*>(Form_BatchImportUpdateTxData.data())
                                    : Form_BatchImportUpdateEmData.data();
        ASSERT_NE(batch, nullptr);
        EXPECT_TRUE(batch->isVisible());
        EXPECT_EQ(batch->parent(), nullptr);
        delete batch;

        AdvStringGrid* grid = Grid(w);
        // Columns 13 and 14 (status and refusal reason) stay visible, while 邮政编码 at column 15 and
        // every column after it up to 75 are hidden. Column 0 is not checked.
        ASSERT_EQ(grid->AllColCount(), 76);
        EXPECT_EQ(grid->Cells(13, 0), "社保处理状态");
        EXPECT_EQ(grid->Cells(14, 0), "未通过原因");
        EXPECT_EQ(grid->Cells(15, 0), "邮政编码");
        EXPECT_EQ(grid->Cells(75, 0), "导入流水号");
        for (int col = 1; col < 76; ++col) EXPECT_EQ(grid->IsHiddenColumn(col), col >= 15) << col;
        // Declaration rows: codes and the status as texts, dates reformatted,
        // the carried values in their hidden columns.
        EXPECT_EQ(CellByTitle(grid, "性别", 1), "代码一");
        EXPECT_EQ(CellByTitle(grid, "出生日期", 1), "1990-03-07");
        EXPECT_EQ(CellByTitle(grid, "养老参保标志", 1), "参保缴费");
        EXPECT_EQ(CellByTitle(grid, "社保处理状态", 1), "未提交");
        EXPECT_EQ(CellByTitle(grid, "导入流水号", 2), "IMP2");
        EXPECT_EQ(CellByTitle(grid, "个人初始顺序号", 2), "P92");
        // The join-status filter starts differently per kind: 终止参保 for retirees, 参保缴费 for active
        // staff.
        EXPECT_EQ(Child<QComboBox>(w, "DbJoinStatus")->currentText(),
                  c.retirees ? "终止参保" : "参保缴费");
        w->close();
        // Processing pending deferred deletions makes the closed window go away before the next
        // iteration opens the other kind.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opening lists page 1 of every declaration; 下一页 and 上一页 page through
// three pages in declaration mode, then in staff mode with 用工形式为空
// ticked (AAC013 on every page), for both kinds.
TEST_F(ChangeListPaging, ThreePagesInBothModesOfBothKinds) {
    for (bool retirees : {false, true}) {
        SCOPED_TRACE(retirees ? "retirees" : "active staff");
        // Resets the page number kept under that window's class name to 1 before opening, because
        // the opening request is expected to ask for page 1.
        PageNoOf(retirees ? "TForm_EmployeeTxInfo" : "TForm_EmployeeInfoDetial") = 1;
        agency.ClearRequests();
        TChangeListWindow* w = Open(retirees);
        const std::string unit = kUnit;
        // Body of a declaration query for a page. The filters are empty, so IDD, NAME and CHECK go
        // out blank, and the retiree kind inserts AAC008=002 between CURRENT_PAGE and CHECK. Field
        // order matters because the whole body is compared.
        auto declarations = [&](const std::string& page) {
            std::vector<std::string> lines{"action=QUERY_MODIFYED_INFO", "UNIT_NO=" + unit,
                                           "IDD=", "NAME=", "CURRENT_PAGE=" + page};
            if (retirees) lines.push_back("AAC008=002");
            lines.push_back("CHECK=");
            return FormBody(lines);
        };
        auto opening = RequestsOf("QUERY_MODIFYED_INFO");
        ASSERT_EQ(opening.size(), 1u);
        EXPECT_EQ(opening[0].Body, declarations("1"));
        ExpectPage(w, 1, false, true);
        PageThrough(w, "QUERY_MODIFYED_INFO", declarations);

        // Staff mode: the labels and buttons start from nothing.
        Child<QRadioButton>(w, "RadioButton2")->click();
        // Switching to staff mode resets the labels to zero pages and records. It also hides the
        // status and reason columns (13, 14), disables 删除 and hides the check-status box, since
        // persons carry no declaration status.
        EXPECT_EQ(w->ListMode(), "2");
        EXPECT_EQ(Look(w).Label, "第【0】页/共【0】页");
        EXPECT_EQ(Look(w).Rows, "共有【0】条记录");
        EXPECT_FALSE(Look(w).Next);
        EXPECT_TRUE(Grid(w)->IsHiddenColumn(13));
        EXPECT_TRUE(Grid(w)->IsHiddenColumn(14));
        EXPECT_FALSE(Child<QPushButton>(w, "BitBtn_del")->isEnabled());
        EXPECT_TRUE(Child<QComboBox>(w, "CbCheckStatus")->isHidden());
        Child<QCheckBox>(w, "cbYGXS")->setChecked(true);
        // The name filter is expected trimmed (AAC003=人), 暂停缴费 is sent as BAEAF1=002, and the
        // ticked 用工形式为空 adds AAC013=1 on every page.
        Child<QLineEdit>(w, "EdtName")->setText(" 人 ");
        Child<QComboBox>(w, "DbJoinStatus")->setCurrentText("暂停缴费");
        auto persons = [&](const std::string& page) {
            std::vector<std::string> lines{
                "action=QUERY_AC1A_INFO", "AAB001=" + unit, "AAC002=", "AAC003=人", "BAEAF1=002",
                "CURRENT_PAGE=" + page,   "AAC013=1"};
            if (retirees) lines.push_back("AAC008=002");
            return FormBody(lines);
        };
        agency.ClearRequests();
        Child<QPushButton>(w, "BitBtn4")->click();
        ASSERT_EQ(RequestsOf("QUERY_AC1A_INFO").size(), 1u);
        EXPECT_EQ(RequestsOf("QUERY_AC1A_INFO")[0].Body, persons("1"));
        ExpectPage(w, 1, false, true);
        // The persons' list translates sex and the flag, shows no status.
        EXPECT_EQ(CellByTitle(Grid(w), "性别", 1), "代码一");
        // Persons' rows leave the status column empty.
        EXPECT_EQ(CellByTitle(Grid(w), "社保处理状态", 1), "");
        PageThrough(w, "QUERY_AC1A_INFO", persons);
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// After paging to page 3, another window in front and this one back: the
// filters are cleared, page 1 of every declaration is shown, and 下一页
// asks for page 2 of that list.
TEST_F(ChangeListPaging, ActivationAfterPagingStartsAgainFromPageOne) {
    TChangeListWindow* w = Open(false);
    // The filters are filled only after the first 下一页, so they are in place while the list sits on
    // a later page. The test then checks that activation wipes them.
    Child<QPushButton>(w, "BtnNext")->click();
    Child<QLineEdit>(w, "EdtIdd")->setText("110101");
    Child<QLineEdit>(w, "EdtName")->setText("某");
    Child<QComboBox>(w, "CbCheckStatus")->setCurrentText("审核通过");
    Child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(w->PageNo(), 3);

    // Gives the submit window's opening query an empty successful reply so it can open and take
    // the front.
    agency.OnAction("QUERY_AC6A_LS", XmlReply({}));
    OpenSendUpdateEmployeeInfo();
    QApplication::processEvents();
    agency.ClearRequests();
    // Bringing the staff change list back activates w again. Exactly one declaration query must
    // follow, for page 1, with IDD, NAME and CHECK blank.
    OpenEmployeeInfoDetial();
    QApplication::processEvents();
    const auto sent = RequestsOf("QUERY_MODIFYED_INFO");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Fields().at("CURRENT_PAGE"), "1");
    EXPECT_EQ(sent[0].Fields().at("IDD"), "");
    EXPECT_EQ(sent[0].Fields().at("NAME"), "");
    EXPECT_EQ(sent[0].Fields().at("CHECK"), "");
    EXPECT_EQ(Child<QLineEdit>(w, "EdtIdd")->text(), "");
    EXPECT_EQ(Child<QComboBox>(w, "CbCheckStatus")->currentText().trimmed(), "");
    ExpectPage(w, 1, false, true);

    agency.ClearRequests();
    Child<QPushButton>(w, "BtnNext")->click();
    // Page 2 here, not 4, shows that activation reset the page counter to 1 along with the
    // filters.
    EXPECT_EQ(RequestsOf("QUERY_MODIFYED_INFO").at(0).Fields().at("CURRENT_PAGE"), "2");
    EXPECT_EQ(RequestsOf("QUERY_MODIFYED_INFO").at(0).Fields().at("CHECK"), "");
}

// Nothing found: each mode says so in its own words after 查询; the active
// window disables 修改 until the next 查询, the retiree window never.
TEST_F(ChangeListPaging, NothingFoundInEachModeAndKind) {
    for (bool retirees : {false, true}) {
        SCOPED_TRACE(retirees ? "retirees" : "active staff");
        // Six rows for the opening, then none for 查询, so the empty result replaces a filled list.
        pager.Rows = 6;
        TChangeListWindow* w = Open(retirees);
        QPushButton* modify = Child<QPushButton>(w, retirees ? "BitBtn2" : "BitBtn_Detail");
        pager.Rows = 0;
        user.ExpectMessage("未检索到满足条件的数据！");
        Child<QPushButton>(w, "BitBtn4")->click();
        EXPECT_EQ(Look(w).Label, "第【0】页/共【0】页");
        EXPECT_EQ(Look(w).Rows, "共有【0】条记录");
        EXPECT_FALSE(Look(w).Last);
        EXPECT_FALSE(Look(w).Next);
        // After an empty declaration query the active window disables 修改, while the retiree window
        // leaves it enabled.
        EXPECT_EQ(modify->isEnabled(), retirees);

        Child<QRadioButton>(w, "RadioButton2")->click();
        // The staff-mode text differs from the declaration-mode one: it has surrounding spaces and
        // an ASCII exclamation mark. The next check pins the exact text.
        user.ExpectMessage(" 未检索到满足条件的数据! ");
        w->BitBtn_QueryClick();
        EXPECT_EQ(user.Prompts().back().Text, " 未检索到满足条件的数据! ");
        pager.Rows = 6;
        // A later query that finds rows enables 修改 again and shows page 1 of three.
        Child<QPushButton>(w, "BitBtn_Query")->click();
        EXPECT_TRUE(modify->isEnabled());
        ExpectPage(w, 1, false, true);
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The filter boxes send their codes.
TEST_F(ChangeListPaging, FilterBoxesSendTheirCodes) {
    TChangeListWindow* w = Open(false);
    // Each check-status text and the CHECK code the declaration query sends for it.
    const std::pair<const char*, const char*> checks[] = {
        {"审核通过", "0"}, {"未提交", "2"}, {"已提交未审核", "3"}, {"审核不通过", "1"}};
    for (const auto& [text, code] : checks) {
        Child<QComboBox>(w, "CbCheckStatus")->setCurrentText(text);
        w->BitBtn_QueryClick();
        EXPECT_EQ(agency.LastRequest().Fields().at("CHECK"), code) << text;
    }
    Child<QRadioButton>(w, "RadioButton2")->click();
    // In staff mode each join-status text maps to a three-digit BAEAF1 code. With 用工形式为空 unticked,
    // AAC013 must be absent from the request rather than sent empty.
    const std::pair<const char*, const char*> joins[] = {
        {"未参保", "000"}, {"参保缴费", "001"}, {"暂停缴费", "002"}, {"终止参保", "003"}};
    for (const auto& [text, code] : joins) {
        Child<QComboBox>(w, "DbJoinStatus")->setCurrentText(text);
        w->BitBtn_QueryClick();
        EXPECT_EQ(agency.LastRequest().Fields().at("BAEAF1"), code) << text;
        EXPECT_EQ(agency.LastRequest().Fields().count("AAC013"), 0u);
    }
}

}  // namespace

// At 1024×768 with the navigation panel open every button of the change
// lists, the submit windows and the staff list is on screen, 退出 included.
TEST_F(ChangeListPaging, FitsA1024By768ScreenWithTheNavigationOpen) {
    // The normal window state lets the resize to 1024×768 take effect, and the navigation panel is
    // then set to 183 pixels wide.
    main->setWindowState(Qt::WindowNoState);
    main->resize(1024, 768);
    main->SetNavigationWidth(183);
    QApplication::processEvents();
    // Each entry pairs a trace name with an opener. The staff list's opener result is not used;
    // its window is read afterwards from its global guarded pointer.
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> windows = {
        {"staff changes", [] { return OpenEmployeeInfoDetial(); }},
        {"retiree changes", [] { return OpenEmployeeTxInfo(); }},
        {"staff submit", [] { return OpenSendUpdateEmployeeInfo(); }},
        {"retiree submit", [] { return OpenSendUpdateEmployeeTxInfo(); }},
        {"active staff",
         [] {
             OpenZZEmployeeInfo();
             return Form_ZZEmployeeInfo.data();
         }},
    };
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        QWidget* w = open();
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        // An empty list means no button of the window was reported as lying off the main window's
        // screen area.
        EXPECT_EQ(ButtonsOffScreen(main, w), std::vector<std::string>{});
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

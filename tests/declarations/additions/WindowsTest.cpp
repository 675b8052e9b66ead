// The list, entry and submit windows on the offscreen platform, and the road
// of one request end to end with a SoftHSM2 key and the local agency.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>

#include "declarations/additions/AdditionNavigation.h"
#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_AddEmployeeDetial.h"
#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"
#include "declarations/additions/Unit_SendAddEmployeeInfo.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/common/DeclarationList.h"
#include "declarations/common/DeclarationPrints.h"
#include "declarations/common/DeclarationStatus.h"
#include "declarations/common/InsuranceRules.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "shell/SoftHsmToken.h"
#include "shell/Unit_Progress.h"
#include "support/LostAnswer.h"
#include "support/RequestBodies.h"
#include "support/qt/MainWindowTestAccess.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class Windows : public AdditionsFixture {
protected:
    void SetUp() override {
        AdditionsFixture::SetUp();
        // Child windows show only inside a shown frame.
        MainWindowTestAccess::SkipFirstShow(*main);
        main->show();
    }
    // Answers every QUERY_AC6C with one AC6C_LIST row per status, the i-th row carrying ID<i> and
    // serial S<i>. For example {"0", "2"} gives ID0/S0 with status "0" and ID1/S1 with status "2".
    // The grid shows a header at row 0, so it holds statuses.size() + 1 rows. The statuses are
    // captured by value because the handler is kept by the agency after this call returns.
    void ListRows(const std::vector<std::string>& statuses) {
        agency.OnAction("QUERY_AC6C", [statuses](const RecordedRequest&) {
            std::vector<XmlElement> rows;
            for (size_t i = 0; i < statuses.size(); ++i)
                rows.push_back({"AC6C_LIST",
                                {{"AAB001", kUnit},
                                 {"AAC002", "ID" + std::to_string(i)},
                                 {"AAC003", "某人"},
                                 {"BAEA88", statuses[i]},
                                 {"BAEBA7", "S" + std::to_string(i)},
                                 {"BAEAF1", "1"}}});
            return XmlReply(rows);
        });
    }
    // Answers every QUERY_AC6C_LS with count rows, all with BAEA88 "2" and serials S0 to
    // S<count-1>. The submit window lists these rows, so count sets how many rows can be ticked.
    void SubmittableRows(int count) {
        agency.OnAction("QUERY_AC6C_LS", [count](const RecordedRequest&) {
            std::vector<XmlElement> rows;
            for (int i = 0; i < count; ++i)
                rows.push_back({"AC6C_LIST",
                                {{"AAB001", kUnit},
                                 {"AAC002", "ID" + std::to_string(i)},
                                 {"BAEA88", "2"},
                                 {"BAEBA7", "S" + std::to_string(i)}}});
            return XmlReply(rows);
        });
    }
};

TEST_F(Windows, RowsTakeTheirStatusColoursAndOnlyUnsubmittedMayChange) {
    ListRows({"0", "1", "2", "3"});
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    AdvStringGrid* grid = Child<AdvStringGrid>(list, "AdvStringGrid_Main");
    // Four statuses give five rows: the header plus one row per status, in the order given.
    ASSERT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Cells(9, 1), "审核通过");
    // Row 1 (status "0") has no colour set. Rows 2 to 4 each take a colour fixed by their status,
    // and row 3 takes the palette's button colour rather than a fixed RGB value.
    EXPECT_FALSE(grid->RowColor(1).isValid());
    EXPECT_EQ(grid->RowColor(2), QColor(216, 228, 248));
    EXPECT_EQ(grid->RowColor(3), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(grid->RowColor(4), QColor(192, 220, 192));
    // Column 10 is hidden, while column 9, which holds the status text, stays visible.
    EXPECT_TRUE(grid->IsHiddenColumn(10));
    EXPECT_FALSE(grid->IsHiddenColumn(9));

    // Rows 1, 2 and 4 have statuses "0", "1" and "3", and each refuses both change and deletion.
    // Each expected message is queued just before the click that raises it.
    for (int row : {1, 2, 4}) {
        SCOPED_TRACE(row);
        grid->SetRow(row);
        user.ExpectMessage("已提交或已审核的不能修改！");
        list->btnModifyClick();
        user.ExpectMessage("已提交或已审核的记录不能删除！");
        list->btnDeleteClick();
    }
    // Deleting an unsubmitted row needs a Yes.
    grid->SetRow(3);
    user.ExpectQuestion(false, "是否删除当前选择的记录！");
    list->btnDeleteClick();
    // Answering No sends nothing, so no handler for the delete action is needed yet.
    EXPECT_TRUE(RequestsOf("DELETE_NEW_EMPLOYEE_INFO").empty());
    user.ExpectQuestion(true, "是否删除当前选择的记录！");
    user.ExpectMessage("删除数据成功！");
    agency.OnAction("DELETE_NEW_EMPLOYEE_INFO", XmlReply({}));
    list->btnDeleteClick();
    const auto deletes = RequestsOf("DELETE_NEW_EMPLOYEE_INFO");
    ASSERT_EQ(deletes.size(), 1u);
    // Row 3 holds the third status, whose serial is S2, so the delete names that row alone.
    EXPECT_EQ(deletes[0].Fields().at("BAEBA7"), "S2");
    EXPECT_EQ(deletes[0].Fields().at("XGBZ"), "1");
    list->close();
}

// A deletion whose answer was lost may have been done: the clerk is told
// so, and the list does not claim it.
TEST_F(Windows, ADeletionWhoseAnswerIsLostIsToldAsUnknown) {
    ListRows({"2"});  // unsubmitted
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    Child<AdvStringGrid>(list, "AdvStringGrid_Main")->SetRow(1);
    // The deletion reaches the agency, but its answer never arrives whole.
    agency.OnAction("DELETE_NEW_EMPLOYEE_INFO", LostAnswer());
    user.ExpectQuestion(true, "是否删除当前选择的记录！");
    // The click must throw EReplyLostException. Returning normally would mean the window had taken
    // the deletion as done.
    try {
        list->btnDeleteClick();
        ADD_FAILURE() << "a lost answer taken as deleted";
    } catch (const EReplyLostException& e) {
        EXPECT_EQ(e.Message(),
                  "删除结果未知：请求已发出，但没有收到服务器的回答，删除可能已经完成。\n"
                  "原因：连接在传输途中中断，数据没有完整收到，请稍后再试。\n"
                  "请先“查询”，确认删除是否已经完成，再决定是否重做，以免重复申报。");
    }
    // Exactly one request went out, so the lost answer is not followed by a retry.
    EXPECT_EQ(RequestsOf("DELETE_NEW_EMPLOYEE_INFO").size(), 1u);
    list->close();
}

// A list cut off mid-way says so, not that the server could not be reached;
// one past the reply cap says it is too large and to narrow the query.
TEST_F(Windows, AListCutOffOrTooLargeSaysWhatHappened) {
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    std::vector<XmlElement> rows;
    // Two hundred rows make a body large enough that cutting it in half leaves a broken reply.
    for (int i = 0; i < 200; ++i)
        rows.push_back({"AC6C_LIST", {{"AAB001", kUnit}, {"AAC002", "ID" + std::to_string(i)}}});
    Reply cut = XmlReply(rows);
    // BreakAfter ends the transfer halfway through the body, so the client gets only part of the
    // reply.
    cut.BreakAfter = cut.Body.size() / 2;
    const Reply whole = XmlReply(rows);
    // The program's limits are saved so that each case starts from them and they can be put back
    // afterwards.
    const TransferLimits before = GetTransferLimits();
    struct Case {
        const char* What;
        Reply Answer;
        // In the "too large" case the cap is the body's size minus one, so the whole reply is just
        // one byte over it.
        std::uint64_t Cap;  // the reply cap of the case (0: the program's)
        const char* Told;
    } cases[] = {
        {"cut", cut, 0, "连接在传输途中中断，数据没有完整收到，请稍后再试。"},
        {"too large", whole, whole.Body.size() - 1,
         "服务器的应答太大，无法显示：请缩小查询范围（如按单位、身份证号码或日期）后再查询。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TransferLimits limits = before;
        // A cap of 0 keeps the saved limit, so the cut reply is judged only by its break.
        if (c.Cap) limits.MaxReplyBytes = c.Cap;
        SetTransferLimits(limits);
        agency.OnAction("QUERY_AC6C", c.Answer);
        try {
            // The query must fail with the case's text, and a normal return is counted as a
            // failure.
            list->BitBtn_QueryClick();
            ADD_FAILURE() << "no failure";
        } catch (const EASCException& e) {
            EXPECT_EQ(e.Message(), c.Told);
        }
    }
    // The saved limits are restored so that the list's closing and later tests use the program's
    // cap.
    SetTransferLimits(before);
    list->close();
}

TEST_F(Windows, AQueryWithoutListSaysSoAndSendsNoDates) {
    agency.OnAction("QUERY_AC6C", XmlReply({}));
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    // With CheckBox1 unticked, the query sends BEGINDATE empty instead of a date.
    Child<QCheckBox>(list, "CheckBox1")->setChecked(false);
    user.ExpectMessage("没有检索到满足条件的数据！");
    list->BitBtn_QueryClick();
    // LastRequest is the query just sent, since the empty reply triggers no other request.
    const auto f = agency.LastRequest().Fields();
    EXPECT_EQ(f.at("BEGINDATE"), "");
    EXPECT_EQ(f.at("UNIT_NO"), kUnit);
    EXPECT_FALSE(HasDataRow(Child<AdvStringGrid>(list, "AdvStringGrid_Main")));
    list->close();
}

TEST_F(Windows, SubmitNeedsATickedRowAndSendsFortyAtATime) {
    // Forty-one rows make two requests at forty per request: forty in the first and one in the
    // second.
    SubmittableRows(41);
    TForm_SendAddEmployeeInfo* send = OpenSendAddEmployeeInfo();
    QApplication::processEvents();
    // The submit window opens with every row ticked.
    ASSERT_TRUE(Child<QCheckBox>(send, "ChSelectAll")->isChecked());
    Child<QCheckBox>(send, "ChSelectAll")->setChecked(false);
    // The handler is called by hand after the box is set, so that every row is unticked before the
    // submit is tried.
    send->ChSelectAllClick();
    // The confirmation comes before the check for ticked rows, so the clerk sees both, and nothing
    // is sent.
    user.ExpectQuestion(true, "请认真核对提交数据，数据提交后无法更改和撤销！");
    user.ExpectMessage("请选择要提交的记录！");
    send->btnSubmitClick();
    EXPECT_TRUE(RequestsOf("SUBMIT_AC6C_LS").empty());

    // A click in 选择 toggles that row; a click elsewhere does not.
    AdvStringGrid* grid = Child<AdvStringGrid>(send, "AdvStringGrid_Main");
    // Column 3 is not the selection column, so the click leaves row 1 unticked.
    send->AdvStringGrid_MainClickCell(1, 3);
    bool ticked = true;
    // GetCheckBoxState reports whether the cell holds a box and writes the box's state into
    // ticked. Seeding ticked with true shows that false was really read.
    ASSERT_TRUE(grid->GetCheckBoxState(send->SelectCol(), 1, ticked));
    EXPECT_FALSE(ticked);
    send->AdvStringGrid_MainClickCell(1, send->SelectCol());
    grid->GetCheckBoxState(send->SelectCol(), 1, ticked);
    EXPECT_TRUE(ticked);

    Child<QCheckBox>(send, "ChSelectAll")->setChecked(true);
    send->ChSelectAllClick();
    agency.OnAction("SUBMIT_AC6C_LS", XmlReply({}));
    // The shorter text is the start of the same confirmation asked at the first submit.
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("提交数据成功！");
    send->btnSubmitClick();
    const auto submits = RequestsOf("SUBMIT_AC6C_LS");
    // All 41 rows are ticked, so they go as 40 and then 1: two requests, in that order.
    ASSERT_EQ(submits.size(), 2u);
    EXPECT_EQ(Occurrences(submits[0].Body, "BAEBA7="), 40);
    EXPECT_EQ(Occurrences(submits[1].Body, "BAEBA7="), 1);
    // The second request carries S40, the serial of the 41st row.
    EXPECT_EQ(submits[1].Fields().at("BAEBA7"), "S40");
    EXPECT_EQ(submits[1].Fields().at("XGBZ"), "1");
    send->close();
}

// 45 ticked rows, the agency taking the first 40 and refusing the rest: the
// clerk is told how many went and why the others did not, the window lists
// what is still unsubmitted and the lists are told; no "提交数据成功！".
TEST_F(Windows, APartialSubmissionIsToldAndTheListsRefresh) {
    // Both handlers share the submitted serials and the submit counter, so they lock them around
    // every use.
    std::mutex m;
    std::set<std::string> submitted;
    int submits = 0;
    // The list holds only serials not yet accepted, so after a partial submit it shrinks to what
    // remains.
    agency.OnAction("QUERY_AC6C_LS", [&](const RecordedRequest&) {
        std::lock_guard lock(m);
        std::vector<XmlElement> rows;
        for (int i = 0; i < 45; ++i)
            if (!submitted.count("S" + std::to_string(i)))
                rows.push_back({"AC6C_LIST",
                                {{"AAB001", kUnit},
                                 {"AAC002", "ID" + std::to_string(i)},
                                 {"BAEA88", "2"},
                                 {"BAEBA7", "S" + std::to_string(i)}}});
        return XmlReply(rows);
    });
    agency.OnAction("SUBMIT_AC6C_LS", [&](const RecordedRequest& r) {
        std::lock_guard lock(m);
        // The second submit gets the agency's failure 9001. Only accepted requests record their
        // serials, so S40 to S44 stay unsubmitted.
        if (++submits == 2) {
            Reply busy;
            busy.Body = XmlFailure("9001", "数据库忙，请稍后再试");
            return busy;
        }
        for (const auto& [name, value] : FormFields(r.Body))
            if (name == "BAEBA7") submitted.insert(value);
        return XmlReply({});
    });
    // The listener object's lifetime bounds the subscription, and told gathers each change it
    // reports.
    QObject listener;
    std::vector<DeclarationChange> told;
    DeclarationChanges::Listen(&listener, [&](const DeclarationChange& c) { told.push_back(c); });

    TForm_SendAddEmployeeInfo* send = OpenSendAddEmployeeInfo();
    QApplication::processEvents();
    AdvStringGrid* grid = Child<AdvStringGrid>(send, "AdvStringGrid_Main");
    // Forty-five rows plus the header make 46.
    ASSERT_EQ(grid->RowCount(), 46);
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("已提交40条，其余5条没有提交");
    send->btnSubmitClick();
    // The whole message is PartialSubmitText for 40 of 45 rows, with the agency's reason.
    EXPECT_EQ(user.Prompts().back().Text, PartialSubmitText(40, 45, "数据库忙，请稍后再试"));
    // The refusal stops the submit after the second request, so no third one is sent.
    EXPECT_EQ(RequestsOf("SUBMIT_AC6C_LS").size(), 2u);
    // The list again: only the five not submitted, ticked for the next try.
    ASSERT_EQ(grid->RowCount(), 6);
    bool ticked = false;
    EXPECT_TRUE(grid->GetCheckBoxState(send->SelectCol(), 1, ticked) && ticked);
    // The two requests yield a single change event, of kind Addition and event Submitted.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Event, DeclarationEvent::Submitted);
    EXPECT_EQ(told[0].Kind, DeclarationKind::Addition);
    send->close();
}

// The second request is submitted but its answer comes back garbled: the
// clerk is told its outcome is unknown and to query first, and the list
// shows what is still unsubmitted.
TEST_F(Windows, ASubmissionWhoseAnswerIsLostIsToldAsUnknown) {
    // The state is held through shared pointers captured by value, so each handler keeps its own
    // reference to it rather than referring to locals of this test.
    auto m = std::make_shared<std::mutex>();
    auto submitted = std::make_shared<std::set<std::string>>();
    auto submits = std::make_shared<int>(0);
    agency.OnAction("QUERY_AC6C_LS", [=](const RecordedRequest&) {
        std::lock_guard lock(*m);
        std::vector<XmlElement> rows;
        for (int i = 0; i < 45; ++i)
            if (!submitted->count("S" + std::to_string(i)))
                rows.push_back({"AC6C_LIST",
                                {{"AAB001", kUnit},
                                 {"AAC002", "ID" + std::to_string(i)},
                                 {"BAEA88", "2"},
                                 {"BAEBA7", "S" + std::to_string(i)}}});
        return XmlReply(rows);
    });
    agency.OnAction("SUBMIT_AC6C_LS", [=](const RecordedRequest& r) {
        std::lock_guard lock(*m);
        // Serials are recorded before the reply is built, so the second request's five rows count
        // as submitted even though their answer is unreadable.
        for (const auto& [name, value] : FormFields(r.Body))
            if (name == "BAEBA7") submitted->insert(value);
        Reply reply = XmlReply({});
        // The second request's reply body is replaced by bytes that do not form a reply.
        if (++*submits == 2) reply.Body = "\x1f\x8b garbled";
        return reply;
    });
    TForm_SendAddEmployeeInfo* send = OpenSendAddEmployeeInfo();
    QApplication::processEvents();
    AdvStringGrid* grid = Child<AdvStringGrid>(send, "AdvStringGrid_Main");
    ASSERT_EQ(grid->RowCount(), 46);
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("结果未知");
    send->btnSubmitClick();
    const std::string text = user.Prompts().back().Text;
    // An rfind at position 0 that returns 0 means the message starts with this text. Here that
    // text is 40 done and 5 in the second request unknown.
    EXPECT_EQ(text.rfind("提交可能没有全部完成：已提交40条，第2批的5条结果未知：请求已发出，但没有"
                         "收到服务器的回答，这5条可能已经提交。\n原因：",
                         0),
              0u)
        << text;
    EXPECT_NE(
        text.find("\n请先“查询”，确认哪些已经提交（已提交的记录不会再列出），再提交其余的记录。"),
        std::string::npos)
        << text;
    // The rows whose answer was unreadable are not called unsubmitted.
    EXPECT_EQ(text.find("没有提交"), std::string::npos) << text;
    // All 45 went: the list is empty.
    EXPECT_EQ(RequestsOf("SUBMIT_AC6C_LS").size(), 2u);
    // The agency recorded all 45 serials, so the query after the submit returns no rows.
    EXPECT_FALSE(HasDataRow(grid));
    send->close();
}

// A submission whose second request the agency keeps but holds its answer:
// the progress window says what is waited for, the clerk stops the wait, and
// the five rows of that request are told as unknown, the 40 before as done.
TEST_F(Windows, AHeldSubmissionCanBeStoppedAndIsToldAsUnknown) {
    // Only the counter is shared, so an atomic is enough here and no mutex is needed.
    auto submits = std::make_shared<std::atomic<int>>(0);
    agency.OnAction("QUERY_AC6C_LS", [](const RecordedRequest&) {
        std::vector<XmlElement> rows;
        for (int i = 0; i < 45; ++i)
            rows.push_back({"AC6C_LIST",
                            {{"AAB001", kUnit},
                             {"AAC002", "ID" + std::to_string(i)},
                             {"BAEA88", "2"},
                             {"BAEBA7", "S" + std::to_string(i)}}});
        return XmlReply(rows);
    });
    agency.OnAction("SUBMIT_AC6C_LS", [submits](const RecordedRequest&) {
        Reply reply = XmlReply({});
        // The second reply is held back for two minutes, long enough for the progress window to be
        // stopped first.
        if (++*submits == 2) reply.Delay = std::chrono::minutes(2);
        return reply;
    });
    TForm_SendAddEmployeeInfo* send = OpenSendAddEmployeeInfo();
    QApplication::processEvents();
    ASSERT_EQ(Child<AdvStringGrid>(send, "AdvStringGrid_Main")->RowCount(), 46);
    std::string label;
    // The modal handler reads the progress window's label and presses its stop button while the
    // second request waits.
    onNextModal(
        [&](QWidget* w) {
            auto* box = qobject_cast<TForm_Progress*>(w);
            ASSERT_NE(box, nullptr);
            label = box->lbl1()->text().toStdString();
            box->btnStop()->click();
        },
        10000);
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("结果未知");
    send->btnSubmitClick();
    EXPECT_EQ(label, "数据提交中，请稍候...");
    const std::string text = user.Prompts().back().Text;
    // Stopping the wait leaves the first 40 rows as done and the second request's 5 as unknown.
    EXPECT_EQ(text.rfind("提交可能没有全部完成：已提交40条，第2批的5条结果未知：", 0), 0u) << text;
    EXPECT_NE(text.find("原因：已停止等待：请求已经发出，服务器可能已经处理了它，结果未知。"),
              std::string::npos)
        << text;
    // Stopping sends no more requests after the held one.
    EXPECT_EQ(RequestsOf("SUBMIT_AC6C_LS").size(), 2u);
    send->close();
}

// "打印" prints the approved rows up to the end date; "登记表打印" every data
// row, and nothing without a current data row.
TEST_F(Windows, PrintButtonsRenderTheListRows) {
    // The report templates are copied into the home directory's Reports folder, which the print
    // uses.
    std::filesystem::copy(PWMT_REPORTS_SOURCE_DIR, home.File("Reports"));
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    // Before any query there is no current data row, so the register print refuses with this
    // message.
    user.ExpectMessage(kSelectRecordToPrintText);
    Child<QPushButton>(list, "btnRegPrint")->click();

    // Two rows have status "0" and one has status "2"; only the two with status "0" should reach
    // the list print.
    ListRows({"0", "2", "0"});
    list->BitBtn_QueryClick();
    // The first-enrolment list prints the same form: the file named by this list.
    EXPECT_EQ(ProposedPrintFile([&] { Child<QPushButton>(list, "btnPrint")->click(); }),
              "企业职工基本养老保险参保人员增加申报表（新增参保员工信息）.pdf");
    const std::string listPdf = home.File("list.pdf").string();
    onNextPrintToFile(listPdf);
    Child<QPushButton>(list, "btnPrint")->click();
    const std::string listText = PdfText(listPdf);
    EXPECT_NE(listText.find(
                  Child<QDateEdit>(list, "dtpEDate")->date().toString("yyyy-MM-dd").toStdString()),
              std::string::npos);
    // Two rows are printed, matching the two rows with status "0".
    EXPECT_EQ(Occurrences(listText, "增员"), 2) << listText;

    const std::string formsPdf = home.File("forms.pdf").string();
    onNextPrintToFile(formsPdf);
    Child<QPushButton>(list, "btnRegPrint")->click();
    // The register print makes one page for each of the three data rows.
    EXPECT_EQ(PdfPageCount(formsPdf), 3);
    list->close();
}

// Navigation item → list → entry → lookup → SoftHSM2 signature → save →
// list refreshed → "录入数据成功！", with the save's bytes checked.
TEST_F(Windows, RoadOfOneRequest) {
    // The test needs a real token and is skipped where SoftHSM2 is missing.
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);

    // The navigation action is set here to open the list, so the click reaches
    // OpenAddEmployeeDetial.
    main->SetNavigationAction("增员", [] { OpenAddEmployeeDetial(); });
    main->NavigationItem("增员")->click();
    ASSERT_TRUE(
        waitUntil([] { return Form_AddEmployeeDetial && Form_AddEmployeeDetial->isVisible(); }));
    TForm_AddEmployeeDetial* list = Form_AddEmployeeDetial;
    // Opening the list sends its first query, and the test waits until that query is recorded.
    ASSERT_TRUE(waitUntil([&] { return !RequestsOf("QUERY_AC6C").empty(); }));

    const std::string id = "110101199003074514";
    user.ExpectMessage("录入数据成功！");
    // The handler runs when the entry window opens modally from the click on btnAdd below.
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_EditAddEmpleyeeInfo*>(w);
        ASSERT_NE(entry, nullptr);
        // The entry window opens with these defaults: the agency code, the injury box ticked and
        // the injury base range.
        EXPECT_EQ(Child<QLineEdit>(entry, "edtSbjgCode")->text(), "857100");
        EXPECT_TRUE(Child<QCheckBox>(entry, "cbGs")->isChecked());
        EXPECT_EQ(Child<QLabel>(entry, "Labelgs")->text(), "工伤基数范围(1800--9000)");
        Child<QLineEdit>(entry, "edtIDD")->setFocus();
        Child<QLineEdit>(entry, "edtIDD")->setText(QString::fromStdString(id));
        Child<QLineEdit>(entry, "edtGsjs")->setFocus(Qt::TabFocusReason);
        // Looking up the name depends on focus leaving the ID field. If that did not happen,
        // edtIDDExit is called directly.
        if (Child<QLineEdit>(entry, "edtName")->text().isEmpty())
            entry->edtIDDExit();  // no focus on a headless screen
        EXPECT_EQ(Child<QLineEdit>(entry, "edtName")->text(), "张三");
        Child<QLineEdit>(entry, "edtGsjs")->setText("3000");
        Child<QLineEdit>(entry, "edtSyjs")->setText("3000");
        entry->btnOKClick();
        // After a successful save the ID field is emptied for the next entry.
        EXPECT_TRUE(Child<QLineEdit>(entry, "edtIDD")->text().isEmpty());
        entry->reject();
    });
    Child<QPushButton>(list, "btnAdd")->click();

    const auto saves = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(saves.size(), 1u);
    const auto fields = saves[0].Fields();
    // The signed text is the signing date, unit number, person number, ID and injury and maternity
    // status, each followed by "||".
    const std::string signedText =
        "签名日期：2026年03月05日||单位编号：100200300||个人编号：1000000101||身份证号码：" + id +
        "||工伤生育增员状态：是||";
    // The signature in textSignData must verify against the token's certificate over the GBK form
    // of this text.
    EXPECT_TRUE(VerifyGbkSignature(token.CertBase64(), signedText, fields.at("textSignData")));
    const std::vector<std::string> lines = {"action=RECEIVE_ADD_EMPLOYEE_INFO_NEW",
                                            "AAB001=100200300",
                                            "AAC001=1000000101",
                                            "AAC002=" + id,
                                            "AAC003=张三",
                                            "BAEAF2=2012-07-01",
                                            "BAEAF1=1",
                                            "BAEAP2=",
                                            "BAEAP1=1",
                                            "BAEAP4=2026-03-05",
                                            "BAEAP3=001",
                                            "BAEAP6=2026-03-05",
                                            "BAEAP5=001",
                                            "BAEAP8=",
                                            "BAEAP7=1",
                                            "BAEAD0=2026-03-05",
                                            "AAB034=857100",
                                            "BAEA88=2",
                                            "BAEAQ6=0",
                                            "BAEBA7=",
                                            "BAEA87=3000",
                                            "BAEA89=3000",
                                            "XGBZ=1",
                                            "XXLX=01",
                                            "textCert=" + token.CertBase64(),
                                            "textOriginData=" + signedText,
                                            "textSignData=" + fields.at("textSignData"),
                                            "SignDate=2026年03月05日"};
    // The whole body is compared with the fields in this order, so any added, missing or reordered
    // field fails the test.
    EXPECT_EQ(saves[0].Body, FormBody(lines));

    // The list asked again and shows the new declaration, unsubmitted.
    AdvStringGrid* grid = Child<AdvStringGrid>(list, "AdvStringGrid_Main");
    // The save makes the list query again, and it now shows the header plus the new row.
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(3, 1), id);
    EXPECT_EQ(grid->Cells(9, 1), "未提交");
    EXPECT_EQ(grid->Cells(8, 1), "参保缴费");
    // The refresh query carries CHECK=2.
    EXPECT_EQ(RequestsOf("QUERY_AC6C").back().Fields().at("CHECK"), "2");
    list->close();
}

// The additions' navigation items: "增员" opens the list, "上传增员信息"
// the submit window with the unit's submittable requests.
TEST_F(Windows, NavigationOpensTheListAndTheSubmitWindow) {
    SubmittableRows(2);
    // Registering puts both additions items on main's navigation.
    RegisterAdditionNavigation(*main);
    QToolButton* item = main->NavigationItem("增员");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->click();
    ASSERT_TRUE(
        waitUntil([] { return Form_AddEmployeeDetial && Form_AddEmployeeDetial->isVisible(); }));

    QToolButton* submit = main->NavigationItem("上传增员信息");
    ASSERT_NE(submit, nullptr);
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    ASSERT_TRUE(waitUntil(
        [] { return Form_SendAddEmployeeInfo && Form_SendAddEmployeeInfo->isVisible(); }));
    TForm_SendAddEmployeeInfo* send = Form_SendAddEmployeeInfo;
    EXPECT_EQ(send->windowTitle(), "提交增员信息");
    EXPECT_EQ(DataRowCount(Child<AdvStringGrid>(send, "AdvStringGrid_Main")), 2);
    // The submit window asks for the logged-in unit's submittable rows.
    EXPECT_EQ(RequestsOf("QUERY_AC6C_LS").back().Fields().at("UNIT_NO"), kUnit);

    // A second click brings up the same window, not another.
    submit->click();
    QApplication::processEvents();
    // The second click shows the window that is already open instead of making another.
    EXPECT_EQ(Form_SendAddEmployeeInfo.data(), send);
    send->close();
    Form_AddEmployeeDetial->close();
}

// The road of an addition without the mouse: in the list, Tab leaves the grid
// and Return on 增员操作 opens the entry window; there the person is typed,
// Enter goes from field to field and saves as the default; in the submit
// window Tab reaches 提交 from the grid and Return submits.
TEST_F(Windows, TheAdditionRoadIsWalkedWithTheKeyboard) {
    ListRows({"1", "2"});
    SubmittableRows(2);
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", XmlReply({}));
    agency.OnAction("SUBMIT_AC6C_LS", XmlReply({}));
    // press sends a key to whatever has focus and fails the step if nothing has it.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    };
    main->activateWindow();
    // Keys reach widgets only in the active window, so main must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    // The test waits until the list has shown its two data rows before moving focus.
    ASSERT_TRUE(waitUntil(
        [&] { return DataRowCount(Child<AdvStringGrid>(list, "AdvStringGrid_Main")) == 2; }));
    auto* grid = Child<AdvStringGrid>(list, "AdvStringGrid_Main");
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    // Tab moves focus off the grid, but focus stays inside the list window.
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), grid);
    EXPECT_TRUE(list->isAncestorOf(QApplication::focusWidget()));

    bool typed = false;
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_EditAddEmpleyeeInfo*>(w);
        ASSERT_NE(entry, nullptr);
        // Keys reach the entry window once it has taken them from the list.
        entry->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == entry; }));
        auto* id = Child<QLineEdit>(entry, "edtIDD");
        id->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), id);
        QTest::keyClicks(id, "110101199003074514");
        // Return on the ID looks the person up and moves on to the injury base.
        press(Qt::Key_Return);  // looks the person up, on to the injury base
        EXPECT_EQ(Child<QLineEdit>(entry, "edtName")->text(), "张三");
        ASSERT_EQ(QApplication::focusWidget(), Child<QLineEdit>(entry, "edtGsjs"));
        QTest::keyClicks(QApplication::focusWidget(), "3000");
        press(Qt::Key_Return);  // on to the next control
        EXPECT_NE(QApplication::focusWidget(), Child<QLineEdit>(entry, "edtGsjs"));
        auto* maternity = Child<QLineEdit>(entry, "edtSyjs");
        // Up to five Tabs are pressed to reach the maternity base from wherever Return left the
        // focus.
        for (int i = 0; i < 5 && QApplication::focusWidget() != maternity; ++i) press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), maternity);
        QTest::keyClicks(maternity, "3000");
        press(Qt::Key_Tab);
        user.ExpectMessage("录入数据成功！");
        // Keypad Enter triggers the default button and saves the entry.
        press(Qt::Key_Enter, Qt::KeypadModifier);
        typed = true;
        // Escape closes the entry window, so the click that opened it returns.
        press(Qt::Key_Escape);
    });
    auto* add = Child<QPushButton>(list, "btnAdd");
    // Return on the focused 增员操作 button clicks it and opens the entry window.
    add->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    // typed shows that the modal handler ran to its end.
    EXPECT_TRUE(typed);
    ASSERT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size(), 1u);
    EXPECT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").front().Fields().at("AAC002"),
              "110101199003074514");

    TForm_SendAddEmployeeInfo* send = OpenSendAddEmployeeInfo();
    // The submit window shows inside main, so main is activated for the keys to reach it.
    main->activateWindow();
    ASSERT_TRUE(
        waitUntil([&] { return send->isVisible() && QApplication::activeWindow() == main; }));
    auto* sendGrid = Child<AdvStringGrid>(send, "AdvStringGrid_Main");
    auto* submit = Child<QPushButton>(send, "btnSubmit");
    sendGrid->setFocus(Qt::TabFocusReason);
    // Up to ten Tabs are pressed to go from the grid to 提交.
    for (int i = 0; i < 10 && QApplication::focusWidget() != submit; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), submit);
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("提交数据成功！");
    press(Qt::Key_Return);
    // Both ticked rows fit in one request.
    EXPECT_EQ(RequestsOf("SUBMIT_AC6C_LS").size(), 1u);
    send->close();
    list->close();
}

}  // namespace

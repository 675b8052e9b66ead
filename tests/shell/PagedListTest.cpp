/*
 * Tests the paged staff list window against a fake server that answers each QUERY_TEST_STAFF
 * request with two people per page. The fixture installs StaffServer as the handler and opens the
 * list as an MDI child. Run then drives one action per Step and checks five things: exactly one
 * request went out with the expected page field, and the page label, row label, button states,
 * page number and first grid name all match. StaffServer records every requested page, and its
 * Rows, SendTotals and Fail fields switch replies between full pages, missing totals, an empty
 * table and a failure. SetUp resets PageNoOf for the window class so each test starts at page 1.
 */
#include <map>

#include "shell/SharedWindowsFixture.h"
#include "shell/ShellFixture.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// A server that pages a list of people, two to a page.
struct StaffServer {
    // Rows is the number of people across all pages; the default 5 gives pages of 2, 2 and 1.
    int Rows = 5;
    bool SendTotals = true;
    bool Fail = false;
    std::vector<std::string> Pages;  // the page field of every request

    // The page field is recorded before the Fail check, so a failing reply still counts as one
    // request in Pages.
    Reply Answer(const RecordedRequest& request, const std::string& pageField) {
        auto fields = request.Fields();
        Pages.push_back(fields[pageField]);
        Reply r;
        if (Fail) {
            r.Body = XmlFailure("0002", "连接超时");
            return r;
        }
        // std::stoi throws if the page field is not a number.
        const int page = std::stoi(fields[pageField]);
        // Rounds up: 5 rows give (5+1)/2 = 3 pages, 1 row gives 1, and 0 rows give 0.
        const int pages = (Rows + 1) / 2;
        std::vector<XmlElement> elements;
        // Page p covers indexes 2(p-1) up to but not including min(Rows, 2p). Page 3 of 5 rows is
        // index 4 alone, named 人5, and any page past the end gives no rows.
        for (int i = (page - 1) * 2; i < std::min(Rows, page * 2); ++i)
            elements.push_back({"AC1A_LIST",
                                {{"AAC002", "ID" + std::to_string(i + 1)},
                                 {"AAC003", "人" + std::to_string(i + 1)}}});
        // An empty page answers with no table and no totals, which is the no-data case the tests
        // use.
        if (elements.empty()) return XmlReply({});
        // With SendTotals false the rows still come, so the window has to keep the totals from an
        // earlier reply.
        if (SendTotals) {
            elements.push_back({"TOTAL_PAGE", {{"TOTAL_PAGE", std::to_string(pages)}}});
            elements.push_back({"TOTAL_NUM", {{"TOTAL_NUM", std::to_string(Rows)}}});
        }
        return XmlReply(elements);
    }
};

// One user action and everything the window should show once it has been handled.
struct Step {
    const char* action;  // "query", "next", "prev"
    // The value the server must receive in its page field for this action, as text.
    const char* sentPage;
    const char* pageText;
    const char* rowText;
    // last is the expected enabled state of btnLast (上一页), and next is that of BtnNext (下一页).
    bool last, next;
    int pageNo;
    const char* firstName;  // name in the first data row, "" when empty
};

class PagedList : public ShellFixture {
protected:
    // The settings point the program at the fake agency, and a main form with unit number 1000123
    // becomes Form_MainPWMT before any list opens, which later tests check as UNIT_NO in requests.
    void SetUp() override {
        ShellFixture::SetUp();
        home.WriteSettings(agency.EndpointUrl());
        main = new TForm_MainPWMT();
        Form_MainPWMT = main;
        main->Login().UnitNo = "1000123";
        PageNoOf("TForm_TestStaffList") = 1;  // a fresh run for the window class
        // The default handler reads the plain page field; variant tests call Serve again with
        // their own field.
        Serve(kPageFieldPlain);
    }
    void TearDown() override {
        // The window is deleted here because tests that open it once do not delete it themselves.
        delete Form_TestStaffList.data();
        ShellFixture::TearDown();
    }
    void Serve(const std::string& pageField) {
        // pageField is captured by value, so each Serve call fixes which field Answer reads from
        // the request.
        agency.OnAction("QUERY_TEST_STAFF", [this, pageField](const RecordedRequest& r) {
            return server.Answer(r, pageField);
        });
    }
    // An existing window is reused, so a new variant only takes effect once the previous window is
    // deleted; the looping tests delete it at the end of each round for this reason.
    TForm_TestStaffList* Open(PagedListVariant variant = TForm_TestStaffList::DefaultVariant()) {
        if (!Form_TestStaffList)
            Form_TestStaffList = new TForm_TestStaffList(nullptr, std::move(variant));
        ShowMdiChild(Form_TestStaffList);
        return Form_TestStaffList;
    }
    // "query" clicks the window's own query button and "next"/"prev" click the pager's buttons.
    // Any other action, such as "first", calls QueryFirstPage directly.
    void Do(TForm_TestStaffList* w, const std::string& action) {
        const auto& c = w->Paged->GetControls();
        if (action == "query")
            w->BitBtn_Query()->click();
        else if (action == "next")
            c.BtnNext->click();
        else if (action == "prev")
            c.btnLast->click();
        else
            w->Paged->QueryFirstPage();
    }
    // Pages is cleared before each step so the size check proves the action sent exactly one
    // request. The ASSERT ends the step list at the first action that sent none or several.
    void Run(TForm_TestStaffList* w, const std::vector<Step>& steps) {
        const auto& c = w->Paged->GetControls();
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.action) + " -> " + s.pageText);
            server.Pages.clear();
            Do(w, s.action);
            ASSERT_EQ(server.Pages.size(), 1u);
            EXPECT_EQ(server.Pages[0], s.sentPage);
            EXPECT_EQ(c.lblCount->text().toStdString(), s.pageText);
            EXPECT_EQ(c.lRowCount->text().toStdString(), s.rowText);
            EXPECT_EQ(c.btnLast->isEnabled(), s.last);
            EXPECT_EQ(c.BtnNext->isEnabled(), s.next);
            EXPECT_EQ(w->Paged->PageNo(), s.pageNo);
            // Column 3 of the first data row holds the first person's name on the page; "" means
            // the grid has no data.
            EXPECT_EQ(w->AdvStringGrid_Main()->Cells(3, 1), s.firstName);
        }
    }
    TForm_MainPWMT* main = nullptr;
    StaffServer server;
};

// Before any query both labels read zero and both buttons are off. The objectName checks tie
// GetControls to the window's named widgets.
TEST_F(PagedList, BeforeAnyQueryTheLabelsShowZeroAndTheButtonsAreOff) {
    TForm_TestStaffList* w = Open();
    const auto& c = w->Paged->GetControls();
    EXPECT_EQ(c.lblCount->objectName(), "lblCount");
    EXPECT_EQ(c.lRowCount->objectName(), "lRowCount");
    EXPECT_EQ(c.btnLast->text(), "上一页");
    EXPECT_EQ(c.BtnNext->text(), "下一页");
    EXPECT_EQ(c.lblCount->text(), "第【0】页/共【0】页");
    EXPECT_EQ(c.lRowCount->text(), "共有【0】条记录");
    EXPECT_FALSE(c.btnLast->isEnabled());
    EXPECT_FALSE(c.BtnNext->isEnabled());
}

// The same five steps run twice: buttons off at start with the plain page field, then buttons kept
// with the underscore field. In both, 上一页 is off on page 1 and 下一页 is off on page 3.
TEST_F(PagedList, ThreePagesForwardAndBackInBothVariants) {
    for (bool disableAtStart : {true, false}) {
        SCOPED_TRACE(disableAtStart ? "buttons off at start" : "buttons kept at start");
        PagedListVariant v = TForm_TestStaffList::DefaultVariant();
        v.DisableButtonsAtStart = disableAtStart;
        // The variants also differ in the request field that carries the page, so Serve must learn
        // that field before the window asks.
        v.PageField = disableAtStart ? kPageFieldPlain : kPageFieldUnderscore;
        Serve(v.PageField);
        TForm_TestStaffList* w = Open(v);
        Run(w, {
                   {"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"},
                   {"next", "2", "第【2】页/共【3】页", "共有【5】条记录", true, true, 2, "人3"},
                   {"next", "3", "第【3】页/共【3】页", "共有【5】条记录", true, false, 3, "人5"},
                   {"prev", "2", "第【2】页/共【3】页", "共有【5】条记录", true, true, 2, "人3"},
                   {"prev", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"},
               });
        EXPECT_EQ(agency.LastRequest().Fields()["UNIT_NO"], "1000123");

        // Asked again from page 2 with a single page of results: 下一页
        // follows the new page count even where buttons are kept at start.
        Run(w, {{"next", "2", "第【2】页/共【3】页", "共有【5】条记录", true, true, 2, "人3"}});
        // One row makes one page, so after this query both buttons must be off although the window
        // was on page 2.
        server.Rows = 1;
        Run(w, {{"query", "1", "第【1】页/共【1】页", "共有【1】条记录", false, false, 1, "人1"}});
        server.Rows = 5;
        // Deleting the window and resetting the class's page number lets the next round open a new
        // window with the other variant at page 1.
        delete Form_TestStaffList.data();
        PageNoOf("TForm_TestStaffList") = 1;  // a fresh run for the window class
    }
}

// Runs for both empty-page texts. An empty page change clears the grid and shows the empty text
// without a message, and only the query tells the user 没有找到人员！.
TEST_F(PagedList, NoDataTableShowsTheEmptyStateAndOnlyQueryTellsTheUser) {
    for (const char* emptyText : {kEmptyPageText, kEmptyPageTextZz}) {
        SCOPED_TRACE(emptyText);
        PagedListVariant v = TForm_TestStaffList::DefaultVariant();
        v.EmptyPageText = emptyText;
        TForm_TestStaffList* w = Open(v);
        Run(w, {{"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"}});
        // From here every page is empty, so the server answers with no table and no totals.
        server.Rows = 0;
        // A page change that finds nothing: no message, both off, then the
        // button of the way back comes on again.
        Run(w, {{"next", "2", emptyText, "共有【0】条记录", true, false, 2, ""}});
        // The message is expected only for the query step; the next step before it raised none.
        user.ExpectMessage("没有找到人员！");
        Run(w, {{"query", "1", emptyText, "共有【0】条记录", false, false, 1, ""}});
        EXPECT_EQ(w->Paged->TotalPages(), "3");  // the last totals are kept
        EXPECT_EQ(w->Paged->TotalRows(), "5");
        server.Rows = 5;
        delete Form_TestStaffList.data();
    }
}

// Once totals stop coming, the labels keep 3 pages and 5 rows from the first query. The "first"
// step calls QueryFirstPage and sends page 1.
TEST_F(PagedList, MissingTotalsKeepTheLastOnes) {
    TForm_TestStaffList* w = Open();
    Run(w, {{"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"}});
    server.SendTotals = false;
    Run(w, {
               {"next", "2", "第【2】页/共【3】页", "共有【5】条记录", true, true, 2, "人3"},
               {"first", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"},
           });
}

// A failed request makes NextPage and PreviousPage throw EASCException. The page stays 2 and the
// labels are unchanged, but the grid is emptied.
TEST_F(PagedList, AFailedPageChangeKeepsThePageNumber) {
    for (bool disableAtStart : {true, false}) {
        SCOPED_TRACE(disableAtStart ? "buttons off at start" : "buttons kept at start");
        PagedListVariant v = TForm_TestStaffList::DefaultVariant();
        v.DisableButtonsAtStart = disableAtStart;
        TForm_TestStaffList* w = Open(v);
        const auto& c = w->Paged->GetControls();
        Run(w, {{"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"},
                {"next", "2", "第【2】页/共【3】页", "共有【5】条记录", true, true, 2, "人3"}});
        server.Fail = true;
        EXPECT_THROW(w->Paged->NextPage(), EASCException);
        EXPECT_EQ(w->Paged->PageNo(), 2);
        EXPECT_EQ(c.lblCount->text(), "第【2】页/共【3】页");  // labels unchanged
        EXPECT_EQ(w->AdvStringGrid_Main()->Cells(3, 1), "");   // the grid was emptied
        // After the failure both buttons are off when the variant turns them off before a request,
        // and still on when it keeps them.
        EXPECT_EQ(c.btnLast->isEnabled(), !disableAtStart);
        EXPECT_EQ(c.BtnNext->isEnabled(), !disableAtStart);
        EXPECT_THROW(w->Paged->PreviousPage(), EASCException);
        EXPECT_EQ(w->Paged->PageNo(), 2);

        server.Fail = false;
        // A successful query afterwards recovers and starts again at page 1.
        Run(w, {{"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"}});
        delete Form_TestStaffList.data();
    }
}

// Quitting frees the window, but the page number of its class stays 3, so a new window opens on
// page 3 until the next query resets it to 1.
TEST_F(PagedList, ThePageNumberOutlivesTheWindowUntilTheNextQuery) {
    TForm_TestStaffList* w = Open();
    Run(w, {{"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"},
            {"next", "2", "第【2】页/共【3】页", "共有【5】条记录", true, true, 2, "人3"},
            {"next", "3", "第【3】页/共【3】页", "共有【5】条记录", true, false, 3, "人5"}});
    w->BitBtn_Quit()->click();
    // The window must be freed, so the Open below builds a new one rather than reusing it.
    ASSERT_TRUE(WaitFreed(Form_TestStaffList));

    w = Open();
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(w->Paged->PageNo(), 3);
    EXPECT_EQ(PageNoOf("TForm_TestStaffList"), 3);
    EXPECT_EQ(PageNoOf("TForm_OtherList"), 1);  // each window class has its own
    Run(w, {{"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"}});
}

// NumberRowsAcrossPages writes (page-1)*30 + row into column 1. For page 3, row 1 this is 2*30+1 =
// 61.
TEST_F(PagedList, RowsAreNumberedAcrossPagesOfThirty) {
    TForm_TestStaffList* w = Open();
    AdvStringGrid* grid = w->AdvStringGrid_Main();
    w->BitBtn_Query()->click();
    // The query brought two rows, so on page 1 they are numbered 1 and 2.
    TPagedList::NumberRowsAcrossPages(grid, 1);
    EXPECT_EQ(grid->Cells(1, 1), "1");
    EXPECT_EQ(grid->Cells(1, 2), "2");
    TPagedList::NumberRowsAcrossPages(grid, 3);
    EXPECT_EQ(grid->Cells(1, 1), "61");
    EXPECT_EQ(grid->Cells(1, 2), "62");

    server.Rows = 0;
    w->Paged->QueryFirstPage();  // an empty page keeps its empty row empty
    TPagedList::NumberRowsAcrossPages(grid, 2);
    EXPECT_EQ(grid->Cells(1, 1), "");
}

}  // namespace

namespace {

// A window that pages two lists: each mode asks its own action with its own
// fields and says its own nothing-found text; the page counter and the
// totals stay one for the window.
TEST_F(PagedList, ModesShareOnePageCounterAndOnePairOfTotals) {
    TForm_TestStaffList* w = Open();
    StaffServer other;
    // The other list has no rows, so its request finds nothing and shows its own nothing-found
    // text.
    other.Rows = 0;
    agency.OnAction("QUERY_TEST_OTHER", [&other](const RecordedRequest& r) {
        return other.Answer(r, kPageFieldPlain);
    });
    TPagedList* paged = w->Paged;
    // staffFields copies the pager's current field builder, so the staff mode asks exactly as the
    // default does.
    const auto staffFields = paged->Fields;
    // AddMode returns the index that SwitchMode and Mode use for this mode.
    const int staff =
        paged->AddMode({"QUERY_TEST_STAFF", "AC1A_LIST", "没有找到人员！", staffFields, nullptr});
    const int others =
        paged->AddMode({"QUERY_TEST_OTHER", "AC1A_LIST", "另一种：无", [](const std::string& page) {
                            return std::vector<std::string>{"KIND", "2", kPageFieldPlain, page};
                        }});
    // No mode is selected until SwitchMode is called.
    EXPECT_EQ(paged->Mode(), -1);
    paged->SwitchMode(staff);
    Run(w, {{"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"},
            {"next", "2", "第【2】页/共【3】页", "共有【5】条记录", true, true, 2, "人3"}});

    paged->SwitchMode(others);
    EXPECT_EQ(paged->Mode(), others);
    paged->NextPage();  // the window's counter: page 3 of the other list
    ASSERT_EQ(other.Pages.size(), 1u);
    // The staff mode had reached page 2, so the other list is asked for page 3 from the shared
    // counter.
    EXPECT_EQ(other.Pages[0], "3");
    EXPECT_EQ(agency.LastRequest().Fields().at("KIND"), "2");
    EXPECT_EQ(agency.LastRequest().Action, "QUERY_TEST_OTHER");
    // Expected for the NewQuery below: the page change above found nothing and told no one, while
    // the query does tell.
    user.ExpectMessage("另一种：无");
    // NewQuery returns false when the other list has no rows, and it still resets the shared page
    // number to 1.
    EXPECT_FALSE(paged->NewQuery());
    EXPECT_EQ(paged->PageNo(), 1);
    EXPECT_EQ(paged->TotalPages(), "3");  // one pair of totals, kept
    EXPECT_EQ(paged->TotalRows(), "5");

    paged->SwitchMode(staff);
    other.Rows = 5;
    Run(w, {{"query", "1", "第【1】页/共【3】页", "共有【5】条记录", false, true, 1, "人1"}});
    // ShowEmptyState puts the labels back to zero of zero and turns 下一页 off, as before any query.
    paged->ShowEmptyState();
    EXPECT_EQ(paged->GetControls().lblCount->text(), "第【0】页/共【0】页");
    EXPECT_EQ(paged->GetControls().lRowCount->text(), "共有【0】条记录");
    EXPECT_FALSE(paged->GetControls().BtnNext->isEnabled());
}

}  // namespace

// The active-staff window as a user meets it: the navigation item, paging
// through the local agency's roster, the empty reply, the server-built
// export, the registration-form print and the sealed registration forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>

#include "business/ActiveStaffList.h"
#include "business/SealedExport.h"
#include "declarations/changes/Unit_ZZEmployeeInfo.h"
#include "declarations/common/DeclarationPrints.h"
#include "foundation/IniFile.h"
#include "foundation/Registry.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitDataModel.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "platform/report/ReportEngine.h"
#include "platform/signing/SigningControl.h"
#include "platform/workbook/Workbook.h"
#include "shell/DesktopOpen.h"
#include "shell/SoftHsmToken.h"
#include "shell/UnitPagedList.h"
#include "support/RequestBodies.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// A reply page of the roster: these IDs, TOTAL_PAGE and TOTAL_NUM.
Reply StaffPage(const std::vector<std::string>& ids, const std::string& pages,
                const std::string& total) {
    std::vector<XmlElement> rows;
    for (const std::string& id : ids)
        rows.push_back({"AC1A_LIST",
                        {{"AAB001", kUnit}, {"AAC002", id}, {"AAC003", "职工" + id.substr(0, 2)}}});
    // The page count and the record count follow the rows as their own elements. Each name is "职工"
    // plus the first two characters of the ID.
    rows.push_back({"TOTAL_PAGE", {{"TOTAL_PAGE", pages}}});
    rows.push_back({"TOTAL_NUM", {{"TOTAL_NUM", total}}});
    return XmlReply(rows);
}

class ActiveStaff : public LoggedInWindowTest {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        // Each test starts with the form's page number set to 1.
        PageNoOf("TForm_ZZEmployeeInfo") = 1;
        ShowMainWindow();
        RegisterActiveStaffNavigation(*main);
        // A server without wording: the statement is the built-in one.
        agency.OnAction("GET_MESSAGE", XmlReply({}));
    }
    void TearDown() override {
        SetDesktopLauncher(nullptr);
        SetSealedReaderProbe(nullptr);
        // The window is closed if a test opened it. The deferred deletions are then run so it is
        // freed before the base teardown.
        if (w) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoggedInWindowTest::TearDown();
    }
    // Opens the window through its navigation item and takes it from Form_ZZEmployeeInfo.
    void Open() {
        QToolButton* item = main->NavigationItem("在职人员查询");
        ASSERT_NE(item, nullptr);
        item->click();
        QApplication::processEvents();
        w = Form_ZZEmployeeInfo;
        ASSERT_NE(w, nullptr);
    }
    std::string Label(const char* name) { return Child<QLabel>(w, name)->text().toStdString(); }
    bool Enabled(const char* name) { return Child<QPushButton>(w, name)->isEnabled(); }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(w, name); }
    void Click(const char* name) { Child<QPushButton>(w, name)->click(); }
    // Reads a main-grid cell by its column title rather than its index.
    std::string Cell(const char* title, int row) {
        return CellByTitle(w->AdvStringGrid_Main(), title, row);
    }

    // Stays null until Open succeeds.
    TForm_ZZEmployeeInfo* w = nullptr;
};

TEST_F(ActiveStaff, OpensEmptyAndPagesThroughTheRoster) {
    // The roster's codes read through the agency's own dictionary.
    UseAgencyDictionary();
    Open();
    EXPECT_EQ(w->windowTitle(), "在职人员信息查询");
    AdvStringGrid* grid = w->AdvStringGrid_Main();
    // The grid has 65 columns, and some of their titles are checked by index.
    ASSERT_EQ(grid->AllColCount(), 65);
    const std::pair<int, const char*> titles[] = {{1, "序号"},
                                                  {2, "单位编号"},
                                                  {3, "公民身份号码"},
                                                  {39, "建立个人帐户年月"},
                                                  {45, "新增或修改标志"},
                                                  {47, "1991年缴费基数"},
                                                  {54, "1991年缴费月数"},
                                                  {61, "1989年缴费基数"},
                                                  {64, "1990年缴费月数"}};
    for (const auto& [col, title] : titles) EXPECT_EQ(grid->Cells(col, 0), title) << col;
    // The detail button is hidden and disabled.
    EXPECT_FALSE(Child<QPushButton>(w, "BitBtn_Detail")->isVisible());
    EXPECT_FALSE(Enabled("BitBtn_Detail"));
    for (const char* b : {"BitBtn1", "BitBtn3"})
        EXPECT_EQ(Child<QPushButton>(w, b)->toolTip(), "企业职工基本养老保险登记表打印");
    EXPECT_EQ(Child<QPushButton>(w, "BitBtn2")->toolTip(), "当无查询条件时为导出全部");
    EXPECT_FALSE(Enabled("btnLast"));
    EXPECT_FALSE(Enabled("BtnNext"));
    EXPECT_TRUE(RequestsOf("QUERY_ZZEMP_INFO").empty()) << "no query on opening";

    // The local agency's pages hold five of its twelve; filters go trimmed.
    Edit("EdtIdd")->setText(" ");
    Edit("EdtName")->setText("  ");
    w->BitBtn_Query()->click();
    auto sent = RequestsOf("QUERY_ZZEMP_INFO");
    ASSERT_EQ(sent.size(), 1u);
    // Filters made only of spaces are sent empty, with page 1.
    EXPECT_EQ(sent[0].Body, FormBody({"action=QUERY_ZZEMP_INFO", "UNIT_NO=100200300",
                                      "IDD=", "NAME=", "CURRENTPAGE=1"}));
    // Twelve records at five a page make three pages: 5, 5 and 2.
    EXPECT_EQ(Label("lblCount"), "第【1】页/共【3】页");
    EXPECT_EQ(Label("lRowCount"), "共有【12】条记录");
    EXPECT_TRUE(Enabled("BtnNext"));
    EXPECT_EQ(DataRowCount(grid), 5);
    EXPECT_EQ(Cell("单位编号", 1), kUnit);
    EXPECT_EQ(Cell("公民身份号码", 1), "11010119900307651X");
    EXPECT_EQ(Cell("出生日期", 1), "1990-03-07");
    EXPECT_EQ(Cell("养老参保标志", 1), "参保缴费");

    Click("BtnNext");
    Click("BtnNext");
    EXPECT_EQ(Label("lblCount"), "第【3】页/共【3】页");
    EXPECT_EQ(DataRowCount(grid), 2);
    EXPECT_EQ(RequestsOf("QUERY_ZZEMP_INFO").back().Fields().at("CURRENTPAGE"), "3");
    // The last page enables the back button and disables the next one.
    EXPECT_TRUE(Enabled("btnLast"));
    EXPECT_FALSE(Enabled("BtnNext"));
}

TEST_F(ActiveStaff, AnEmptyReplyShowsTheWindowsOwnEmptyTexts) {
    agency.OnAction("QUERY_ZZEMP_INFO", XmlReply({}));
    Open();
    user.ExpectMessage("未检索到满足条件的数据！");
    w->BitBtn_Query()->click();
    // An empty reply shows the window's own page text, which is worded differently from the paged
    // one.
    EXPECT_EQ(Label("lblCount"), "页次：当前第【0】页/共【0】页");
    EXPECT_EQ(Label("lRowCount"), "共有【0】条记录");
    EXPECT_FALSE(Enabled("btnLast"));
    EXPECT_FALSE(Enabled("BtnNext"));
    // Nothing on screen: the sealed forms are refused before any question.
    user.ExpectMessage("请查询需要盖章导出的数据！");
    Click("BitBtn3");
    EXPECT_TRUE(RequestsOf("CREATE_GRXX_FILE").empty());
    // And nothing to export.
    user.ExpectMessage("没有可导出的数据！");
    Click("BitBtn2");
    // The export was refused before sending anything, so the last request is still the query.
    EXPECT_TRUE(agency.Requests().back().Action == "QUERY_ZZEMP_INFO");
    // Nor to print.
    user.ExpectMessage(kSelectRecordToPrintText);
    Click("BitBtn1");
}

TEST_F(ActiveStaff, ThePreparationDatesAndCodesEveryField) {
    TDataTable list("AC1A_LIST");
    auto r = std::make_unique<TDataRecord>();
    // Dates written without zero padding come out padded: "2024-3-5" becomes "2024-03-05".
    for (const char* f : {"AAC006", "AAC007", "BAEA78", "BAEAF2"}) r->SetValue(f, "2024-3-5");
    for (const char* f : {"AAC004", "AAC005", "AAC011", "AAC012", "BAEAF7", "AAC013", "AAC014",
                          "AAC015", "AAC020", "AAC009", "AAC017", "AAC008", "AAB033", "BAEAI3"})
        r->SetValue(f, "1");
    // In these five fields "2" becomes "暂停缴费".
    for (const char* f : {"BAEAF1", "BAEAP1", "BAEAP3", "BAEAP5", "BAEAP7"}) r->SetValue(f, "2");
    r->SetValue("BIAA05", "1");  // not among the codes
    list.AddRecord(std::move(r));
    PrepareActiveStaffList(&list);
    // A null list is accepted and leaves nothing to prepare.
    PrepareActiveStaffList(nullptr);
    const TDataRecord* out = list.GetRecord(0);
    for (const char* f : {"AAC006", "AAC007", "BAEA78", "BAEAF2"})
        EXPECT_EQ(out->GetValue(f), "2024-03-05") << f;
    for (const char* f : {"AAC004", "AAC005", "AAC011", "AAC012", "BAEAF7", "AAC013", "AAC014",
                          "AAC015", "AAC020", "AAC009", "AAC017", "AAC008", "AAB033", "BAEAI3"})
        EXPECT_EQ(out->GetValue(f), "代码一") << f;
    for (const char* f : {"BAEAF1", "BAEAP1", "BAEAP3", "BAEAP5", "BAEAP7"})
        EXPECT_EQ(out->GetValue(f), "暂停缴费") << f;
    EXPECT_EQ(out->GetValue("BIAA05"), "1");
    EXPECT_EQ(ActiveStaffColumnTitles().size(), 63u);
}

// 导出 after paging in a window opened again: the page the counter names is
// queried again with the filters as they stand, then the build page is
// awaited and the built list downloaded.
TEST_F(ActiveStaff, ExportRequeriesThePageOnScreenThenDownloadsTheBuiltList) {
    Open();
    w->BitBtn_Query()->click();
    Click("BtnNext");
    // The QPointer shows whether closing the window really freed it.
    const QPointer<TForm_ZZEmployeeInfo> first = w;
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "closing frees the window";
    Open();
    // Requests are cleared so that only those made by the export are counted.
    agency.ClearRequests();
    Edit("EdtIdd")->setText("  ");
    const std::string target = home.File("staff.xls").string();
    user.ExpectSave(target);
    user.ExpectMessage("在职人员信息下载完成!");
    Click("BitBtn2");

    const auto requests = agency.Requests();
    // The export makes three requests: the page query again, the build page and the download.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Body, FormBody({"action=QUERY_ZZEMP_INFO", "UNIT_NO=100200300",
                                          "IDD=", "NAME=", "CURRENTPAGE=2"}));
    // The reopened window queried page 2 again, the page its counter names.
    EXPECT_EQ(Label("lblCount"), "第【2】页/共【3】页");
    EXPECT_EQ(requests[1].Path, "/sbsb/getDownloaddata.jsp");
    EXPECT_EQ(requests[1].Query, "unit_no=100200300&idd=&name=&lx=zzry&submit=Begin");
    // The download asks for the unit's built file, with its dot sent as %2E.
    EXPECT_EQ(requests[2].Query, "n=100200300zzry%2Exls");
    const auto prompts = user.Prompts();
    EXPECT_EQ(prompts[0].Text, "在职人员信息20260305100000_100200300.xls");
    // Empty filters export everyone.
    WorkbookReader book(target);
    // The workbook holds a header plus all twelve people, since the filters are empty.
    EXPECT_EQ(book.RowCount(), 13);
    EXPECT_EQ(book.Cell(2, 3), "张伟");

    // A page that has become empty exports nothing.
    agency.OnAction("QUERY_ZZEMP_INFO", XmlReply({}));
    agency.ClearRequests();
    user.ExpectMessage("没有可导出的数据！");
    Click("BitBtn2");
    // The empty page query is the only request; nothing is built or downloaded.
    EXPECT_EQ(agency.Requests().size(), 1u);
}

TEST_F(ActiveStaff, ThePrintReadsTheWindowsTwoTitles) {
    std::filesystem::copy(PWMT_REPORTS_SOURCE_DIR, home.File("Reports"));
    Open();
    w->BitBtn_Query()->click();
    AdvStringGrid* grid = w->AdvStringGrid_Main();
    grid->SetRow(2);
    ReportEngine engine;
    FormPrintValues values;
    values.IdTitle = "公民身份号码";
    values.AccountMonthTitle = "建立个人帐户年月";
    // The forms are filled into ClientDataSet5, one record per data row, with the ID and account
    // month read from the columns whose titles are given in values.
    ASSERT_TRUE(PrepareRegistrationForms(engine, *grid, values));
    const MemTable& t = engine.Table("ClientDataSet5");
    ASSERT_EQ(t.RecordCount(), DataRowCount(grid));
    const std::string id = CellByTitle(grid, "公民身份号码", 2);
    ASSERT_EQ(id.size(), 18u);
    EXPECT_EQ(t.Value(1, "shbzm"), id);
    // shbzm18 holds the ID's 18th character alone.
    EXPECT_EQ(t.Value(1, "shbzm18"), id.substr(17));
    EXPECT_EQ(t.Value(1, "baeai6"), "1996年01月");
    EXPECT_EQ(t.Value(1, "aac003"), CellByTitle(grid, "姓名", 2));

    // Through the button, to a file.
    const std::string file = home.File("forms.pdf").string();
    onNextPrintToFile(file);
    Click("BitBtn1");
    // The print gives one page for each data row.
    EXPECT_EQ(PdfPageCount(file), DataRowCount(grid));
    const std::string text = PdfText(file);
    for (const std::string& s : {CellByTitle(grid, "姓名", 2), std::string("1996年01月")})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

// The sealed forms cover the rows of the page on screen; the name goes
// trimmed as a pair and as typed into the origin text.
TEST_F(ActiveStaff, SealedFormsSendThePageOnScreenAndTheNameAsTyped) {
    agency.OnAction("QUERY_ZZEMP_INFO", [](const RecordedRequest& r) {
        // Page 1 holds two IDs and page 2 one, of three across two pages.
        return r.Fields().at("CURRENTPAGE") == "1" ? StaffPage({"11A", "22B"}, "2", "3")
                                                   : StaffPage({"33C"}, "2", "3");
    });
    agency.OnAction("CREATE_GRXX_FILE", XmlReply({{"FILENAME", {{"FILENAME", "GRXX_1.edc"}}}}));
    // The wording cannot be had: the built-in statement, without the city.
    agency.OnAction("GET_MESSAGE", Reply{200, XmlFailure("9", "x")});
    Open();
    Edit("EdtName")->setText(" 张 三 ");
    w->BitBtn_Query()->click();
    ASSERT_EQ(DataRowCount(w->AdvStringGrid_Main()), 2);

    struct Case {
        const char* page;  // "" stays on page 1, "next" goes to page 2
        std::string ids, originIds;
    } cases[] = {{"", "11A,22B", "11A|22B"}, {"next", "33C", "33C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        if (std::string(c.page) == "next") Click("BtnNext");
        agency.ClearRequests();
        user.ExpectQuestion(true, "申明");
        user.ExpectSave(std::nullopt);
        Click("BitBtn3");
        const auto sent = RequestsOf("CREATE_GRXX_FILE");
        ASSERT_EQ(sent.size(), 1u);
        const std::string body = sent[0].Body;
        const size_t origin = body.find("&SIGN_ORIGIN_CHAR=");
        ASSERT_NE(origin, std::string::npos);
        // The body before SIGN_ORIGIN_CHAR holds the IDs and the name trimmed at both ends,
        // keeping its inner space.
        EXPECT_EQ(body.substr(0, origin),
                  FormBody({"action=CREATE_GRXX_FILE", "AAB001=100200300", "AAB004=棠陵测试单位",
                            "AAC002=" + c.ids, "AAC003=张 三"}));
        EXPECT_NE(body.find(FormBody({"DATA_TYPE=09", "SIGN_TYPE=03", "REMARK=", "FILE_NAME="})),
                  std::string::npos);
        const std::string originText =
            BuildOriginText(BuiltInStatement(false), QDate(2026, 3, 5), "职工基本养老保险登记表",
                            {{"身份证号码：", c.originIds}, {"姓名：", " 张 三 "}});
        // The fourth call on the key signs the trimmed origin text.
        EXPECT_EQ(keys.back()->Calls.at(3), "SignData:" + Trim(originText));
        EXPECT_EQ(sent[0].Fields().at("SIGN_ORIGIN_CHAR"), Trim(originText));
        EXPECT_EQ(sent[0].Fields().at("SIGN_DATA"), "U0lHTg==");
        // The key is closed last, and the progress window is hidden by the end.
        EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
        EXPECT_FALSE(Form_Progress->isVisible());
        // The key's calls are cleared so the next case counts them from the start.
        keys.back()->Calls.clear();
    }
}

// End to end with a SoftHSM2 key: the local agency checks the signature,
// the sealed file is saved, offered to open and, without a reader, the
// reader text is shown.
TEST_F(ActiveStaff, SealedFormsComeFromTheLocalAgency) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    // The PKCS#11 module is named in the setting file that the signing reads.
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
    const std::string pin = token.Settings().UserPin;
    // Every PIN request is answered with the token's user PIN.
    SetSigningControlFactory([pin] {
        return CreatePkcs11SigningControl(
            [pin](const std::string&) { return std::optional<std::string>(pin); });
    });
    // The reader probe reports no reader, which leads to the reader text at the end.
    SetSealedReaderProbe([](const std::string&) { return false; });
    Open();
    Edit("EdtIdd")->setText("110101198511204026");
    w->BitBtn_Query()->click();
    const std::string target = home.File("forms.edc").string();
    user.ExpectQuestion(true, "申明");
    user.ExpectSave(target);
    user.ExpectMessage("下载成功！");
    user.ExpectQuestion(true, "是否打开该文件？");
    user.ExpectMessage("您没有安装 SecSeal安全阅览器 ，请在首页软件下载频道下载安装软件包！");
    Click("BitBtn3");
    const auto prompts = user.Prompts();
    // The save prompt's text is the offered file name.
    auto save = std::find_if(prompts.begin(), prompts.end(),
                             [](const PromptRecord& p) { return p.Kind == "save"; });
    ASSERT_NE(save, prompts.end());
    EXPECT_EQ(save->Text.rfind("职工基本养老保险登记表_GRXX_100200300_", 0), 0u) << save->Text;
    const std::string saved = PdfText(target);
    EXPECT_EQ(saved.rfind("职工基本养老保险登记表（电子签章）", 0), 0u) << saved;
    const size_t person = saved.find("110101198511204026");
    ASSERT_NE(person, std::string::npos) << saved;
    // The name appears directly after the ID, separated from it only by spaces.
    EXPECT_EQ(saved.find("李娜", person), saved.find_first_not_of(' ', person + 18)) << saved;
    EXPECT_NE(saved.find("[签章]09/03"), std::string::npos);
}

}  // namespace

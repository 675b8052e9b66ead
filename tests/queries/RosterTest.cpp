// The registration form and the two rosters, one table over the three:
// query and page requests, the empty state, the guard, and each sealed
// document of the last query signed with a SoftHSM2 key and saved.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "business/IdList.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "queries/CertificateFixture.h"
#include "queries/Unit_Jbyldjb.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// One row of the shared roster table: the navigation item, the window title, an accessor for the
// window's global pointer, the query action, the empty page label, the caption of the seal button,
// the seal action, and the title of grid column 2.
struct RosterCase {
    const char* Item;
    const char* Caption;
    // A function rather than a pointer value, so the global is read only after Navigate has
    // created the window.
    TForm_Jbyldjb* (*Instance)();
    const char* QueryAction;
    const char* EmptyPage;
    const char* DetailCaption;
    const char* SealAction;
    const char* GuardTitle;
};

// The two working rosters share QUERY_ZZEMP_INFO and the longer page label. The retiree roster
// uses QUERY_LTX_INFO.
const RosterCase kRosters[] = {
    {"职工养老保险登记表", "职工基本养老保险登记表",
     []() -> TForm_Jbyldjb* { return Form_Jbyldjb; }, "QUERY_ZZEMP_INFO",
     "页次：当前第【0】页/共【0】页", "登记表盖章导出", "CREATE_GRXX_FILE", "单位编号"},
    {"在职人员花名册", "在职人员花名册", []() -> TForm_Jbyldjb* { return Form_Zzryhmc; },
     "QUERY_ZZEMP_INFO", "页次：当前第【0】页/共【0】页", "在职人员花名册导出",
     "CREATE_ZZRYHMC_FILE", "单位编号"},
    {"退休人员花名册", "退休人员花名册", []() -> TForm_Jbyldjb* { return Form_Txryhmc; },
     "QUERY_LTX_INFO", "第【0】页/共【0】页", "退休人员花名册导出", "CREATE_TXRYHMC_FILE",
     "单位名称"},
};

// Fixture for the rosters, on top of the certificate fixture. It also resets the page counters of
// the three roster classes.
class Roster : public CertificateTest {
protected:
    void SetUp() override {
        CertificateTest::SetUp();
        for (const char* w : {"TForm_Jbyldjb", "TForm_Zzryhmc", "TForm_Txryhmc"}) PageNoOf(w) = 1;
    }
    // Sets w to the window that the item opened and stops the test if there is none.
    void Open(const RosterCase& c) {
        ASSERT_TRUE(Navigate(c.Item));
        w = c.Instance();
        ASSERT_NE(w, nullptr);
    }
    std::string Label(const char* name) { return Child<QLabel>(w, name)->text().toStdString(); }
    std::string Cell(const char* title, int row) {
        return CellByTitle(w->AdvStringGrid_Main(), title, row);
    }
    QPushButton* Button(const char* name) { return Child<QPushButton>(w, name); }
    TForm_Jbyldjb* w = nullptr;
};

// Runs each roster through 查询, the next page, a query by ID, a seal, and an empty result.
// ClearRequests at the start of each case makes the request counts per window.
TEST_F(Roster, EachWindowQueriesPagesAndSealsTheLastQuery) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    UseSoftHsm();
    for (const RosterCase& c : kRosters) {
        SCOPED_TRACE(c.Caption);
        agency.ClearRequests();
        Open(c);
        EXPECT_EQ(w->windowTitle().toStdString(), c.Caption);
        EXPECT_EQ(Button("BitBtn_Detail")->text().toStdString(), c.DetailCaption);
        EXPECT_EQ(w->AdvStringGrid_Main()->Cells(2, 0), c.GuardTitle);
        EXPECT_EQ(Child<QLabel>(w, "Label3")->cursor().shape(), Qt::PointingHandCursor);

        Button("BitBtn2")->click();
        auto sent = RequestsOf(c.QueryAction);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Body, FormBody({std::string("action=") + c.QueryAction,
                                          "UNIT_NO=100200300", "IDD=", "NAME=", "CURRENTPAGE=1"}));
        EXPECT_EQ(Label("lblCount").rfind("第【1】页/共【", 0), 0u) << Label("lblCount");
        const std::string id = Cell("公民身份号码", 1);
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(Button("BtnNext")->isEnabled());
        Button("BtnNext")->click();
        sent = RequestsOf(c.QueryAction);
        ASSERT_EQ(sent.size(), 2u);
        // The second page is a new request with CURRENTPAGE=2, and 序号 starts again at 1.
        EXPECT_NE(sent[1].Body.find("&CURRENTPAGE=2"), std::string::npos);
        EXPECT_EQ(Cell("序号", 1), "1") << "each page numbered from 1";

        Child<QPlainTextEdit>(w, "StringMemo")->setPlainText(QString::fromStdString(id));
        // BitBtn1 queries by the IDs in StringMemo, here the first person from page 1, which
        // yields a single row.
        Button("BitBtn1")->click();
        sent = RequestsOf(c.QueryAction);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[2].Body,
                  FormBody({std::string("action=") + c.QueryAction, "UNIT_NO=100200300",
                            "IDD=" + id, "NAME=", "CURRENTPAGE=1"}));
        EXPECT_EQ(DataRowCount(w->AdvStringGrid_Main()), 1);

        // The edits made after the last query do not reach the seal. Its body carries the queried
        // ID and an empty AAC003.
        Child<QLineEdit>(w, "edtIdd")->setText("110101190001010000");
        Child<QLineEdit>(w, "EdtName")->setText("别人");
        // Queues the save answer and returns the path the sealed file is written to.
        const std::string target = ExpectSealedSave(std::string(c.SealAction) + ".edc");
        Button("BitBtn_Detail")->click();
        const auto sealed = RequestsOf(c.SealAction);
        ASSERT_EQ(sealed.size(), 1u);
        EXPECT_EQ(sealed[0].Body,
                  SealedBody(sealed[0], c.SealAction,
                             {"AAB001=100200300", "AAB004=棠陵测试单位", "AAC002=" + id, "AAC003="},
                             SentOrigin(c.Caption, "身份证号码：" + id + "\r姓名："), "09", "03"));
        EXPECT_EQ(ProposedName().rfind(std::string(c.Caption) + "_", 0), 0u) << ProposedName();
        EXPECT_NE(PdfText(target).find("09/03"), std::string::npos);

        // An empty reply: the no-data message, zeroed labels and a disabled next button. The seal
        // is then refused with its message and sends no request, so the count stays at 1.
        agency.OnAction(c.QueryAction, XmlReply({}));
        user.ExpectMessage("未检索到满足条件的数据！");
        Button("BitBtn2")->click();
        EXPECT_EQ(Label("lblCount"), c.EmptyPage);
        EXPECT_EQ(Label("lRowCount"), "共有【0】条记录");
        EXPECT_FALSE(Button("BtnNext")->isEnabled());
        user.ExpectMessage("请查询需要盖章导出的数据！");
        Button("BitBtn_Detail")->click();
        EXPECT_EQ(RequestsOf(c.SealAction).size(), 1u);
        // Restores the default agency replies and closes and frees the window, so the next case
        // starts from fresh handlers.
        agency::InstallAll(agency, options);
        agency.OnAction("GET_MESSAGE", XmlReply({}));
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An ID list of two retirees: the comma text sent, "|" in the origin, and
// the statement without the city when the server has no wording.
TEST_F(Roster, RetireeRosterListAndPlainStatement) {
    // The retiree roster with two IDs entered one per line after a leading blank line. The query
    // sends them joined by a comma, and the stored IDs join them with "|".
    Open(kRosters[2]);
    Button("BitBtn2")->click();
    const std::string a = Cell("公民身份号码", 1), b = Cell("公民身份号码", 2);
    Child<QPlainTextEdit>(w, "StringMemo")
        ->setPlainText(QString::fromStdString("\n" + a + "\n" + b));
    Button("BitBtn1")->click();
    EXPECT_EQ(RequestsOf("QUERY_LTX_INFO").back().Fields().at("IDD"), a + "," + b);
    EXPECT_EQ(DataRowCount(w->AdvStringGrid_Main()), 2);
    EXPECT_EQ(w->StoredName(), "");
    // GET_MESSAGE fails, so the question shows the plain statement. Declining it means no
    // CREATE_TXRYHMC_FILE is sent.
    agency.OnAction("GET_MESSAGE", Reply{200, XmlFailure("9", "x")});
    user.ExpectQuestion(false, "仅在办理相关政务活动");
    Button("BitBtn_Detail")->click();
    EXPECT_TRUE(RequestsOf("CREATE_TXRYHMC_FILE").empty());
    EXPECT_EQ(OriginIdText(w->StoredIds()), a + "|" + b);
}

}  // namespace

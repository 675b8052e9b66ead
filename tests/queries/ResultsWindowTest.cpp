// The confirmation results: the list with its audit states, the buttons
// following the row clicked last, the prefix test of 盖章文件查看, the sealed
// breakdown file of an approved year with its origin text, and a failed
// opening that keeps the window closed.
#include <gtest/gtest.h>

#include <QPushButton>

#include "agency/QueryData.h"
#include "business/SealedExport.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "queries/QueryFixture.h"
#include "queries/Unit_JFFJ_JSX.h"
#include "queries/Unit_JSXPrint.h"
#include "shell/SoftHsmToken.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Fixture for the results window. SetUp fixes the server clock in y0 + 1 and opens the breakdown
// window. Results then opens the results window through BitBtn2 and runs a test body inside its
// modal loop.
class ResultsWindow : public QueryWindowTest {
protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        y0 = agency::ContributionYears()[0];
        // The sealing test's origin text carries this date as the year y0 + 1 followed by 年03月05日.
        Login().ServerDateTime = QDateTime(QDate(y0 + 1, 3, 5), QTime(10, 0));
        ASSERT_TRUE(Navigate("个人账户记账分解"));
        w = Form_JFFJ_JSX;
    }
    // 查看审核结果; act runs on the results window while it is up.
    bool Results(const std::function<void(TForm_JSXPrint*)>& act) {
        // shown stays false if the modal that appears is not the results window. act is then
        // skipped, but the modal is still closed so the click can return.
        bool shown = false;
        onNextModal([&](QWidget* m) {
            auto* r = qobject_cast<TForm_JSXPrint*>(m);
            shown = r != nullptr;
            if (r) act(r);
            m->close();
        });
        Child<QPushButton>(w, "BitBtn2")->click();
        return shown;
    }
    // Finds the data row whose 确认年份 column equals year, searching from row 1 because row 0 holds
    // the titles. Returns -1 when there is none, which the callers reject with ASSERT_GT.
    int RowOfYear(TForm_JSXPrint* r, int year) {
        for (int row = 1; row < r->Grid()->RowCount(); ++row)
            if (CellByTitle(r->Grid(), "确认年份", row) == std::to_string(year)) return row;
        return -1;
    }
    TForm_JFFJ_JSX* w = nullptr;
    int y0 = 0;
};

// The approved year (y0 - 2) and the refused year (y0 - 1) come from the agency data. The buttons
// follow ClickCell: the refused row disables 查看 and 盖章, and the approved row enables them again.
// The slots re-check the current row themselves.
TEST_F(ResultsWindow, ButtonsFollowTheRowClickedLast) {
    ASSERT_TRUE(Results([&](TForm_JSXPrint* r) {
        EXPECT_EQ(r->windowTitle(), "记账分解结果查询");
        const int approved = RowOfYear(r, y0 - 2), refused = RowOfYear(r, y0 - 1);
        ASSERT_GT(approved, 0);
        ASSERT_GT(refused, 0);
        EXPECT_EQ(CellByTitle(r->Grid(), "审核状态", approved), "审核通过");
        EXPECT_EQ(CellByTitle(r->Grid(), "审核状态", refused), "审核不通过");
        EXPECT_EQ(CellByTitle(r->Grid(), "单位编号", approved), "100200300");
        // Only the length of 操作时间 is checked: exactly ten characters.
        EXPECT_EQ(CellByTitle(r->Grid(), "操作时间", approved).size(), 10u);
        auto* view = Child<QPushButton>(r, "BitBtn3");
        auto* seal = Child<QPushButton>(r, "BitBtn4");
        // The prefix "100" is in the local agency's EDC_DQ.
        EXPECT_TRUE(view->isVisible());
        // Emitting ClickCell stands in for a mouse click; the enabled state of the buttons is set
        // from this signal.
        emit r->Grid()->ClickCell(refused, 3);
        EXPECT_FALSE(view->isEnabled());
        EXPECT_FALSE(seal->isEnabled());
        emit r->Grid()->ClickCell(approved, 3);
        EXPECT_TRUE(view->isEnabled());
        EXPECT_TRUE(seal->isEnabled());
        // SetRow moves the current row without emitting ClickCell. The buttons therefore stay
        // enabled from the approved click, and calling the slots directly shows that each slot
        // refuses a non-approved row by itself.
        r->Grid()->SetRow(refused);
        for (auto click : {&TForm_JSXPrint::BitBtn3Click, &TForm_JSXPrint::BitBtn4Click}) {
            user.ExpectMessage("非审核通过的不能查看！");
            (r->*click)();
        }
    }));
    EXPECT_EQ(RequestsOf("QUERY_JSX_INFO")[0].Body,
              FormBody({"action=QUERY_JSX_INFO", "UNIT_NO=100200300"}));
    // GET_EDC_DQ is sent with an empty YEAR, and its reply is kept as ResultsEdcDq for the prefix
    // test.
    EXPECT_EQ(RequestsOf("GET_EDC_DQ").back().Body,
              FormBody({"action=GET_EDC_DQ", "UNIT_NO=100200300", "YEAR="}));
    EXPECT_EQ(ResultsEdcDq(), "100,857");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Form_JSXPrint becomes null once the deferred delete runs, which shows the window deletes
    // itself on close.
    EXPECT_TRUE(Form_JSXPrint.isNull()) << "freed on close";
}

// A unit whose prefix is not in EDC_DQ never sees 盖章文件查看.
TEST_F(ResultsWindow, AnotherAreaDoesNotSeeTheSealedFileView) {
    // The list does not contain the prefix of unit 200300400, so BitBtn3 stays hidden.
    agency.OnAction("GET_EDC_DQ", XmlReply({{"EDC_DQ", {{"EDC_DQ", "857,1002"}}}}));
    Login().UnitNo = "200300400";
    ASSERT_TRUE(Results(
        [](TForm_JSXPrint* r) { EXPECT_FALSE(Child<QPushButton>(r, "BitBtn3")->isVisible()); }));
}

// QUERY_JSX_INFO fails, so opening the results window throws and leaves no window behind. Only one
// GET_EDC_DQ is recorded, the one from the breakdown window's opening, which shows the failing
// query comes before the results window asks for the list.
TEST_F(ResultsWindow, AFailedOpeningKeepsTheWindowClosed) {
    agency.OnAction("QUERY_JSX_INFO", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("0002", "连接超时");
        return r;
    });
    // The slot is called directly, so the exception reaches EXPECT_ANY_THROW instead of passing
    // through the Qt event loop.
    EXPECT_ANY_THROW(w->BitBtn2Click());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form_JSXPrint.isNull());
    EXPECT_TRUE(RequestsOf("GET_EDC_DQ").size() == 1u) << "only the breakdown's opening";
}

// The sealed breakdown file of the approved year, signed with a SoftHSM2
// key; the agency checks the signature over the origin text.
TEST_F(ResultsWindow, SealsTheApprovedYearsFile) {
    // Without a SoftHSM2 install there is no token to sign with, so the test is skipped.
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    // Setting.ini names the SoftHSM2 module, so PKCS#11 loads it.
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
    const std::string pin = token.Settings().UserPin;
    // The PIN callback returns the token's user PIN, so signing needs no PIN dialog.
    SetSigningControlFactory([pin] {
        return CreatePkcs11SigningControl(
            [pin](const std::string&) { return std::optional<std::string>(pin); });
    });
    // The probe reports a reader as present. It is reset after the run so that later tests see the
    // default probe again.
    SetSealedReaderProbe([](const std::string&) { return true; });
    const std::string year = std::to_string(y0 - 2);
    const std::string target = home.File("gzfj.edc").string();
    std::string origin;
    ASSERT_TRUE(Results([&](TForm_JSXPrint* r) {
        r->Grid()->SetRow(RowOfYear(r, y0 - 2));
        // Four answers, in order: accept the commitment, save to target, acknowledge 下载成功, and
        // decline to open the file.
        user.ExpectQuestion(true, "本单位承诺");
        user.ExpectSave(target);
        user.ExpectMessage("下载成功！");
        user.ExpectQuestion(false, "是否打开该文件？");
        r->BitBtn4Click();
        origin = r->LastExportSigning().OriginText;
    }));
    SetSealedReaderProbe(nullptr);
    // The expected origin text: the commitment line, 28 spaces and the server date, then the
    // business type and the query conditions running from month 01 to month 12 of y0 - 2. Lines
    // are separated by "\n\r", and a heading is separated from its value by "\r".
    const std::string golden =
        "本单位承诺：以上申报内容真实、准确、完整，如有虚假，愿承担相应的法律责任。\n\r" +
        std::string(28, ' ') + std::to_string(y0 + 1) +
        "年03月05日\n\r[业务类型]\r个人账户记账分解\n\r[查询条件]\r申报开始时间：" + year +
        "01\r申报截止时间：" + year + "12";
    EXPECT_EQ(origin, golden);
    const auto sent = RequestsOf("CREATE_GZFJ_FILE");
    ASSERT_EQ(sent.size(), 1u);
    // Each pair is cut at its first '=' to keep only the field name. The order of the names is
    // checked as well as their set.
    std::vector<std::string> names;
    for (const QString& pair : QString::fromStdString(sent[0].Body).split('&'))
        names.push_back(pair.section('=', 0, 0).toStdString());
    EXPECT_EQ(names,
              (std::vector<std::string>{"action", "UNIT_NO", "UNIT_NAME", "YEAR", "BEGINDATE",
                                        "ENDDATE", "SIGN_ORIGIN_CHAR", "SIGN_DATA", "CERT_CODE",
                                        "DATA_TYPE", "SIGN_TYPE", "REMARK", "FILE_NAME"}));
    const auto f = sent[0].Fields();
    EXPECT_EQ(f.at("SIGN_ORIGIN_CHAR"), golden);
    EXPECT_EQ(f.at("DATA_TYPE"), "05");
    EXPECT_EQ(f.at("SIGN_TYPE"), "01");
    EXPECT_EQ(f.at("YEAR"), year);
    EXPECT_EQ(f.at("CERT_CODE"), token.CertBase64());
    // PdfText extracts the text of the saved file, which must carry the electronic-seal title.
    const std::string file = PdfText(target);
    EXPECT_NE(file.find("个人账户记账分解（电子签章）"), std::string::npos) << file;
    const auto prompts = user.Prompts();
    const auto save = std::find_if(prompts.begin(), prompts.end(),
                                   [](const PromptRecord& p) { return p.Kind == "save"; });
    ASSERT_NE(save, prompts.end());
    // The file name proposed in the save dialog must start with 缴费分解表_GZFJ_ and the unit number.
    EXPECT_EQ(save->Text.rfind("缴费分解表_GZFJ_100200300_", 0), 0u) << save->Text;
}

}  // namespace

// The change batch imports on the offscreen platform: workbooks written
// here, the local agency's roster check (or a scripted reply), the scripted
// or the SoftHSM2 key, and the error workbook read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <mutex>
#include <set>

#include "declarations/changes/Unit_BatchImportUpdateEmData.h"
#include "declarations/changes/Unit_BatchImportUpdateTxData.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/ui/AdvStringGrid.h"
#include "platform/signing/SigningControl.h"
#include "platform/workbook/Workbook.h"
#include "shell/SoftHsmToken.h"
#include "shell/Unit_ErrorMessage.h"
#include "support/BatchSheets.h"
#include "support/RequestBodies.h"
#include "support/qt/BatchImportFixture.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;
namespace col = pwmt::change_batch_col;

namespace {

// The fake agency routes requests by these action names. Each query sends one check request, and
// an import sends one or more upload requests.
const char kCheck[] = "CHECK_UPDATE_EMPLYEE_PL";
const char kUpload[] = "RECEIVE_MODIFY_EMPLOYEE_INFO";
// This is the row colour the grid gives a rejected row. The tests compare RowColor against it.
const QColor kRed(255, 0, 0);

// One person of the sheet: columns B to H.
struct Person {
    // Sheet writes these seven values in this order, so a new field must also be added to the row
    // Sheet builds.
    std::string Id, Name, Marital, Household, Postcode, Phone, Address;
};

// A check that accepts every row but the IDs in `reject`; the personal
// number is "P" and the ID.
FakeAgency::Handler CheckRejecting(std::set<std::string> reject) {
    // The reject set is captured by value so the handler can outlive this call. Each "&IDD=" in
    // the body yields one record, in request order. For example, a body with IDD=A then IDD=B and
    // reject {B} answers A with an empty ERROR and AAC001 "PA", and answers B with the roster
    // message.
    return [reject](const RecordedRequest& r) {
        std::vector<XmlElement> rows;
        const std::string& body = r.Body;
        for (size_t at = body.find("&IDD="); at != std::string::npos;
             at = body.find("&IDD=", at + 1)) {
            // The ID ends at the next '&', which starts the row's next field.
            const size_t end = body.find('&', at + 1);
            // at + 5 skips the five characters of "&IDD=". The value is form-encoded, so it is
            // decoded before the set lookup.
            const std::string id = FormDecode(body.substr(at + 5, end - at - 5));
            rows.push_back({"RESULT_LIST",
                            {{"ERROR", reject.count(id) ? "该人员不是本单位在职人员！" : ""},
                             {"AAC001", "P" + id}}});
        }
        return XmlReply(rows);
    };
}

// The window is held in a QPointer so it reads as null once the form has been destroyed.
class ChangeBatchImport : public LoggedInWindowTest {
protected:
    void TearDown() override {
        // If the form is already gone, data() is null and the delete does nothing.
        delete window.data();
        LoggedInWindowTest::TearDown();
    }
    void Open() {
        OpenBatchImportUpdateEmData();
        // The form is read from the global pointer that the open call fills.
        window = Form_BatchImportUpdateEmData.data();
        ASSERT_NE(window, nullptr);
    }
    std::string Sheet(const std::vector<Person>& persons) {
        // ++sheets gives each call its own file (sheet-1.xlsx, sheet-2.xlsx, ...). A second query
        // in one test therefore reads a new file rather than rewriting one already read.
        const std::string path = home.File("sheet-" + std::to_string(++sheets) + ".xlsx").string();
        std::vector<std::vector<std::string>> rows;
        for (const Person& p : persons)
            rows.push_back({p.Id, p.Name, p.Marital, p.Household, p.Postcode, p.Phone, p.Address});
        // These are the template's eight titles. The seven Person values fill the seven columns
        // after 序号.
        WriteBatchSheet(path,
                        {"序号", "身份证号码", "姓名", "婚姻状态", "户口所在地", "邮编", "联系电话",
                         "通讯地址"},
                        rows);
        return path;
    }
    void Query(const std::string& path) {
        Child<QLineEdit>(window, "EdtOpenFilePath")->setText(QString::fromStdString(path));
        Child<QPushButton>(window, "btnQuery")->click();
    }
    // findChild returns null when the button is missing, so a renamed button crashes here instead
    // of failing an assertion.
    void Import() { window->findChild<QPushButton*>("btnInput")->click(); }
    AdvStringGrid& Grid() const { return *Child<AdvStringGrid>(window, "Adv_AddEmployee"); }
    // The column comes first. Row 0 is the title row, so data starts at row 1.
    std::string Cell(int column, int row) const { return Grid().Cells(column, row); }

    QPointer<TForm_BatchImportUpdateEmData> window;
    int sheets = 0;
};

TEST_F(ChangeBatchImport, TheWindowsAndTheirLink) {
    Open();
    EXPECT_EQ(window->windowTitle(), "在职人员信息修改批量导入");
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(Child<QLabel>(window, "Label2")->text(), "批量在职人员信息修改表下载");
    EXPECT_EQ(Child<QLabel>(window, "Label2")->cursor().shape(), Qt::PointingHandCursor);
    // The col:: indexes used below assume exactly 13 columns.
    ASSERT_EQ(Grid().AllColCount(), 13);
    EXPECT_EQ(Grid().Cells(col::Result, 0), "检测结果");
    EXPECT_TRUE(Grid().isColumnHidden(col::MaritalId));
    EXPECT_TRUE(Grid().isColumnHidden(col::PersonalNo));
    // One instance: opening again shows the same window.
    OpenBatchImportUpdateEmData();
    // A second open reuses the live instance instead of making another.
    EXPECT_EQ(Form_BatchImportUpdateEmData.data(), window.data());

    OpenBatchImportUpdateTxData();
    TForm_BatchImportUpdateTxData* tx = Form_BatchImportUpdateTxData;
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx->windowTitle(), "退休人员信息修改批量导入");
    EXPECT_EQ(Child<QLabel>(tx, "Label2")->text(), "批量退休人员信息修改表下载");
    // 退出 frees it.
    Child<QPushButton>(tx, "btnQuit")->click();
    // 退出 only schedules the deletion. Delivering the deferred-delete events runs it, which nulls
    // the guarded pointer.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form_BatchImportUpdateTxData.isNull());

    // The expectation must be set before the click that raises the message.
    user.ExpectMessage("请先选择导入文件的路径！");
    Child<QPushButton>(window, "btnQuery")->click();

    // The template link: the change template for both windows.
    std::string notice, html;
    // The handler is registered first because the dialog runs modally inside lblDownloadClick.
    // Accepting it lets that call return.
    onNextModal([&](QWidget* w) {
        auto* browser = qobject_cast<TForm_ErrorMessage*>(w)->WebBrowser1();
        notice = browser->toPlainText().toStdString();
        html = browser->toHtml().toStdString();
        static_cast<QDialog*>(w)->accept();
    });
    window->lblDownloadClick();
    EXPECT_EQ(Trim(notice), "批量修改表下载");
    // The HTML escapes each '&', so the raw link holds "t=pl&&n=plxgb".
    EXPECT_NE(html.find("yl_downfile.jsp?t=pl&amp;&amp;n=plxgb"), std::string::npos) << html;
}

// One check request with every row's six values (the ID read in upper
// case); record i answers row i, a row without a record is rejected; an
// unknown marital text after a known one leaves the code empty.
TEST_F(ChangeBatchImport, ChecksEveryRowAndTakesTheVerdictsByRow) {
    std::vector<std::string> bodies;
    agency.OnAction(kCheck, [&](const RecordedRequest& r) {
        bodies.push_back(r.Body);
        // There are two records for three rows. Record 0 accepts row 1 as P1, record 1 rejects row
        // 2's postcode, and row 3 gets no record.
        return XmlReply({{"RESULT_LIST", {{"ERROR", ""}, {"AAC001", "P1"}}},
                         {"RESULT_LIST", {{"ERROR", "邮政编码必须为6位数字！"}, {"AAC001", ""}}}});
    });
    Open();
    // Row 1 has a lower-case x, row 2 an unknown marital text with blanks, and row 3 a known text
    // with a trailing blank.
    Query(Sheet({{"11010119780615309x", "王强", "代码一", "棠陵市", "350001", "138", "人民路1号"},
                 {IdNo(2), "李娜", " 离异 ", "棠陵市", "35000", "139", "road a"},
                 {IdNo(3), "赵军", "代码一 ", "棠陵市", "350001", "137", "人民路3号"}}));
    ASSERT_EQ(bodies.size(), 1u);
    // Each row sends the unit, ID, household, postcode, phone and address, but neither the name
    // nor the marital text. The ID's x and the Latin address come out upper-case.
    EXPECT_EQ(
        bodies[0],
        FormBody({"action=CHECK_UPDATE_EMPLYEE_PL", "DWBH=100200300", "IDD=11010119780615309X",
                  "AAC010=棠陵市", "AAE007=350001", "AAE005=138", "AAE006=人民路1号",
                  "DWBH=100200300", "IDD=" + IdNo(2), "AAC010=棠陵市", "AAE007=35000", "AAE005=139",
                  "AAE006=ROAD A", "DWBH=100200300", "IDD=" + IdNo(3), "AAC010=棠陵市",
                  "AAE007=350001", "AAE005=137", "AAE006=人民路3号"}));
    // Rejected rows first: the postcode, then the row the reply left out.
    ASSERT_EQ(Grid().RowCount(), 4);
    EXPECT_EQ(Cell(col::IdNumber, 1), IdNo(2));
    EXPECT_EQ(Cell(col::Result, 1), "邮政编码必须为6位数字！");
    EXPECT_EQ(Cell(col::IdNumber, 2), IdNo(3));
    // The text for a row the reply left out is only required to be non-empty.
    EXPECT_FALSE(Cell(col::Result, 2).empty());
    EXPECT_EQ(Cell(col::IdNumber, 3), "11010119780615309X");
    EXPECT_EQ(Cell(col::Result, 3), "");
    EXPECT_EQ(Cell(col::PersonalNo, 3), "P1");
    EXPECT_EQ(Grid().RowColor(1), kRed);
    EXPECT_EQ(Grid().RowColor(2), kRed);
    // Codes by row: known, unknown, known with blanks.
    EXPECT_EQ(Cell(col::MaritalId, 3), "1");
    EXPECT_EQ(Cell(col::MaritalId, 1), "");
    EXPECT_EQ(Cell(col::MaritalId, 2), "1");
    EXPECT_TRUE(Child<QPushButton>(window, "btnInput")->isEnabled());
}

// An empty reply leaves every row without a record.
TEST_F(ChangeBatchImport, WithoutVerdictsEveryRowIsRedAndNothingGoesOut) {
    agency.OnAction(kCheck, XmlReply({}));
    Open();
    user.ExpectMessage("后台服务器数据校验出错！");
    Query(Sheet({{IdNo(1), "甲", "代码一", "棠陵市", "350001", "1", "a"},
                 {IdNo(2), "乙", "代码一", "棠陵市", "350001", "2", "b"}}));
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(Cell(col::Result, r), "后台服务器数据校验出错，请检查网络是否断开！");
        EXPECT_EQ(Grid().RowColor(r), kRed);
    }
    // With no accepted row, the import stops at this message and sends nothing.
    user.ExpectMessage("请选择要提交的记录！");
    Import();
    EXPECT_TRUE(RequestsOf(kUpload).empty());

    // Every row rejected by the agency: the same.
    agency.OnAction(kCheck, CheckRejecting({IdNo(1), IdNo(2)}));
    Query(Sheet({{IdNo(1), "甲", "代码一", "棠陵市", "350001", "1", "a"},
                 {IdNo(2), "乙", "代码一", "棠陵市", "350001", "2", "b"}}));
    user.ExpectMessage("请选择要提交的记录！");
    Import();
    EXPECT_TRUE(RequestsOf(kUpload).empty());

    // The rejected rows into a workbook, read back.
    const std::string errors = home.File("errors.xlsx").string();
    user.ExpectSave(errors);
    Child<QPushButton>(window, "btnOut")->click();
    WorkbookReader book(errors);
    const char* titles[] = {"单位编号", "身份证号码", "姓名",     "婚姻状态", "户口所在地",
                            "邮编",     "联系电话",   "通讯地址", "检测结果"};
    // The reader counts rows and columns from 1. Row 1 holds nine titles, from the unit number to
    // the check result.
    for (int c = 0; c < 9; ++c) EXPECT_EQ(book.Cell(1, c + 1), titles[c]);
    // There are three rows: the titles plus the two rejected persons.
    EXPECT_EQ(book.RowCount(), 3);
    EXPECT_EQ(book.Cell(2, 1), kUnit);
    EXPECT_EQ(book.Cell(2, 9), "该人员不是本单位在职人员！");
}

// 3 rejected and 45 accepted rows, signed with a SoftHSM2 key, go out as 40
// and 5, each request with its own signed text of the change parts.
TEST_F(ChangeBatchImport, FortyFiveAcceptedRowsGoOutAsFortyAndFive) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    // Three of the 48 IDs are rejected, leaving 45 accepted.
    agency.OnAction(kCheck, CheckRejecting({IdNo(5), IdNo(17), IdNo(48)}));
    // The handler appends under this lock, so calls on more than one thread do not race on seen.
    std::mutex mutex;
    std::vector<RecordedRequest> seen;
    agency.OnAction(kUpload, [&](const RecordedRequest& r) {
        std::lock_guard lock(mutex);
        seen.push_back(r);
        return XmlReply({});
    });
    std::vector<Person> persons;
    // Person 9 has a marital text that has no code.
    for (int i = 1; i <= 48; ++i)
        persons.push_back({IdNo(i), "员工" + std::to_string(i), i == 9 ? "未知" : "代码一",
                           "棠陵市", "350001", "1380000" + std::to_string(1000 + i),
                           "人民路" + std::to_string(i) + "号"});
    Open();
    Query(Sheet(persons));
    // The grid has 49 rows: the title row plus 48 persons.
    ASSERT_EQ(Grid().RowCount(), 49);
    user.ExpectMessage("批量数据导入成功！");
    Import();
    // A successful import disables the import button.
    EXPECT_FALSE(Child<QPushButton>(window, "btnInput")->isEnabled());

    ASSERT_EQ(seen.size(), 2u);
    // The 45 accepted rows arrive as one request of 40 and one of 5.
    const int sizes[] = {40, 5};
    // Rejected rows sort first, into grid rows 1 to 3. row keeps counting across both requests, so
    // the second request starts at grid row 44.
    int row = 4;  // after the three rejected rows
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        const auto f = seen[i].Fields();
        EXPECT_EQ(f.at("XXLX"), "04");
        // Each record carries one AAC002 field, so this count is the record count.
        EXPECT_EQ(Occurrences(seen[i].Body, "&AAC002="), sizes[i]);
        // The signed text is a head, the unit number, and then one "||"-separated run per record.
        // The last three labels use an ASCII colon and the others a full-width one, and both must
        // match exactly.
        std::string text = "在职人员信息修改，签名日期：2026年03月05日||单位编号：100200300||";
        for (int n = 0; n < sizes[i]; ++n, ++row)
            text += "个人编号：P" + Cell(col::IdNumber, row) + "||身份证号码：" +
                    Cell(col::IdNumber, row) + "||婚姻状态：" + Cell(col::MaritalId, row) +
                    "||户口所在地：棠陵市||邮政编码:350001||联系电话:" + Cell(col::Phone, row) +
                    "||通讯地址:" + Cell(col::Address, row) + "||";
        EXPECT_EQ(f.at("textOriginData"), text);
        // The signature over the text must verify against the SoftHSM2 certificate.
        EXPECT_TRUE(VerifyGbkSignature(token.CertBase64(), text, f.at("textSignData")));
    }
    // The unknown marital text went out empty; the first record in order.
    EXPECT_NE(seen[0].Body.find(FormBody({"BAEA86=2", "BAEA88=2", "AAB001=100200300",
                                          "AAC002=" + IdNo(1), "AAC003=员工1", "AAC001=P" + IdNo(1),
                                          "AAC017=1", "AAC010=棠陵市", "AAE007=350001"})),
              std::string::npos);
    // Person 9's unknown marital text goes out as an empty AAC017.
    EXPECT_NE(seen[0].Body.find(FormBody({"AAC002=" + IdNo(9), "AAC003=员工9", "AAC001=P" + IdNo(9),
                                          "AAC017=", "AAC010=棠陵市"})),
              std::string::npos);
}

// The retirees' twin: its own actions, information type, head and kind.
TEST_F(ChangeBatchImport, TheRetireesTwinSendsItsOwnValues) {
    // An empty reject set accepts every row.
    agency.OnAction("CHECK_UPDATE_EMPLYEE_TX_PL", CheckRejecting({}));
    agency.OnAction("RECEIVE_UPDATE_TX_INFO_NEW", XmlReply({}));
    OpenBatchImportUpdateTxData();
    TForm_BatchImportUpdateTxData* tx = Form_BatchImportUpdateTxData;
    ASSERT_NE(tx, nullptr);
    Child<QLineEdit>(tx, "EdtOpenFilePath")
        ->setText(QString::fromStdString(
            Sheet({{IdNo(1), "老王", "代码一", "棠陵市", "350001", "1", "a"}})));
    Child<QPushButton>(tx, "btnQuery")->click();
    ASSERT_EQ(RequestsOf("CHECK_UPDATE_EMPLYEE_TX_PL").size(), 1u);
    user.ExpectMessage("批量数据导入成功！");
    Child<QPushButton>(tx, "btnInput")->click();
    const auto uploads = RequestsOf("RECEIVE_UPDATE_TX_INFO_NEW");
    ASSERT_EQ(uploads.size(), 1u);
    const auto f = uploads[0].Fields();
    // The twin sends type "05" and BAEA86 "3", where the employee window sends "04" and "2".
    EXPECT_EQ(f.at("XXLX"), "05");
    EXPECT_EQ(f.at("BAEA86"), "3");
    EXPECT_EQ(f.at("textOriginData"),
              "退休人员信息修改，签名日期：2026年03月05日||单位编号：100200300||个人编号：P" +
                  IdNo(1) + "||身份证号码：" + IdNo(1) +
                  "||婚姻状态：1||户口所在地：棠陵市||邮政编码:350001||联系电话:1||通讯地址:a||");
    // TearDown deletes only window, so the twin form is freed here.
    delete tx;
}

// With the local agency and a SoftHSM2 key: the template, the roster's
// check and the change store.
TEST_F(ChangeBatchImport, TheLocalAgencyChecksAndStoresTheChanges) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    // No handler is registered here, so the fixture's local agency answers the check and stores
    // the upload.
    Open();
    Query(Sheet(
        {{"110101198511204026", "李娜", "代码一", "棠陵市", "350001", "13800001111", "人民路9号"},
         {"110101199912310000", "外人", "代码一", "棠陵市", "350001", "1", "x"},
         {"11010119900307651X", "张伟", "代码一", "棠陵市", "3500", "1", "y"}}));
    ASSERT_EQ(Grid().RowCount(), 4);
    // The accepted row sorts after the two rejected ones, into grid row 3.
    EXPECT_EQ(Cell(col::IdNumber, 3), "110101198511204026");
    EXPECT_EQ(Cell(col::Result, 3), "");
    EXPECT_FALSE(Cell(col::PersonalNo, 3).empty());
    EXPECT_FALSE(Cell(col::Result, 1).empty());
    EXPECT_FALSE(Cell(col::Result, 2).empty());
    user.ExpectMessage("批量数据导入成功！");
    Import();
    const auto uploads = RequestsOf(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    // Only the one accepted row is uploaded.
    EXPECT_EQ(Occurrences(uploads[0].Body, "&AAC002="), 1);
    EXPECT_EQ(RequestsOf(kUpload).size(), 1u);
}

}  // namespace

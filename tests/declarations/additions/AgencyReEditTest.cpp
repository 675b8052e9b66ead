// An addition saved and re-edited against the local agency with its own
// dictionary: the re-edit shows what was saved, and 确定 unchanged sends the
// same insurance flags and bases.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "agency/AdditionStore.h"
#include "agency/PdfFile.h"
#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_AddEmployeeDetial.h"
#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "shell/SoftHsmToken.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Shows the main window, then swaps in the data dictionary the local agency returns for
// GET_SYSTEM_STATUS, freeing the loaded one first, so that the list and the entry window turn the
// agency's codes into texts.
class AgencyReEdit : public AdditionsFixture {
protected:
    void SetUp() override {
        AdditionsFixture::SetUp();
        ShowMainWindow();
        const auto reply = SendLogged("AgencyReEdit", "GET_SYSTEM_STATUS", {}, rtNested);
        TUtilBasicData::FreeDataDictionary();
        TUtilBasicData::LoadDataDictionary(*reply);
    }
};

TEST_F(AgencyReEdit, AReEditShowsBothInsurancesAndSendsThemBackUnchanged) {
    // The addition is signed with a key from a SoftHSM2 token, so without SoftHSM2 the test cannot
    // run.
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();

    const std::string id = "110101199003074514";
    user.ExpectMessage("录入数据成功！");
    // The entry window is modal, so its steps are queued before btnAdd opens it: edtIDDExit must
    // fill the name 张三 and tick both boxes from the identity number, and reject closes the window
    // after 确定 saves.
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_EditAddEmpleyeeInfo*>(w);
        ASSERT_NE(entry, nullptr);
        Child<QLineEdit>(entry, "edtIDD")->setText(QString::fromStdString(id));
        entry->edtIDDExit();
        EXPECT_EQ(Child<QLineEdit>(entry, "edtName")->text(), "张三");
        EXPECT_TRUE(Child<QCheckBox>(entry, "cbGs")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(entry, "cbSy")->isChecked());
        Child<QLineEdit>(entry, "edtGsjs")->setText("3000");
        Child<QLineEdit>(entry, "edtSyjs")->setText("3200");
        entry->btnOKClick();
        entry->reject();
    });
    Child<QPushButton>(list, "btnAdd")->click();
    // Exactly one save must go out; its fields are the reference the unchanged re-edit has to send
    // again.
    const auto saves = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(saves.size(), 1u);
    const auto saved = saves[0].Fields();

    // A re-import of the person is refused while the addition is open.
    auto verdict = [&](const std::string& person) {
        const auto check = SendLogged("AgencyReEdit", "CHECK_ADD_EMPLYEE_BY_IDD_NEW",
                                      {"DWBH", kUnit, "IDD", person}, rtNested);
        const TDataTable* rows = check->FindTable("RESULT_LIST");
        return rows && rows->Count() == 1 ? rows->GetRecord(0)->GetValue("ERROR") : "<none>";
    };
    EXPECT_EQ(verdict(id), agency::kAlreadyAdding);
    // A different person gets an empty verdict, so the refusal belongs to the identity number of
    // the open addition.
    EXPECT_EQ(verdict("110101198805126625"), "");

    // The list reads the agency's codes as the clerk's texts.
    AdvStringGrid* grid = Child<AdvStringGrid>(list, "AdvStringGrid_Main");
    ASSERT_TRUE(HasDataRow(grid));
    for (const char* title : {"养老参保标志", "工伤参保标志", "生育参保标志"})
        EXPECT_EQ(CellByTitle(grid, title, 1), "参保缴费") << title;
    // Row 1 is the saved addition; selecting it is what btnModifyClick edits.
    grid->SetRow(1);

    user.ExpectMessage("修改数据成功！");
    // The re-edit must show what was saved, the agency's insured code read as 参保缴费, and is
    // confirmed unchanged.
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_EditAddEmpleyeeInfo*>(w);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(Child<QCheckBox>(entry, "cbGs")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(entry, "cbSy")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(entry, "edtGsjs")->text(), "3000");
        EXPECT_EQ(Child<QLineEdit>(entry, "edtSyjs")->text(), "3200");
        EXPECT_EQ(Child<QComboBox>(entry, "DbCbxGsBs")->currentText(), "参保缴费");
        EXPECT_EQ(Child<QComboBox>(entry, "DbCbxBearBs")->currentText(), "参保缴费");
        entry->btnOKClick();
    });
    list->btnModifyClick();
    const auto updates = RequestsOf("UPDATE_NEW_EMPLOYEE_INFO");
    ASSERT_EQ(updates.size(), 1u);
    const auto again = updates[0].Fields();
    // The flags, both bases and XGBZ must equal the saved request field by field; the lines after
    // pin the values, "001" for injury and maternity and the typed bases 3000 and 3200.
    for (const char* field :
         {"BAEAF1", "BAEAP1", "BAEAP3", "BAEAP5", "BAEAP7", "BAEA87", "BAEA89", "XGBZ"})
        EXPECT_EQ(again.at(field), saved.at(field)) << field;
    EXPECT_EQ(again.at("BAEAP3"), "001");
    EXPECT_EQ(again.at("BAEAP5"), "001");
    EXPECT_EQ(again.at("BAEA87"), "3000");
    EXPECT_EQ(again.at("BAEA89"), "3200");
    list->close();
}

}  // namespace

namespace {

// The sealed files the agency serves are PDF files whose text reads back.
TEST(AgencySealedFile, IsAPdfThatReadsBack) {
    // The file must start with the PDF 1.4 header and hold the end marker; PdfText reads from a
    // path, so the bytes go through a temporary folder before their text is searched.
    const std::string pdf = agency::TextPdf({"增员信息表（电子签章）", "单位编号,100200300"});
    ASSERT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    TempProgramFolder folder;
    folder.Write("sealed.pdf", pdf);
    const std::string text = PdfText(folder.File("sealed.pdf").string());
    EXPECT_NE(text.find("增员信息表（电子签章）"), std::string::npos) << text;
    EXPECT_NE(text.find("单位编号,100200300"), std::string::npos) << text;
}

}  // namespace

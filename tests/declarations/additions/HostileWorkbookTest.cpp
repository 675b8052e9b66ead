// The batch import against a workbook crafted to crash the spreadsheet
// library: the reading is refused with the usual message and the program
// goes on, ready for the next file.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_BatchImportAddEmData.h"
#include "foundation/ui/AdvStringGrid.h"
#include "platform/workbook/Workbook.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(PWMT_WORKBOOK_FIXTURES) + "/" + name;
}

class HostileWorkbook : public AdditionsFixture {
protected:
    void TearDown() override {
        delete window;
        AdditionsFixture::TearDown();
    }
    void Query(const std::string& path) {
        Child<QLineEdit>(window, "EdtOpenFilePath")->setText(QString::fromStdString(path));
        window->btnQueryClick();
    }

    TForm_BatchImportAddEmData* window = nullptr;
};

// A crafted file (found by fuzzing an earlier .xls library, which it made
// read out of bounds). Under its own name and renamed .xlsx (the content
// decides the reader) it is unreadable; the
// last reading stays, nothing is sent, and the next file reads as usual.
TEST_F(HostileWorkbook, AnXlsThatCrashesTheLibraryIsUnreadable) {
    const auto renamed = home.File("hostile.xlsx");
    std::filesystem::copy_file(Fixture("hostile-freexl.xls"), renamed);
    window = new TForm_BatchImportAddEmData();
    window->show();
    for (const std::string& hostile : {Fixture("hostile-freexl.xls"), renamed.string()}) {
        SCOPED_TRACE(hostile);
        Query(Fixture("additions-3.xls"));
        ASSERT_EQ(Child<AdvStringGrid>(window, "Adv_AddEmployee")->RowCount(), 4);
        ASSERT_TRUE(Child<QPushButton>(window, "btnImport")->isEnabled());
        agency.ClearRequests();

        user.ExpectMessage(kCannotOpenWorkbookText);
        Query(hostile);
        EXPECT_TRUE(agency.Requests().empty());
        EXPECT_FALSE(Child<QPushButton>(window, "btnImport")->isEnabled());
        EXPECT_EQ(Child<AdvStringGrid>(window, "Adv_AddEmployee")->RowCount(), 4);
    }
    Query(Fixture("additions-3.xlsx"));
    EXPECT_EQ(Child<AdvStringGrid>(window, "Adv_AddEmployee")->RowCount(), 4);
    EXPECT_TRUE(Child<QPushButton>(window, "btnImport")->isEnabled());
    EXPECT_EQ(RequestsOf("CHECK_ADD_EMPLYEE_BY_IDD_NEW").size(), 1u);
}

}  // namespace

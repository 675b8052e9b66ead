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
#include "shell/Unit_ErrorMessage.h"
#include "support/WorkbookParts.h"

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

std::string InlineRow(int row, const std::vector<std::pair<int, std::string>>& cells) {
    std::string data = "<row r=\"" + std::to_string(row) + "\">";
    for (const auto& [column, text] : cells)
        data += "<c r=\"" + std::string(1, static_cast<char>('A' + column - 1)) +
                std::to_string(row) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    return data + "</row>";
}

// Small workbooks that would cost the program gigabytes or its stack: one
// 4 MB string named from 400 cells (6 KB on disk), rows nested 100,000
// levels deep. With the current template they are unreadable; an outdated
// template is told as such before the rest of the sheet is read. Nothing is
// sent and the last reading stays.
TEST_F(HostileWorkbook, SmallWorkbooksThatWouldCostGigabytesAreRefused) {
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    std::string named;
    for (int r = 5; r < 405; ++r)
        named += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) +
                 "\" t=\"inlineStr\"><is><t>11010119900101" + std::to_string(1000 + r) +
                 "</t></is></c><c r=\"D" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
    std::string deep = "<row r=\"5\">";
    for (int i = 0; i < 100000; ++i) deep += "<x>";
    for (int i = 0; i < 100000; ++i) deep += "</x>";
    deep += "</row>";
    const std::pair<const char*, std::string> bodies[] = {{"shared 4 MB string", named},
                                                          {"nested rows", deep}};

    window = new TForm_BatchImportAddEmData();
    window->show();
    for (const bool current : {true, false}) {
        for (const auto& [name, body] : bodies) {
            SCOPED_TRACE(std::string(name) + (current ? ", current template" : ", old template"));
            const std::string header = InlineRow(4, {{1, "序号"},
                                                     {2, "身份证号码"},
                                                     {4, "姓名"},
                                                     {10, current ? "工伤缴费基数" : "缴费基数"},
                                                     {11, current ? "生育缴费基数" : ""}});
            auto parts = test::MinimalXlsxParts(header + body);
            parts["xl/sharedStrings.xml"] =
                "<sst " + ns + "><si><t>" + std::string(4u << 20, 'x') + "</t></si></sst>";
            const auto file = home.File("hostile.xlsx").string();
            ASSERT_TRUE(test::WriteXlsxParts(file, parts));
            ASSERT_LT(std::filesystem::file_size(file), 16u * 1024u);

            Query(Fixture("additions-3.xlsx"));
            ASSERT_EQ(Child<AdvStringGrid>(window, "Adv_AddEmployee")->RowCount(), 4);
            agency.ClearRequests();
            bool notice = false;
            if (current) {
                user.ExpectMessage(kCannotOpenWorkbookText);
            } else {
                onNextModal([&](QWidget* w) {
                    auto* box = qobject_cast<TForm_ErrorMessage*>(w);
                    ASSERT_NE(box, nullptr);
                    notice = box->NoticeText.rfind("批量增员表格不是最新", 0) == 0;
                    box->accept();
                });
            }
            Query(file);
            EXPECT_EQ(notice, !current);
            EXPECT_TRUE(agency.Requests().empty());
            EXPECT_FALSE(Child<QPushButton>(window, "btnImport")->isEnabled());
            EXPECT_EQ(Child<AdvStringGrid>(window, "Adv_AddEmployee")->RowCount(), 4);
        }
    }
}

}  // namespace

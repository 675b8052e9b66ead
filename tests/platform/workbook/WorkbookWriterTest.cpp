#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "Workbook.h"

namespace pwmt {
namespace {

// One part of an .xlsx as text.
std::string Part(const std::string& file, const char* name) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string out;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name, 0);
        out.resize(st.size);
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

class WorkbookWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("pwmt-wb-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(WorkbookWriterTest, EveryValueReadsBackAsTheTextWritten) {
    const auto file = (dir_ / "错误信息表.xlsx").string();
    WorkbookWriter w(file);
    w.SetFontColorIndex(5);
    w.SetHorizontalAlignment("A1:E1", HorizontalAlign::Center);
    w.SetColumnTextFormat(2);
    w.SetColumnWidth(2, 20);
    const char* values[] = {"身份证号码", "110101199003071234", "=1+1", "0012", "3.2E+17",
                            "",           "2024-03-15",         "@x"};
    int row = 1;
    for (const char* v : values) w.SetCell(row++, 2, v);
    w.Save();

    WorkbookReader back(file);
    row = 1;
    for (const char* v : values) EXPECT_EQ(back.Cell(row++, 2), v);  // "=1+1" stays text
    EXPECT_EQ(Part(file, "xl/worksheets/sheet1.xml").find("<f>"), std::string::npos);
}

TEST_F(WorkbookWriterTest, TheFileCarriesTextFormatColourAndWidths) {
    const auto file = (dir_ / "fmt.xlsx").string();
    WorkbookWriter w(file);
    w.SetFontColorIndex(5);
    w.SetHorizontalAlignment("A1:E1", HorizontalAlign::Center);
    for (int c : {1, 2, 3}) w.SetColumnTextFormat(c);
    w.SetColumnWidth(1, 13);
    w.SetColumnWidth(2, 20);
    w.SetCell(1, 1, "单位编号");
    w.SetCell(2, 2, "110101199003071234");
    w.Save();
    const std::string styles = Part(file, "xl/styles.xml");
    const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
    EXPECT_NE(styles.find("formatCode=\"@\""), std::string::npos) << styles;  // "@"
    EXPECT_NE(styles.find("FF0000FF"), std::string::npos);                    // colour index 5
    EXPECT_NE(styles.find("horizontal=\"center\""), std::string::npos);
    EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"13.7"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<col min=\"2\" max=\"2\" width=\"20.7"), std::string::npos);
    EXPECT_EQ(sheet.find("<f>"), std::string::npos);
    EXPECT_EQ(sheet.find("t=\"n\""), std::string::npos);
    WorkbookReader back(file);
    EXPECT_EQ(back.Cell(1, 1), "单位编号");
    EXPECT_EQ(back.Cell(2, 2), "110101199003071234");
}

TEST_F(WorkbookWriterTest, AFolderThatCannotBeWrittenIsAnError) {
    WorkbookWriter w((dir_ / "no-such-folder" / "x.xlsx").string());
    w.SetCell(1, 1, "a");
    EXPECT_THROW(w.Save(), WorkbookError);
    EXPECT_THROW(w.SetCell(0, 1, "a"), WorkbookError);
    EXPECT_THROW(w.SetHorizontalAlignment("1A", HorizontalAlign::Center), WorkbookError);
}

}  // namespace
}  // namespace pwmt

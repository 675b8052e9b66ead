#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "agency/XlsFile.h"
#include "platform/workbook/Workbook.h"

namespace pwmt {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

const std::string kOle2Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

class XlsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("pwmt-xls-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& bytes) {
        const fs::path file = dir_ / "book.xls";
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    fs::path dir_;
};

// Rows of staff as the exports hold them: Chinese names, IDs ending in X,
// a few repeats, Latin-1 and a character beyond the BMP, and a blank cell.
Rows Staff(int count) {
    const char* surnames[] = {"张", "王", "李", "赵", "欧阳", "司马"};
    Rows rows;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(100000 + i);
        rows.push_back({"100200300", "1101011990" + n.substr(1) + (i % 3 ? "12X" : "123"),
                        std::string(surnames[i % 6]) + "员工" + n, i % 7 ? "个人" + n : "",
                        i % 50 == 0 ? "Zoë 𠀋 · 备注" + n : "在职"});
    }
    return rows;
}

TEST_F(XlsFile, TheProgramsReaderReadsBackEveryCell) {
    const std::vector<std::string> titles{"单位编号", "公民身份号码", "姓名", "个人编号", "备注"};
    // Titles only; one short sheet (its stream padded out of the mini
    // stream); shared strings past one record, so CONTINUE records follow;
    // a file whose FAT takes several sectors.
    for (int count : {0, 5, 300, 3000}) {
        SCOPED_TRACE(count);
        const Rows rows = Staff(count);
        const std::string bytes = agency::XlsFileBytes(titles, rows);
        EXPECT_EQ(bytes.substr(0, 8), kOle2Signature);
        EXPECT_EQ(bytes.size() % 512, 0u);
        // 300 rows hold about 18 KB of distinct texts, more than one record
        // takes; 3000 rows take more sectors than one FAT sector maps.
        if (count >= 300) {
            EXPECT_GT(bytes.size(), 3u * 8224u);
        }
        if (count >= 3000) {
            EXPECT_GT(bytes.size(), 128u * 512u);
        }

        WorkbookReader book(Write(bytes));
        EXPECT_EQ(book.SheetCount(), 1);
        EXPECT_EQ(book.RowCount(), count + 1);
        EXPECT_EQ(book.ColumnCount(), 5);
        for (size_t c = 0; c < titles.size(); ++c)
            ASSERT_EQ(book.Cell(1, static_cast<int>(c) + 1), titles[c]);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                ASSERT_EQ(book.Cell(static_cast<int>(r) + 2, static_cast<int>(c) + 1), rows[r][c])
                    << "row " << r + 2 << ", column " << c + 1;
    }
}

TEST_F(XlsFile, RaggedRowsAndMalformedTextStillRead) {
    const Rows rows{{"甲"}, {}, {"", "", "丙"}, {std::string("a\xFF") + "b", "\xE4\xB8"}};
    WorkbookReader book(Write(agency::XlsFileBytes({"一", "二"}, rows)));
    EXPECT_EQ(book.RowCount(), 5);
    EXPECT_EQ(book.ColumnCount(), 3);
    EXPECT_EQ(book.Cell(2, 1), "甲");
    EXPECT_EQ(book.Cell(3, 1), "");
    EXPECT_EQ(book.Cell(4, 3), "丙");
    EXPECT_EQ(book.Cell(5, 1),
              "a\xEF\xBF\xBD"
              "b");  // U+FFFD for the bad byte
    EXPECT_EQ(book.Cell(5, 2), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(XlsFileLimits, WhatASheetCannotHoldIsRefused) {
    EXPECT_THROW(agency::XlsFileBytes(std::vector<std::string>(257, "列"), {}), std::length_error);
    EXPECT_NO_THROW(agency::XlsFileBytes(std::vector<std::string>(256, "列"), {}));
    EXPECT_THROW(agency::XlsFileBytes({std::string(4001, 'x')}, {}), std::length_error);
    EXPECT_NO_THROW(agency::XlsFileBytes({std::string(4000, 'x')}, {}));
    EXPECT_THROW(agency::XlsFileBytes({"t"}, Rows(65536, {"v"})), std::length_error);
}

}  // namespace
}  // namespace pwmt

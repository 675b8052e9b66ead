/*
 * Tests the TUtilForm grid and combo helpers: filling an AdvStringGrid from a table by matching
 * its column titles to a list's field names, clearing and resetting it, filling combo boxes from a
 * dictionary table, and selecting rows on clicks. GridFill builds a titled grid with a pinned
 * clock and a temporary program folder, and FillJunk leaves stale text, check boxes and colours
 * for each fill to wipe. GridClicks sends real mouse events that reach SelectGridRows through the
 * grid's ClickCell signal, so its grid is sized and shown before any click. ColumnOf and Selected
 * read data rows only, from row 1, because row 0 holds the titles.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>

#include "foundation/Clock.h"
#include "foundation/RecordFixtures.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitParseXMLData.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/UnitUtilForm.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
using Strings = std::vector<std::string>;

// A list grid as the windows build it: marker and row-number columns, then
// titles of AC1A_LIST, one unknown title and a hidden code column.
class GridFill : public ::testing::Test {
protected:
    void SetUp() override {
        // Pins the clock for the whole fixture; TearDown hands it an empty function again.
        SetClockForTesting([] { return LocalDateTime{2024, 3, 1, 10, 0, 0}; });
        // Column 0 is the marker and column 1 the row number. Among the rest, column 4's title
        // belongs to no field, and column 5's title ends in a space yet is still filled below.
        grid.SetColCount(7);
        grid.SetFixedCols(2);
        const char* titles[] = {"",          "序号", "姓名", "公民身份号码", "不在列表的标题",
                                "个人身份 ", "性别"};
        for (int c = 0; c < 7; ++c) grid.SetCells(c, 0, titles[c]);
        // After this ColCount reports 6 while Cells still reaches column 6, as the first test
        // asserts.
        grid.HideColumn(6);
    }
    void TearDown() override { SetClockForTesting({}); }
    // The row count is rows + 1 because row 0 keeps the titles; every stale row gets text, a box
    // in column 4 and a red colour so a fill can be seen removing all three.
    void FillJunk(int rows) {
        grid.SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 0; c < 7; ++c) grid.SetCells(c, r, "old" + std::to_string(r));
            grid.AddCheckBox(4, r, true);
            grid.SetRowColor(r, Qt::red);
        }
    }
    Strings ColumnOf(int col) {
        Strings values;
        for (int r = 1; r < grid.RowCount(); ++r) values.push_back(grid.Cells(col, r));
        return values;
    }

    TempProgramFolder home;
    AdvStringGrid grid;
};

// Three records replace ten junk rows, so RowCount is 4 with the title row. Record two has its
// fields in another order, a "null" value and no AAC012. Record three uses a lower-case aac003
// name. Field X matches no title.
TEST_F(GridFill, TenRowsBecomeThreeNumberedRowsFilledByTitle) {
    FillJunk(10);
    auto table = MakeTable({
        {{"AAC003", "张三"},
         {"AAC002", "110105194912310021"},
         {"AAC012", "01"},
         {"AAC004", "1"},
         {"X", "x"}},
        // Another field order, a "NULL" value and a missing field.
        {{"AAC004", "2"}, {"AAC002", "null"}, {"AAC003", "李四"}},
        {{"aac003", "王五"}, {"AAC002", "11010580010112X"}, {"AAC012", "02"}, {"AAC004", "1"}},
    });
    ASSERT_EQ(grid.ColCount(), 6);
    ASSERT_EQ(grid.NumHiddenColumns(), 1);
    EXPECT_TRUE(TUtilForm::SetGridByTable("AC1A_LIST", &grid, table.get()));
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(ColumnOf(0), (Strings{"", "", ""}));
    EXPECT_EQ(ColumnOf(1), (Strings{"1", "2", "3"}));
    EXPECT_EQ(ColumnOf(2), (Strings{"张三", "李四", "王五"}));
    // Record two's "null" shows as an empty cell, just like a field that is missing.
    EXPECT_EQ(ColumnOf(3), (Strings{"110105194912310021", "", "11010580010112X"}));
    EXPECT_EQ(ColumnOf(4), (Strings{"", "", ""})) << "a title the list does not know stays empty";
    EXPECT_EQ(ColumnOf(5), (Strings{"01", "", "02"}));
    // Column 6 takes AAC004 even though it is hidden.
    EXPECT_EQ(ColumnOf(6), (Strings{"1", "2", "1"})) << "hidden columns are filled";
    bool state = false;
    EXPECT_FALSE(grid.GetCheckBoxState(4, 1, state)) << "old check boxes are gone";
    EXPECT_FALSE(grid.RowColor(1).isValid()) << "old row colours are gone";
    // After a fill the current row is back on the first data row.
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Cells(2, 0), "姓名") << "titles stay";
}

// Records as a reply gives them (names shared by the table, some records in
// an order of their own): every cell holds what the record's GetValue reads,
// the last of two fields of one name included, whatever the letter case.
TEST_F(GridFill, ReplyRecordsFillTheCellsTheirGetValueReads) {
    // Each AC1A_LIST element of the parsed reply becomes one record of a table with that name;
    // status is not a record.
    const std::string reply =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>SUCCESS</status>"
        "<AC1A_LIST><AAC003>张三</AAC003><AAC002>110105194912310021</AAC002>"
        "<AAC012>01</AAC012><AAC004>1</AAC004></AC1A_LIST>"
        "<AC1A_LIST><AAC003>李四</AAC003><AAC002>110105194912310048</AAC002>"
        "<AAC012>02</AAC012><AAC004>2</AAC004></AC1A_LIST>"
        // Its own order, a field twice (the last counts) and one missing.
        "<AC1A_LIST><AAC004>1</AAC004><AAC003>王五</AAC003><AAC003>王五二</AAC003>"
        "<AAC002>11010580010112X</AAC002></AC1A_LIST>"
        // Lower-case names, a NULL, a field no other record has.
        "<AC1A_LIST><aac003>赵六</aac003><aac002>NULL</aac002><AAC012>03</AAC012>"
        "<AAC004>2</AAC004><EXTRA>x</EXTRA></AC1A_LIST>"
        // Fewer fields than the table's names.
        "<AC1A_LIST><AAC003>钱七</AAC003></AC1A_LIST>"
        "</root>";
    auto tables = TParseXMLData().ParseXMLX(reply);
    const TDataTable* table = tables->FindTable("AC1A_LIST");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count(), 5);
    ASSERT_TRUE(TUtilForm::SetGridByTable("AC1A_LIST", &grid, table));
    const std::pair<int, const char*> columns[] = {
        {2, "AAC003"}, {3, "AAC002"}, {5, "AAC012"}, {6, "AAC004"}};
    // Cells are compared with GetValue rather than literals, so the grid must agree with however a
    // record resolves duplicates, case and NULL. Record r lands on grid row r + 1.
    for (int r = 0; r < table->Count(); ++r)
        for (const auto& [col, field] : columns)
            EXPECT_EQ(grid.Cells(col, r + 1), table->GetRecord(r)->GetValue(field))
                << "record " << r << " " << field;
    // Record three holds AAC003 twice and shows the second, 王五二. Record five has only AAC003.
    EXPECT_EQ(ColumnOf(2), (Strings{"张三", "李四", "王五二", "赵六", "钱七"}));
    // Record four's NULL and record five's missing AAC002 both give empty cells.
    EXPECT_EQ(ColumnOf(3),
              (Strings{"110105194912310021", "110105194912310048", "11010580010112X", "", ""}));
}

// The grid shows a reply's texts where the reply holds them: they stay
// whole when the reply is freed, translated values included, and the grid
// works on them as on any texts (edits, sorting, colours, boxes, sums, a
// record changed by hand).
TEST_F(GridFill, AReplysTextsStayWholeInTheGridWhateverIsDoneToThem) {
    std::string reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>SUCCESS</status>";
    const char* names[] = {"张三", "李四", "王五", "赵六"};
    // For record i, AAC002 is 110105194912310000 + i, AAC012 is 10 + i and AAC004 is i % 2 + 1.
    // For example, i = 3 gives 110105194912310003, 13 and 2.
    for (int i = 0; i < 4; ++i)
        reply += std::string("<AC1A_LIST><AAC003>") + names[i] + "</AAC003><AAC002>" +
                 std::to_string(110105194912310000 + i) + "</AAC002><AAC012>" +
                 std::to_string(10 + i) + "</AAC012><AAC004>" + std::to_string(i % 2 + 1) +
                 "</AAC004></AC1A_LIST>";
    reply += "</root>";
    auto tables = TParseXMLData().ParseXMLX(reply);
    TDataTable* table = tables->FindTable("AC1A_LIST");
    // AAC004 codes 1 and 2 become 男 and 女 in the table before the fill, so column 6 shows the
    // replaced texts.
    TUtilSystem::ReplaceFieldValues(table, "AAC004", {"1", "2"}, {"男", "女"});
    // Record 3's AAC012 goes from 13 to 99, which the grid must show.
    table->GetRecord(3)->SetValue("AAC012", "99");  // a value of its own: the row is copied
    ASSERT_TRUE(TUtilForm::SetGridByTable("AC1A_LIST", &grid, table));
    // Every check from here on reads the grid after the parsed reply has been destroyed.
    tables.reset();
    EXPECT_EQ(ColumnOf(1), (Strings{"1", "2", "3", "4"}));
    EXPECT_EQ(ColumnOf(2), (Strings{"张三", "李四", "王五", "赵六"}));
    EXPECT_EQ(ColumnOf(3), (Strings{"110105194912310000", "110105194912310001",
                                    "110105194912310002", "110105194912310003"}));
    EXPECT_EQ(ColumnOf(5), (Strings{"10", "11", "12", "99"}));
    EXPECT_EQ(ColumnOf(6), (Strings{"男", "女", "男", "女"}));
    // Column 5 over rows 1 to 4 sums to 10 + 11 + 12 + 99 = 132.
    EXPECT_DOUBLE_EQ(grid.ColumnSum(5, 1, 4), 10 + 11 + 12 + 99);
    // An edit changes its cell only.
    grid.SetCells(2, 2, "李四改");
    // Column 4's title maps to no field, so it stays empty until this edit.
    grid.SetCells(4, 3, "新");
    grid.SetRowColor(1, Qt::yellow);
    grid.AddCheckBox(0, 1, true);
    EXPECT_EQ(ColumnOf(2), (Strings{"张三", "李四改", "王五", "赵六"}));
    EXPECT_EQ(ColumnOf(4), (Strings{"", "", "新", ""}));
    EXPECT_EQ(ColumnOf(3)[1], "110105194912310001");
    // Sorting moves whole rows, their colours and boxes with them.
    grid.SortByColumn(5, false);
    EXPECT_EQ(ColumnOf(5), (Strings{"99", "12", "11", "10"}));
    EXPECT_EQ(ColumnOf(2), (Strings{"赵六", "王五", "李四改", "张三"}));
    EXPECT_EQ(grid.RowColor(4), QColor(Qt::yellow));
    bool state = false;
    EXPECT_TRUE(grid.GetCheckBoxState(0, 4, state));
    // Fewer columns drop the cells past them; cleared rows are empty.
    grid.UnHideColumnsAll();
    grid.SetColCount(4);
    EXPECT_EQ(grid.Cells(3, 1), "110105194912310003");
    EXPECT_EQ(grid.Cells(5, 1), "");
    // Only row 1 is cleared; row 2 keeps 王五.
    grid.ClearRows(1, 1);
    EXPECT_EQ(grid.Cells(2, 1), "");
    EXPECT_EQ(grid.Cells(2, 2), "王五");
    // Filled again, from nothing left of the first reply.
    TUtilForm::ClearGrid(&grid);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(2, 1), "");
}

// A null table returns false and leaves all 11 rows alone. An empty table returns true and leaves
// a single empty, current row. A null grid returns false.
TEST_F(GridFill, EmptyTableLeavesOneEmptyRowAndNoTableChangesNothing) {
    FillJunk(10);
    EXPECT_FALSE(TUtilForm::SetGridByTable("AC1A_LIST", &grid, nullptr));
    EXPECT_EQ(grid.RowCount(), 11);
    auto empty = MakeTable({});
    EXPECT_TRUE(TUtilForm::SetGridByTable("AC1A_LIST", &grid, empty.get()));
    EXPECT_EQ(grid.RowCount(), 2);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(grid.Cells(c, 1), "") << c;
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_FALSE(TUtilForm::SetGridByTable("AC1A_LIST", nullptr, empty.get()));
}

// With a list name it does not know, the fill still creates and numbers the rows but fills no
// titled column.
TEST_F(GridFill, UnknownListLeavesEveryColumnEmpty) {
    auto table = MakeTable({{{"AAC003", "张三"}}});
    EXPECT_TRUE(TUtilForm::SetGridByTable("NO_LIST", &grid, table.get()));
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(1, 1), "1");
    EXPECT_EQ(grid.Cells(2, 1), "");
}

// With one fixed column nothing is numbered. Column 1's title 序号 is then looked up as a field of
// AC1A_LIST and finds none.
TEST_F(GridFill, OneFixedColumnGetsNoRowNumbers) {
    grid.SetFixedCols(1);
    auto table = MakeTable({{{"AAC003", "张三"}}, {{"AAC003", "李四"}}});
    TUtilForm::SetGridByTable("AC1A_LIST", &grid, table.get());
    EXPECT_EQ(ColumnOf(1), (Strings{"", ""})) << "序号 maps to no AC1A_LIST field";
    EXPECT_EQ(ColumnOf(2), (Strings{"张三", "李四"}));
}

// ClearGrid and ResetGrid both drop the rows but keep the titles in row 0.
TEST_F(GridFill, ClearAndResetKeepTheTitlesAndOneEmptyRow) {
    FillJunk(10);
    TUtilForm::ClearGrid(&grid);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(2, 1), "");
    EXPECT_EQ(grid.Row(), 1);
    FillJunk(5);
    TUtilForm::ResetGrid(&grid);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(2, 1), "");
    EXPECT_EQ(grid.Cells(2, 0), "姓名");
}

// Both fill functions take the same arguments and run on the same box in turn. Each run replaces
// whatever the box held, including the stale item, with a blank item followed by one item per
// dictionary record. The 状态描述 and 状态代码 titles are resolved under SJZD_LIST to the description and
// code fields.
TEST(ComboFill, BlankFirstThenDescriptionsWithTrimmedCodes) {
    TempProgramFolder home;
    auto dictionary =
        MakeTable({{{"STATUS_TYPE", "AAC004"}, {"STATUS_CODE", "1"}, {"STATUS_DESC", "男"}},
                   {{"STATUS_TYPE", "AAC004"}, {"STATUS_CODE", "2"}, {"STATUS_DESC", "女"}},
                   {{"STATUS_TYPE", "AAC004"}, {"STATUS_CODE", "9"}, {"STATUS_DESC", "未说明"}}});
    QComboBox box;
    box.addItem("stale", "x");
    for (auto fill : {TUtilForm::FillComboBox, TUtilForm::FillRzComboBox}) {
        fill(&box, dictionary.get(), "SJZD_LIST", "状态描述", "状态代码");
        ASSERT_EQ(box.count(), 4);
        EXPECT_EQ(box.currentIndex(), 0);
        Strings texts, codes;
        for (int i = 0; i < box.count(); ++i) {
            texts.push_back(box.itemText(i).toStdString());
            // ComboItemCode reads the code stored with item i; the blank item's code is empty.
            codes.push_back(TUtilForm::ComboItemCode(&box, i));
        }
        EXPECT_EQ(texts, (Strings{" ", "男", "女", "未说明"}));
        EXPECT_EQ(codes, (Strings{"", "1", "2", "9"}));
    }
    // No table, no list name or no title: the blank item alone.
    struct {
        const TDataTable* Table;
        const char* List;
        const char* Text;
        const char* Code;
    } blanks[] = {{nullptr, "SJZD_LIST", "状态描述", "状态代码"},
                  {dictionary.get(), "", "状态描述", "状态代码"},
                  {dictionary.get(), "SJZD_LIST", "", "状态代码"},
                  {dictionary.get(), "SJZD_LIST", "状态描述", ""}};
    for (const auto& b : blanks) {
        TUtilForm::FillComboBox(&box, b.Table, b.List, b.Text, b.Code);
        EXPECT_EQ(box.count(), 1);
        EXPECT_EQ(box.itemText(0).toStdString(), " ");
    }
    // A title that SJZD_LIST cannot resolve throws rather than filling the box, while a null box
    // is ignored.
    EXPECT_THROW(TUtilForm::FillComboBox(&box, dictionary.get(), "SJZD_LIST", "名称", "状态代码"),
                 ETitleToFieldNameException);
    EXPECT_NO_THROW(
        TUtilForm::FillComboBox(nullptr, dictionary.get(), "SJZD_LIST", "状态描述", "状态代码"));
}

// Clicks go through the grid's own signal, as a window wires them.
class GridClicks : public ::testing::Test {
protected:
    // Five columns, two of them fixed, and rows 1 to 4 holding data. The lambda wires ClickCell to
    // SelectGridRows the way windows do.
    void SetUp() override {
        grid.SetColCount(5);
        grid.SetFixedCols(2);
        grid.SetRowCount(5);
        for (int r = 1; r < 5; ++r) grid.SetCells(2, r, "r" + std::to_string(r));
        QObject::connect(&grid, &AdvStringGrid::ClickCell,
                         [this](int row, int col) { TUtilForm::SelectGridRows(&grid, row, col); });
        // Showing the grid at a set size gives the visual rects ClickCell aims at.
        grid.resize(500, 300);
        grid.show();
    }
    void Click(QWidget* target, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // The release carries NoButton because no button is held once it is sent.
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    // Row 0 is clicked on the horizontal header, 3 pixels into the section. Data row r is model
    // row r - 1, since the titles live in the header and not in the model.
    void ClickCell(int col, int row) {
        if (row == 0) {
            QHeaderView* header = grid.horizontalHeader();
            Click(header->viewport(), QPoint(header->sectionViewportPosition(col) + 3, 3));
        } else {
            Click(grid.viewport(), grid.visualRect(grid.model()->index(row - 1, col)).center());
        }
    }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int r = 1; r < grid.RowCount(); ++r)
            if (grid.IsRowSelected(r)) rows.push_back(r);
        return rows;
    }

    AdvStringGrid grid;
};

// The corner selects all four data rows. A click on either fixed column selects that row alone and
// makes it current. A title over a data column changes nothing.
TEST_F(GridClicks, CornerSelectsAllMarkerColumnsSelectOneOthersNothing) {
    ClickCell(0, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
    ClickCell(1, 3);
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    EXPECT_EQ(grid.Row(), 3);
    ClickCell(0, 2);
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    EXPECT_EQ(grid.Row(), 2);
    ClickCell(2, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{2})) << "another title cell changes nothing";
    // A data cell beyond the fixed columns: the grid's own cell selection, no row selection.
    TUtilForm::SelectGridRows(&grid, 4, 3);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_NO_THROW(TUtilForm::SelectGridRows(nullptr, 0, 0));
}

// DBAdvStringGrid, called through tcomfun without clicks, behaves the same on its three data rows.
TEST_F(GridClicks, DataAwareGridReactsTheSame) {
    DBAdvStringGrid list;
    list.SetColCount(4);
    list.SetFixedCols(2);
    list.SetRowCount(4);
    tcomfun::SelectGridRows(&list, 0, 0);
    EXPECT_TRUE(list.IsRowSelected(1) && list.IsRowSelected(2) && list.IsRowSelected(3));
    tcomfun::SelectGridRows(&list, 2, 1);
    EXPECT_EQ(list.SelectedRowCount(), 1);
    EXPECT_EQ(list.Row(), 2);
}
}  // namespace

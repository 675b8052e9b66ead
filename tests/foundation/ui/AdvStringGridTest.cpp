#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <map>
#include <tuple>

#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/UnitUtilForm.h"

using namespace pwmt;

namespace {
using Strings = std::vector<std::string>;

Strings ColumnOf(const AdvStringGrid& grid, int col) {
    Strings values;
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) values.push_back(grid.Cells(col, r));
    return values;
}

TEST(AdvStringGrid, RowZeroIsTheTitleRowAndCellsAreColumnFirst) {
    AdvStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.model()->rowCount(), 2) << "the title row is the header";
    grid.SetCells(1, 0, "姓名");
    grid.SetCells(1, 2, "张三");
    grid.SetCells(2, 1, "x");
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString().toStdString(), "姓名");
    EXPECT_EQ(grid.model()->index(1, 1).data().toString().toStdString(), "张三");
    EXPECT_EQ(grid.Cells(1, 2), "张三");
    EXPECT_EQ(grid.Cells(0, 0), "") << "no running numbers as titles";
    // Out of range: empty, and writes are ignored.
    EXPECT_EQ(grid.Cells(5, 1), "");
    EXPECT_EQ(grid.Cells(1, 9), "");
    grid.SetCells(5, 1, "lost");
    grid.SetCells(-1, -1, "lost");
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 3);
}

TEST(AdvStringGrid, HiddenColumnsKeepTheirIndexAndLeaveColCount) {
    AdvStringGrid grid;
    grid.SetColCount(6);
    grid.SetRowCount(2);
    grid.HideColumns(3, 4);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.NumHiddenColumns(), 2);
    EXPECT_EQ(grid.ColCount() + grid.NumHiddenColumns(), 6);
    EXPECT_TRUE(grid.IsHiddenColumn(4));
    EXPECT_TRUE(grid.isColumnHidden(3));
    grid.SetCells(4, 1, "隐藏");
    EXPECT_EQ(grid.Cells(4, 1), "隐藏");
    grid.UnHideColumn(3);
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_FALSE(grid.isColumnHidden(3));
    grid.UnHideColumnsAll();
    EXPECT_EQ(grid.NumHiddenColumns(), 0);
}

TEST(AdvStringGrid, CheckBoxesReadSetAndReportUserClicksOnly) {
    AdvStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    grid.SetCells(2, 1, "选择");
    std::vector<std::tuple<int, int, bool>> clicks;
    QObject::connect(&grid, &AdvStringGrid::CheckBoxClick,
                     [&](int col, int row, bool state) { clicks.emplace_back(col, row, state); });
    for (int r = 1; r < 4; ++r) grid.AddCheckBox(2, r, r != 2);
    bool state = false;
    EXPECT_TRUE(grid.GetCheckBoxState(2, 1, state));
    EXPECT_TRUE(state);
    EXPECT_TRUE(grid.GetCheckBoxState(2, 2, state));
    EXPECT_FALSE(state);
    EXPECT_EQ(grid.Cells(2, 1), "选择") << "the text stays beside the box";
    EXPECT_FALSE(grid.GetCheckBoxState(1, 1, state)) << "no box in that cell";
    EXPECT_FALSE(grid.HasCheckBox(2, 0)) << "no boxes in the title row";
    grid.SetCheckBoxState(2, 1, false);
    EXPECT_TRUE(grid.GetCheckBoxState(2, 1, state));
    EXPECT_FALSE(state);
    EXPECT_TRUE(clicks.empty()) << "the program's own changes are not clicks";

    // The user clicks the box of row 3.
    grid.resize(400, 300);
    grid.show();
    QApplication::processEvents();
    QModelIndex index = grid.model()->index(2, 2);
    QStyleOptionViewItem option;
    option.initFrom(grid.viewport());
    option.rect = grid.visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    QRect box = grid.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &grid);
    QPoint at = box.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    QApplication::sendEvent(grid.viewport(), &release);
    EXPECT_TRUE(grid.GetCheckBoxState(2, 3, state));
    EXPECT_FALSE(state);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_tuple(2, 3, false));

    grid.RemoveCheckBox(2, 3);
    EXPECT_FALSE(grid.HasCheckBox(2, 3));
}

TEST(AdvStringGrid, RowColoursSkipFixedColumnsAndFollowSorting) {
    AdvStringGrid grid;
    grid.SetColCount(4);
    grid.SetFixedCols(1);
    grid.SetRowCount(5);
    const char* results[] = {"", "身份证号码重复", "", "姓名为空"};
    for (int r = 1; r <= 4; ++r) {
        grid.SetCells(1, r, "row" + std::to_string(r));
        grid.SetCells(3, r, results[r - 1]);
        if (*results[r - 1]) grid.SetRowColor(r, QColor(255, 0, 0));
    }
    EXPECT_EQ(grid.RowColor(2), QColor(255, 0, 0));
    EXPECT_FALSE(grid.RowColor(1).isValid());
    EXPECT_FALSE(grid.model()->index(1, 0).data(Qt::BackgroundRole).isValid())
        << "the fixed column keeps its own look";
    EXPECT_EQ(grid.model()->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));
    // Descending on the result column: rejected rows first, equal rows in their order.
    grid.SortByColumn(3, false);
    EXPECT_EQ(ColumnOf(grid, 1), (Strings{"row2", "row4", "row1", "row3"}));
    EXPECT_EQ(grid.RowColor(1), QColor(255, 0, 0));
    EXPECT_EQ(grid.RowColor(2), QColor(255, 0, 0));
    EXPECT_FALSE(grid.RowColor(3).isValid());
    grid.SortByColumn(1, true);
    EXPECT_EQ(ColumnOf(grid, 1), (Strings{"row1", "row2", "row3", "row4"}));
    EXPECT_EQ(grid.Cells(3, 0), "") << "the title row is not sorted";
}

TEST(AdvStringGrid, ColumnSumsRowsAndSelection) {
    AdvStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(6);
    const char* values[] = {"1.5", " 2 ", "abc", "", "-0.25"};
    for (int r = 1; r <= 5; ++r) grid.SetCells(1, r, values[r - 1]);
    grid.SetCells(1, 0, "100");
    EXPECT_DOUBLE_EQ(grid.ColumnSum(1, 0, 5), 3.25) << "the title row never counts";
    EXPECT_DOUBLE_EQ(grid.ColumnSum(1, 2, 3), 2);
    EXPECT_DOUBLE_EQ(grid.ColumnSum(1, 1, 99), 3.25);

    grid.SelectRows(2, 2);
    EXPECT_EQ(grid.SelectedRowCount(), 2);
    EXPECT_TRUE(grid.IsRowSelected(2) && grid.IsRowSelected(3));
    grid.SetRow(4);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.SelectedRowCount(), 2) << "moving the current row keeps the selection";
    grid.ClearRowSelect();
    EXPECT_EQ(grid.SelectedRowCount(), 0);

    grid.ClearRows(1, 2);
    EXPECT_EQ(ColumnOf(grid, 1), (Strings{"", "", "abc", "", "-0.25"}));
    grid.RemoveRows(2, 2);
    EXPECT_EQ(ColumnOf(grid, 1), (Strings{"", "", "-0.25"}));
    grid.AddRow();
    EXPECT_EQ(grid.RowCount(), 5);
    grid.RemoveRows(1, 100);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Row(), 1) << "no data row: the first data row index";
}

TEST(AdvStringGrid, WithoutAFixedRowRowZeroIsData) {
    AdvStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetCells(0, 0, "标题");
    grid.SetCells(0, 1, "数据");
    grid.SetFixedRows(0);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 0), "标题");
    EXPECT_EQ(grid.Cells(0, 1), "数据");
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
    grid.SetFixedRows(1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 0), "标题");
    EXPECT_EQ(grid.Cells(0, 1), "数据");
}

// A fill while the MDI area pauses painting (it does so while it activates a
// sub-window) must not leave the grid switched off once the area paints again;
// a grid its owner switched off stays off.
TEST(AdvStringGrid, BulkFillRestoresOnlyTheGridsOwnUpdateSwitch) {
    struct Case {
        const char* name;
        bool areaPaused;
        bool gridOffByOwner;
    };
    const Case cases[] = {
        {"area paused during the fill", true, false},
        {"nothing paused", false, false},
        {"grid switched off by its owner", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMdiArea area;
        area.resize(400, 300);
        auto* grid = new AdvStringGrid;
        QMdiSubWindow* sub = area.addSubWindow(grid);
        area.show();
        sub->show();
        grid->SetColCount(3);
        grid->SetRowCount(1);
        if (c.gridOffByOwner) grid->setUpdatesEnabled(false);
        if (c.areaPaused) area.setUpdatesEnabled(false);
        ASSERT_EQ(grid->updatesEnabled(), !(c.areaPaused || c.gridOffByOwner));
        grid->SetRowCount(11);
        {
            AdvStringGrid::BulkUpdate bulk(grid);
            for (int r = 1; r <= 10; ++r) grid->PutNewCell(1, r, QString::number(r));
        }
        if (c.areaPaused) area.setUpdatesEnabled(true);
        EXPECT_EQ(grid->Cells(1, 10), "10");
        EXPECT_EQ(grid->testAttribute(Qt::WA_ForceUpdatesDisabled), c.gridOffByOwner);
        EXPECT_EQ(grid->updatesEnabled(), !c.gridOffByOwner);
        EXPECT_EQ(grid->viewport()->updatesEnabled(), !c.gridOffByOwner);
        if (c.gridOffByOwner) {
            grid->setUpdatesEnabled(true);
            EXPECT_TRUE(grid->viewport()->updatesEnabled());
        }
    }
}
// Cells written in any order, overwritten longer and shorter, emptied, with
// writes to other rows in between, read back as a plain table holds them.
TEST(AdvStringGrid, CellsKeepWhatWasWrittenInAnyOrder) {
    AdvStringGrid grid;
    grid.SetColCount(6);
    grid.SetRowCount(4);
    std::map<std::pair<int, int>, std::string> expected;
    struct Write {
        int col, row;
        const char* text;
    };
    const Write writes[] = {
        {5, 1, "末列"},
        {0, 1, "首列"},
        {2, 2, "第二行"},
        {3, 1, "中间"},
        {3, 1, "更长的中间文字"},
        {3, 1, "短"},
        {0, 1, ""},
        {2, 3, "x"},
        {1, 2, "y"},
        {5, 1, ""},
        {4, 1, "四"},
        {2, 2, ""},
        {1, 3, "𠀀 outside the basic plane"},
        {0, 3, "0"},
        {5, 3, "五"},
    };
    for (const Write& w : writes) {
        grid.SetCells(w.col, w.row, w.text);
        expected[{w.col, w.row}] = w.text;
        for (int r = 1; r < grid.RowCount(); ++r)
            for (int c = 0; c < 6; ++c) {
                auto it = expected.find({c, r});
                ASSERT_EQ(grid.Cells(c, r), it == expected.end() ? "" : it->second)
                    << "after writing " << w.text << " at " << w.col << "," << w.row << "; cell "
                    << c << "," << r;
            }
    }
    EXPECT_EQ(grid.model()->index(2, 1).data().toString(),
              QString::fromUtf8("𠀀 outside the basic plane"));

    // Fewer columns drop the texts beyond; more columns come back empty.
    grid.SetColCount(3);
    grid.SetColCount(6);
    EXPECT_EQ(grid.Cells(5, 3), "");
    EXPECT_EQ(grid.Cells(4, 1), "");
    EXPECT_EQ(grid.Cells(2, 3), "x");
    EXPECT_EQ(grid.Cells(1, 3), "𠀀 outside the basic plane");
}

// A bulk fill with cells out of order (the row number after the fields, a
// row revisited) lands every text where it was put.
TEST(AdvStringGrid, BulkFillOutOfOrderLandsEveryText) {
    AdvStringGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(4);
    {
        AdvStringGrid::BulkUpdate bulk(&grid);
        grid.PutNewCell(2, 1, std::string("b1"));
        grid.PutNewCell(3, 1, std::string("c1"));
        grid.PutNewCell(1, 1, QStringLiteral("a1"));
        grid.PutNewCell(3, 2, std::string("c2"));
        grid.PutNewCell(2, 3, std::string("b3"));
        grid.PutNewCell(1, 2, std::string("a2"));
        EXPECT_EQ(grid.Cells(2, 3), "b3") << "readable while the fill runs";
    }
    EXPECT_EQ(ColumnOf(grid, 1), (Strings{"a1", "a2", ""}));
    EXPECT_EQ(ColumnOf(grid, 2), (Strings{"b1", "", "b3"}));
    EXPECT_EQ(ColumnOf(grid, 3), (Strings{"c1", "c2", ""}));
}

// Clearing the list for a new query keeps the columns as the window set them
// up: hidden columns stay hidden and widths stay.
TEST(AdvStringGrid, ClearingKeepsHiddenColumnsAndWidths) {
    AdvStringGrid grid;
    grid.SetColCount(5);
    grid.SetFixedCols(2);
    grid.SetColWidth(0, 70);
    grid.HideColumns(3, 4);
    grid.SetRowCount(50);
    for (int r = 1; r < 50; ++r) grid.SetCells(2, r, "x");
    grid.SelectRows(1, 3);
    for (auto clear : {&TUtilForm::ClearGrid, &TUtilForm::ResetGrid}) {
        clear(&grid);
        EXPECT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(grid.Cells(2, 1), "");
        EXPECT_EQ(grid.ColCount(), 3);
        EXPECT_TRUE(grid.isColumnHidden(3) && grid.isColumnHidden(4));
        EXPECT_FALSE(grid.isColumnHidden(2));
        EXPECT_EQ(grid.ColWidth(0), 70);
        EXPECT_EQ(grid.SelectedRowCount(), 0);
        grid.SetRowCount(50);
    }
}

// Sizing lays out only texts that can widen their column, and each of those
// once: the widths are those the view's own sizing gives when it lays out the
// text of every row, a cell with a check box being wider than the same text
// without one, in any column and row order, and again after the font changes.
class RefereeGrid : public AdvStringGrid {
public:
    // The view's own widths: Qt's sizing with no limit on the rows it reads.
    std::vector<int> QtWidths() {
        horizontalHeader()->setResizeContentsPrecision(-1);
        for (int c = 0; c < ColCount(); ++c) SetColWidth(c, 5);
        qtOwn_ = true;
        resizeColumnsToContents();
        qtOwn_ = false;
        std::vector<int> widths;
        for (int c = 0; c < ColCount(); ++c) widths.push_back(ColWidth(c));
        return widths;
    }
    int sizeHintForColumn(int column) const override {
        return qtOwn_ ? QTableView::sizeHintForColumn(column)
                      : AdvStringGrid::sizeHintForColumn(column);
    }

private:
    bool qtOwn_ = false;
};

std::vector<int> OwnAndViewsWidths(RefereeGrid& grid, std::vector<int>& views) {
    grid.AutoSizeColumns();
    std::vector<int> sized;
    for (int c = 0; c < grid.ColCount(); ++c) sized.push_back(grid.ColWidth(c));
    views = grid.QtWidths();
    return sized;
}

TEST(AdvStringGrid, AutoSizedWidthsAreTheViewsOwn) {
    RefereeGrid grid;
    grid.SetColCount(4);
    grid.SetFixedCols(1);
    grid.SetRowCount(41);
    for (int r = 1; r <= 40; ++r) {
        grid.SetCells(0, r, std::to_string(r));
        grid.SetCells(1, r, r % 3 ? "未参保" : "参保");
        grid.SetCells(2, r, "未参保");
        grid.SetCells(3, r, r == 17 ? "一段比别的都长得多的文字" : "短");
    }
    grid.AddCheckBox(2, 9, true);  // the same text as its neighbours, with a box
    grid.AddCheckBox(1, 20, false);
    grid.show();
    std::vector<int> views;
    EXPECT_EQ(OwnAndViewsWidths(grid, views), views);
}

// Columns of texts whose widths are close or equal: kerned Latin, digits,
// Chinese of equal length, trailing spaces, glyphs reaching past their advance,
// and texts no bound is taken for (line breaks, tabs, marks, other scripts).
TEST(AdvStringGrid, AutoSizedWidthsAreTheViewsOwnForTextsOfLikeWidth) {
    const std::vector<Strings> families = {
        // In turn, sized first: the same advances, a last glyph reaching past its own.
        {"abc0", "abcA", "abc.", "abc/", "abcI", "abcV"},
        {"AVAVAV", "WAWAWA", "To.To.", "LTLTLT", "VAVAVA", "ffffff", "iiiiii", "MMMMMM"},
        {"2020-01-01", "1999-12-31", "2011-11-11", "2008-08-08", "1111-11-11"},
        {"张三", "李四", "王五五", "欧阳娜娜", "赵", "欧阳娜娜   ", "（全角）", "ＡＢＣ"},
        {"一行", "第一行\n第二行比较长", "a\tb", "e\u0301e\u0301e\u0301", "مرحبا بالعالم", "😀😀",
         "สวัสดีครับ", "ab\u00ad", "张三\u3000\u3000", "全角\u3000空格", "x\u00a0"},
        {"3000.00", "12345.67", "800.5", "99999.99", "1.00", "", " ", "   "},
    };
    RefereeGrid grid;
    grid.SetColCount(static_cast<int>(families.size()));
    grid.SetRowCount(241);
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
    for (int r = 1; r <= 240; ++r)
        for (size_t c = 0; c < families.size(); ++c) {
            const Strings& f = families[c];
            const bool inTurn = c == 0;
            grid.SetCells(static_cast<int>(c), r,
                          f[(inTurn ? static_cast<size_t>(r - 1) : next()) % f.size()]);
            if (!inTurn && next() % 13 == 0)
                grid.AddCheckBox(static_cast<int>(c), r, next() % 2 == 0);
        }
    grid.show();
    std::vector<int> views;
    EXPECT_EQ(OwnAndViewsWidths(grid, views), views);
    QFont larger = grid.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.7);
    grid.setFont(larger);
    const std::vector<int> before = views;
    EXPECT_EQ(OwnAndViewsWidths(grid, views), views) << "after the font changed";
    EXPECT_GT(views[2], before[2]);
}

// A long list: the widest text of a column may come after the first thousand
// rows (the view alone looks at about a thousand), and a text may be drawn
// wider than its characters apart where the font kerns a pair apart ("-J",
// "f“") or joins it wider ("ff"). Each column below holds anagrams: the same
// characters, so the same widths apart, the first thousand rows without a
// widening pair and a row past them with one; the prefixes shift the
// fractional part so that in some columns the pair crosses a whole pixel.
TEST(AdvStringGrid, AutoSizedColumnsFitEveryRowAndWideningPairs) {
    const std::vector<std::pair<std::string, std::string>> anagrams = {
        {"J-", "-J"}, {"“f", "f“"},     {"j(", "(j"},      {"L(", "(L"},
        {"’f", "f’"}, {"fTfT", "TTff"}, {"xxxx", "Staff"}, {"J-f“", "-Jf“"},
    };
    const std::vector<std::string> prefixes = {"", "i", "l.", "棠陵市青石区", "a,", "r", "Mixe"};
    const int rows = 1100;
    // Point sizes, and the lists' own font at the pixel sizes they use.
    const std::vector<std::pair<double, int>> sizes = {{9.0, 0}, {13.5, 0}, {0, 13}, {0, 16}};
    for (const auto& [points, pixels] : sizes) {
        RefereeGrid grid;
        QFont font = grid.font();
        if (pixels > 0) {
            font.setFamily(QStringLiteral("宋体"));
            font.setPixelSize(pixels);
        } else {
            font.setPointSizeF(points);
        }
        grid.setFont(font);
        const int cols = static_cast<int>(anagrams.size() * prefixes.size()) + 1;
        grid.SetColCount(cols);
        grid.SetRowCount(rows + 1);
        int c = 0;
        for (const auto& [plain, widening] : anagrams)
            for (const std::string& prefix : prefixes) {
                for (int r = 1; r <= rows; ++r)
                    grid.SetCells(c, r, prefix + (r == 1050 ? widening : plain));
                ++c;
            }
        // Plainly wider texts late in the list: "Mixed" at first, then longer.
        for (int r = 1; r <= rows; ++r)
            grid.SetCells(c, r, r < 1001 ? "Mixed" : r == 1001 ? "Mixed 混合文字" : "欧");
        std::vector<int> views;
        const std::vector<int> sized = OwnAndViewsWidths(grid, views);
        EXPECT_EQ(sized, views) << points << " pt " << pixels << " px";
        // Widths are the widest text's: a cell cut short would show an ellipsis.
        const QFontMetrics metrics(font);
        for (int col = 0; col < cols; ++col)
            for (int r : {1, 1001, 1050})
                EXPECT_GT(grid.ColWidth(col), metrics.horizontalAdvance(grid.CellText(col, r)))
                    << col << " " << r;
    }
}

// Rows filled from a reply show the very same bytes in many cells (a coded
// field's dictionary text): a repeat met again with a check box, or in
// another column, still counts, and so do texts of the same length that lie
// elsewhere, before and after sorting.
TEST(AdvStringGrid, AutoSizedWidthsCountRepeatsOfTheSameHeldText) {
    RefereeGrid grid;
    const int rows = 1200;
    grid.SetColCount(4);
    grid.SetRowCount(rows + 1);
    const HeldText shared = grid.HoldText("未参保");
    const HeldText narrow = grid.HoldText("iiii");
    for (int r = 1; r <= rows; ++r) {
        // Column 2: the same length as "iiii" but wider, held apart, late in the list.
        const HeldText wide = grid.HoldText(r == 1101 ? "WWWW" : "iiii");
        const HeldText cells[4] = {shared, narrow, r % 2 ? wide : narrow,
                                   r == 1150 ? shared : narrow};
        grid.PutHeldRow(r, cells, 4, nullptr);
    }
    // The shared text with a box, past the rows Qt alone would look at: in
    // column 0 among its repeats, in column 3 its only cell.
    grid.AddCheckBox(0, 1150, true);
    grid.AddCheckBox(3, 1150, false);
    grid.show();
    std::vector<int> views;
    EXPECT_EQ(OwnAndViewsWidths(grid, views), views);
    const int plain = QFontMetrics(grid.font()).horizontalAdvance(QStringLiteral("未参保"));
    EXPECT_GT(grid.ColWidth(0), plain + 8) << "the box widens the column";
    EXPECT_GT(grid.ColWidth(2), grid.ColWidth(1)) << "WWWW is wider than iiii";
    grid.SortByColumn(2, true);
    EXPECT_EQ(grid.Cells(2, 1), "WWWW");
    EXPECT_EQ(OwnAndViewsWidths(grid, views), views) << "after sorting";
}

TEST(AdvStringGrid, CheckBoxesAndSelectionFollowSorting) {
    AdvStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    const char* names[] = {"丙", "甲", "乙"};
    for (int r = 1; r <= 3; ++r) {
        grid.SetCells(1, r, names[r - 1]);
        grid.AddCheckBox(2, r, r == 1);
    }
    grid.SelectRows(1, 1);
    grid.SetRow(1);
    grid.SortByColumn(1, true);  // by code point: 丙 U+4E19, 乙 U+4E59, 甲 U+7532
    EXPECT_EQ(ColumnOf(grid, 1), (Strings{"丙", "乙", "甲"}));
    grid.SortByColumn(1, false);
    EXPECT_EQ(ColumnOf(grid, 1), (Strings{"甲", "乙", "丙"}));
    bool state = false;
    EXPECT_TRUE(grid.GetCheckBoxState(2, 3, state));
    EXPECT_TRUE(state) << "the ticked row moved with its box";
    EXPECT_TRUE(grid.GetCheckBoxState(2, 1, state));
    EXPECT_FALSE(state);
    EXPECT_TRUE(grid.IsRowSelected(3));
    EXPECT_EQ(grid.SelectedRowCount(), 1);
    EXPECT_EQ(grid.Row(), 3);
}

// A screen reader reads the cells through the view's accessible table; after
// a re-query it reads the new texts, never a cell of the rows that went.
TEST(AdvStringGrid, AccessibleCellsFollowARequery) {
    QAccessible::setActive(true);
    {
        AdvStringGrid grid;
        grid.SetColCount(3);
        grid.SetRowCount(4);
        for (int r = 1; r <= 3; ++r) grid.SetCells(1, r, "旧" + std::to_string(r));
        grid.AddCheckBox(2, 1, true);
        grid.SetCells(1, 0, "姓名");
        grid.resize(300, 200);
        grid.show();
        QApplication::processEvents();
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(&grid)->tableInterface();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rowCount(), 3);
        EXPECT_EQ(table->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("旧3"));
        EXPECT_TRUE(table->cellAt(0, 2)->state().checked);
        EXPECT_EQ(table->columnDescription(1), QStringLiteral("姓名"));

        TUtilForm::ResetGrid(&grid);
        ASSERT_EQ(table->rowCount(), 1);
        EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Name), QString());
        grid.SetRowCount(3);
        grid.SetCells(1, 2, "新");
        EXPECT_EQ(table->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("新"));
        EXPECT_FALSE(table->cellAt(0, 2)->state().checkable) << "the old box went with its row";
    }
    QAccessible::setActive(false);
}

TEST(AdvStringGrid, DoubleClickReportsTheGridRow) {
    AdvStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    std::vector<std::pair<int, int>> clicks;
    QObject::connect(&grid, &AdvStringGrid::DblClickCell,
                     [&](int row, int col) { clicks.emplace_back(row, col); });
    emit grid.doubleClicked(grid.model()->index(2, 1));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(3, 1)) << "row 0 is the title row";
}
}  // namespace

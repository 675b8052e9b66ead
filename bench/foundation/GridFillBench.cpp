// Filling a list grid by its column titles from a 10,000 x 70 reply table,
// against filling a bare QTableWidget with the same strings the same way.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "foundation/UnitUtilEntity.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/UnitUtilForm.h"
#include "support/RatioReporter.h"

using namespace pwmt;

namespace {

// 10,000 records, each filling one grid row below the title row.
constexpr int kRecords = 10000;
// Column titles in grid order; both the records' field names and the titles written into the list
// grid come from this list, so record field f belongs under title f.
const char* const kTitles[] = {
    "流水号",
    "传送日期",
    "数据状态",
    "个人编号",
    "个人初始顺序号",
    "保险手册号",
    "单位编号",
    "公民身份号码",
    "姓名",
    "性别",
    "民族",
    "出生日期",
    "文化程度",
    "参加工作时间",
    "来单位时间",
    "连续工龄",
    "个人身份 ",
    "职工岗位",
    "用工形式",
    "专业技术职称",
    "工人技术等级",
    "行政职务级别",
    "社保机构代码",
    "地区编号",
    "户口性质",
    "户口所在地",
    "街道编码",
    "居委会编码",
    "通讯地址",
    "邮政编码",
    "联系电话",
    "婚姻状态",
    "养老参保标志",
    "养老参保日期",
    "养老缴费工资",
    "失业参保标志",
    "工伤参保标志",
    "生育参保标志",
    "医疗参保标志",
    "工作状态",
    "缴费方式",
    "从事特殊工种累计月数",
    "特殊工种",
    "92年6月前特殊工种月数",
    "92年6月前特殊工种",
    "建立个人帐户年月",
    "建帐前累计缴费月数",
    "建帐前视同缴费月数",
    "85-95年缴费月数",
    "建帐前计算实际指数年限",
    "建帐前个人缴费部分",
    "1989年缴费基数",
    "1990年缴费基数",
    "1991年缴费基数",
    "1992年缴费基数",
    "1993年缴费基数",
    "1994年缴费基数",
    "1995年缴费基数",
    "1996年缴费基数",
    "1997年缴费基数",
    "1989年缴费月数",
    "1990年缴费月数",
    "1991年缴费月数",
    "1992年缴费月数",
    "1993年缴费月数",
    "1994年缴费月数",
    "1995年缴费月数",
    "1996年缴费月数",
    "1997年缴费月数",
    "导入流水号",
};
// 70 titles, so 70 fields per record and 72 grid columns once the marker and row-number columns
// are added.
constexpr int kFields = static_cast<int>(std::size(kTitles));

// One field name per title, in title order, each written by TUtilEntity::TitleToFieldName for the
// table AC1A_LIST; the checks after the timed loops call it again to name the last field.
std::vector<std::string> Fields() {
    std::vector<std::string> fields;
    for (const char* title : kTitles) {
        std::string field;
        TUtilEntity::TitleToFieldName("AC1A_LIST", title, field);
        fields.push_back(field);
    }
    return fields;
}

// Built on the first call only, as a function-local static, so neither timed loop pays for it and
// both benchmarks read the same records. Field f of record r holds a name followed by r when f is
// a multiple of 7, else the number r * 70 + f; for r = 2, f = 3 that is "143", and the last field
// of the last record (f = 69) is "699999".
const TDataTable& Reply() {
    static const std::unique_ptr<TDataTable> table = [] {
        auto t = std::make_unique<TDataTable>("AC1A_LIST");
        const std::vector<std::string> fields = Fields();
        for (int r = 0; r < kRecords; ++r) {
            auto record = std::make_unique<TDataRecord>();
            for (int f = 0; f < kFields; ++f)
                record->AppendNewField(fields[f], f % 7 == 0 ? "张三丰" + std::to_string(r)
                                                             : std::to_string(r * 70 + f));
            t->AddRecord(std::move(record));
        }
        return t;
    }();
    return *table;
}

// The list grid of the windows: marker, row number, then the titles.
void BM_SetGridByTable(benchmark::State& state) {
    const TDataTable& table = Reply();
    // Row 0 carries the titles: column 1 the row-number title, columns 2 to 71 the 70 titles, with
    // the first two columns fixed.
    AdvStringGrid grid;
    grid.SetColCount(kFields + 2);
    grid.SetFixedCols(2);
    grid.SetCells(1, 0, "序号");
    for (int c = 0; c < kFields; ++c) grid.SetCells(c + 2, 0, kTitles[c]);
    for (auto _ : state) {
        TUtilForm::SetGridByTable("AC1A_LIST", &grid, &table);
        benchmark::DoNotOptimize(grid.RowCount());
    }
    // Row 0 holds the titles, so record 9999 lands on row 10000, and its last field is in column
    // 71.
    if (grid.Cells(kFields + 1, kRecords) !=
        Reply().GetRecord(kRecords - 1)->GetValue(Fields().back()))
        state.SkipWithError("the grid was not filled");
}

// The same strings, each in its cell, straight into a bare QTableWidget with
// the same bulk-fill idiom: emptied, sized, then filled with painting,
// sorting and the model's signals off, and one change announced at the end.
void BM_BareQTableWidget(benchmark::State& state) {
    const TDataTable& table = Reply();
    QTableWidget grid;
    grid.setColumnCount(kFields + 2);
    // Configured as the list grid is: no row header (column 1 numbers the rows), not editable.
    grid.verticalHeader()->hide();
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (auto _ : state) {
        // Emptying first drops every item of the previous iteration, so each iteration builds all
        // 710,000 items (70 values plus a row number per record) afresh; column 0 stays empty.
        grid.setRowCount(0);
        grid.setRowCount(kRecords);
        // Saved so the grid is left as it was found once the fill is done.
        const bool updates = grid.updatesEnabled(), sorting = grid.isSortingEnabled();
        QAbstractItemModel* model = grid.model();
        // blockSignals returns the earlier state, which is put back below rather than forced to
        // false.
        const bool blocked = model->blockSignals(true);
        grid.setUpdatesEnabled(false);
        // With sorting on, each setItem could move rows while the grid is still being filled.
        grid.setSortingEnabled(false);
        for (int r = 0; r < kRecords; ++r) {
            const TDataRecord& record = *table.GetRecord(r);
            grid.setItem(r, 1, new QTableWidgetItem(QString::number(r + 1)));
            for (int f = 0; f < kFields; ++f) {
                // Reads by position: the records were built with their fields in title order, so
                // field f goes to column f + 2.
                const std::string& value = record.GetObject(f)->Value;
                grid.setItem(r, f + 2,
                             new QTableWidgetItem(QString::fromUtf8(
                                 value.data(), static_cast<qsizetype>(value.size()))));
            }
        }
        model->blockSignals(blocked);
        // One signal for the whole block, rows 0 to 9999 and columns 0 to 71, replaces the ones
        // blocked during the fill.
        emit model->dataChanged(model->index(0, 0),
                                model->index(grid.rowCount() - 1, grid.columnCount() - 1));
        grid.setSortingEnabled(sorting);
        grid.setUpdatesEnabled(updates);
        benchmark::DoNotOptimize(grid.rowCount());
    }
    // This grid has no title row, so record 9999 is row 9999; column 71 holds its last field.
    if (grid.item(kRecords - 1, kFields + 1)->text().toStdString() !=
        Reply().GetRecord(kRecords - 1)->GetValue(Fields().back()))
        state.SkipWithError("the grid was not filled");
}

}  // namespace

BENCHMARK(BM_SetGridByTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQTableWidget)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Set before the QApplication is made, so the platform plugin it picks needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pwmt::bench::InitializeWithDefaults(argc, argv);
    pwmt::bench::RatioReporter reporter(
        {{"grid fill / bare QTableWidget", "BM_SetGridByTable", "BM_BareQTableWidget", 1.1}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

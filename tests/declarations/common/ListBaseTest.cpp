// A list window made of nothing but a form, a column description and its
// query: the base sets titles and hidden columns, formats, translates,
// fills, colours, lays the filters out and logs a failed request.
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "declarations/common/DeclarationList.h"
#include "foundation/UnitUtilBasicData.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Each column gives a title, a kind, a source field and, for codes, a translator. The 序号 column
// has no field and is filled with the row number. Date reformats "2026-3-1" to "2026-03-01". Code
// translates BAEAF1 1 to 参保缴费 and 0 to 未参保. Status shows BAEA88 1 as 审核不通过. The hidden 流水号 column
// has an empty field, yet the test expects BAEBA7's value in it.
const ListDescription& SmallList() {
    // A function-local static, so the reference handed to the base stays valid for every window.
    static const ListDescription d{
        "AC6C_LIST",
        {{""},
         {"序号"},
         {"姓名"},
         {"增员时间", ColumnKind::Date, "BAEAD0"},
         {"养老参保标志", ColumnKind::Code, "BAEAF1", &TUtilBasicData::SystemStatu_BAEAF1},
         {"社保处理状态", ColumnKind::Status, "BAEA88"},
         {"流水号", ColumnKind::Text, "", nullptr, true}},
        true};
    return d;
}

// Builds only a form: a filter row with a label and an edit, a grid, and an empty button row,
// handed over by AdoptForm. The test then expects the base to add BitBtn_Query, set the titles and
// pair the label with the edit.
class TSmallList : public TDeclarationListWindow {
public:
    TSmallList() : TDeclarationListWindow("TSmallList", SmallList(), nullptr) {
        auto form = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form.get());
        auto* filters = new QWidget;
        auto* row = new QHBoxLayout(filters);
        label = new QLabel(QStringLiteral("姓名"));
        name = new QLineEdit;
        row->addWidget(label);
        row->addWidget(name);
        auto* grid = new AdvStringGrid;
        grid->setObjectName(QStringLiteral("AdvStringGrid_Main"));
        auto* buttons = new QWidget;
        new QHBoxLayout(buttons);
        layout->addWidget(filters);
        layout->addWidget(grid);
        layout->addWidget(buttons);
        AdoptForm(std::move(form), filters, grid, buttons);
    }
    // Query returns whether rows came back. found keeps that result for the test.
    void BitBtn_QueryClick() override {
        found = Query("QUERY_SMALL", {"NAME", name->text().toStdString()});
    }
    QLabel* label;
    QLineEdit* name;
    bool found = false;
};

using ListBase = LoggedInWindowTest;

TEST_F(ListBase, AColumnDescriptionDrivesTheWholeFill) {
    agency.OnAction("QUERY_SMALL", XmlReply({{"AC6C_LIST",
                                              {{"AAC003", "甲"},
                                               {"BAEAD0", "2026-3-1"},
                                               {"BAEAF1", "1"},
                                               {"BAEA88", "1"},
                                               {"BAEBA7", "S1"}}},
                                             {"AC6C_LIST",
                                              {{"AAC003", "乙"},
                                               {"BAEAD0", "2026-03-02"},
                                               {"BAEAF1", "0"},
                                               {"BAEA88", "0"},
                                               {"BAEBA7", "S2"}}}}));
    TSmallList list;
    AdvStringGrid* grid = list.Grid();
    EXPECT_EQ(grid->Cells(2, 0), "姓名");
    EXPECT_TRUE(grid->IsHiddenColumn(6));
    EXPECT_EQ(list.label->buddy(), list.name);

    list.name->setText("甲");
    list.findChild<QPushButton*>("BitBtn_Query")->click();
    ASSERT_TRUE(list.found);
    EXPECT_EQ(agency.LastRequest().Fields().at("NAME"), "甲");
    ASSERT_EQ(list.DataRows(), 2);
    // The 序号 column counts rows from 1.
    EXPECT_EQ(grid->Cells(1, 1), "1");
    EXPECT_EQ(grid->Cells(3, 1), "2026-03-01");
    EXPECT_EQ(grid->Cells(4, 1), "参保缴费");
    EXPECT_EQ(grid->Cells(4, 2), "未参保");
    EXPECT_EQ(grid->Cells(5, 1), "审核不通过");
    EXPECT_EQ(grid->Cells(6, 2), "S2");
    // Only the row whose status is 1 gets a colour; the other row's colour is invalid, meaning
    // none.
    EXPECT_EQ(grid->RowColor(1), QColor(216, 228, 248));
    EXPECT_FALSE(grid->RowColor(2).isValid());
    grid->SetRow(2);
    EXPECT_EQ(list.CurrentCell("流水号"), "S2");

    // No list: an empty grid.
    agency.OnAction("QUERY_SMALL", XmlReply({}));
    // An empty reply leaves the grid with no data rows and makes Query return false.
    list.BitBtn_QueryClick();
    EXPECT_FALSE(list.found);
    EXPECT_EQ(list.DataRows(), 0);
}

// A failed query is logged once under the window class and the action, and
// raised with the server's message and code.
TEST_F(ListBase, AFailedQueryIsLoggedAndRaised) {
    // The failure arrives with HTTP status 200, so it is the reply body that marks the failure.
    agency.OnAction("QUERY_SMALL", Reply{200, XmlFailure("3001", "查询服务不可用")});
    TSmallList list;
    try {
        list.BitBtn_QueryClick();
        FAIL() << "no exception";
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Code(), "3001");
    }
    std::string log;
    // Collects every file under the home folder whose name begins with "Err", so the log is found
    // wherever the base wrote it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.path().filename().string().rfind("Err", 0) == 0)
            log += home.Read(entry.path().lexically_relative(home.Path()).string());
    EXPECT_NE(log.find("TSmallList"), std::string::npos) << log;
    EXPECT_NE(log.find("QUERY_SMALL"), std::string::npos) << log;
}

// A list on the shared filter panel: the window gives its widgets, its
// stored filters, its action and its extra pairs, and writes nothing else.
StoredDeclarationFilters g_filteredListFilters;

// Builds the seven shared filter widgets. UseDeclarationFilters binds them to the file-wide stored
// filters, the action, and the extra pair KIND=7. SetOpeningDateFilters fills the date pickers,
// which the test checks right after construction.
class TFilteredList : public TDeclarationListWindow {
public:
    TFilteredList() : TDeclarationListWindow("TFilteredList", SmallList(), nullptr) {
        auto form = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form.get());
        auto* filters = new QWidget;
        auto* row = new QHBoxLayout(filters);
        DeclarationFilterWidgets w{new QLineEdit, new QLineEdit, new QLineEdit, new QComboBox,
                                   new QCheckBox, new QDateEdit, new QDateEdit};
        // A blank first item; the test picks 未提交, which the request shows as CHECK=2.
        w.Status->addItems({QString(), QStringLiteral("审核通过"), QStringLiteral("未提交")});
        for (QWidget* f : std::initializer_list<QWidget*>{w.Unit, w.Id, w.Name, w.Status, w.Dates,
                                                          w.Begin, w.End})
            row->addWidget(f);
        auto* grid = new AdvStringGrid;
        auto* buttons = new QWidget;
        new QHBoxLayout(buttons);
        layout->addWidget(filters);
        layout->addWidget(grid);
        layout->addWidget(buttons);
        AdoptForm(std::move(form), filters, grid, buttons);
        UseDeclarationFilters(w, g_filteredListFilters, "QUERY_SMALL", {"KIND", "7"});
        SetOpeningDateFilters();
    }
    // The query goes through the shared panel, not through a call written in this window.
    void BitBtn_QueryClick() override { StandardQueryClick(); }
    using TDeclarationListWindow::ExportFilterPairs;
    using TDeclarationListWindow::Filters;
    using TDeclarationListWindow::QuietRefresh;
    using TDeclarationListWindow::StoredFilters;
};

TEST_F(ListBase, TheSharedFilterPanelMakesThePairsAndKeepsTheFilters) {
    agency.OnAction("QUERY_SMALL", XmlReply({}));
    TFilteredList list;
    const DeclarationFilterWidgets& f = list.Filters();
    EXPECT_TRUE(f.Begin->isEnabled());
    EXPECT_EQ(f.Begin->date(), QDate(2026, 2, 1));
    EXPECT_EQ(f.End->date(), QDate(2026, 3, 5));

    // The spaces are trimmed, both in UNIT_NO and in the stored Unit.
    f.Unit->setText(" 100200300 ");
    f.Id->setText("ID1,ID2");
    f.Name->setText("甲");
    f.Status->setCurrentText("未提交");
    user.ExpectMessage("没有检索到满足条件的数据！");
    list.BitBtn_QueryClick();
    // The extra pairs stand between ENDDATE and CHECK.
    const std::string body = agency.LastRequest().Body;
    // The body is percent-encoded: the underscore in the action becomes %5F and the comma in IDD
    // becomes %2C. The pairs keep the order shown.
    EXPECT_EQ(body.rfind("action=QUERY%5FSMALL&UNIT_NO=100200300&IDD=ID1%2CID2&NAME=", 0), 0u)
        << body;
    EXPECT_NE(body.find("&BEGINDATE=20260201&ENDDATE=20260305&KIND=7&CHECK=2"), std::string::npos)
        << body;
    EXPECT_EQ(agency.LastRequest().Fields().at("NAME"), "甲");
    EXPECT_EQ(list.StoredFilters().Unit, "100200300");

    // The date box off: pickers disabled, no dates sent or exported.
    f.Dates->setChecked(false);
    EXPECT_FALSE(f.Begin->isEnabled());
    EXPECT_FALSE(f.End->isEnabled());
    // With the dates off, entries 11 and 13 of the export, where the dates would go, are empty.
    const std::vector<std::string> pairs = list.ExportFilterPairs("0");
    EXPECT_EQ(pairs[11], "");
    EXPECT_EQ(pairs[13], "");

    // The stored filters belong to the window class: a new window sees them.
    f.Name->setText("乙");
    TFilteredList again;
    EXPECT_EQ(again.StoredFilters().Name, "甲");

    // A quiet refresh swallows a failed query.
    agency.OnAction("QUERY_SMALL", Reply{200, XmlFailure("3001", "查询服务不可用")});
    // The failed query raises inside the callback, and QuietRefresh keeps it from reaching the
    // test.
    EXPECT_NO_THROW(TFilteredList::QuietRefresh([&] { list.BitBtn_QueryClick(); }));
}

}  // namespace

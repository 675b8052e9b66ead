/*
 * Builds the frame of a paged query window on the basic MDI child. A generated form is taken apart
 * into the top filter strip, the bottom button row and optional panels around the grid, and
 * further filters and buttons are inserted one by one. filterAt_ counts what already sits before
 * 查询, so each new filter lands after the previous one, while buttons go just before 明细. SetColumns
 * and MakePaged prepare the grid and attach a TPagedList, and PageBarOnOwnRow may then move its
 * page bar.
 */
#include "shell/QueryListWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/ui/FlowLayout.h"
#include "foundation/ui/GridHelpers.h"

namespace pwmt {

// Shows an error box with the failure's logged message, logged under the names of the
// application's exception handler.
void ShowUncaughtFailure(const std::exception& e) {
    CurrentPrompter().Message(PromptIcon::Error, "捷申宝",
                              ClerkMessageLogged(e, "TApplication", "HandleException"));
}

TQueryListWindow::TQueryListWindow(QWidget* parent, const QString& caption)
    : TForm_BasicMDIChild(parent) {
    setWindowTitle(caption);
}

void TQueryListWindow::AdoptForm(QWidget* form, QWidget* filters, QWidget* buttons,
                                 QWidget* aboveGrid, QWidget* belowGrid) {
    // The form only supplies panels: reparented and hidden, it stays owned by the window while its
    // panels move into the window's layouts.
    form->setParent(Content());
    form->hide();
    setWindowTitle(form->windowTitle());
    // The filter strip takes one slot at filterAt_, so filters added later follow it.
    PutWrappingStrip(TopLayout(), filterAt_++, filters);
    BottomLayout()->insertWidget(BottomLayout()->indexOf(BitBtn_Detail()), buttons);
    // The content layout must be a box layout. Each optional panel is inserted before its anchor,
    // so aboveGrid sits above Panel1 and belowGrid sits above the bottom panel.
    auto* layout = static_cast<QBoxLayout*>(Content()->layout());
    if (aboveGrid) layout->insertWidget(layout->indexOf(Panel1()), aboveGrid);
    if (belowGrid) layout->insertWidget(layout->indexOf(Panel_Bottom()), belowGrid);
}

void TQueryListWindow::AddFilterWidget(QWidget* w) {
    w->setParent(Panel_Top());
    // Inserting at the running count keeps call order: the first widget goes to index 0 and the
    // next to index 1, each before the 查询 button that follows them.
    TopLayout()->insertWidget(filterAt_++, w);
}

QLabel* TQueryListWindow::AddFilterLabel(const QString& text) {
    auto* label = new QLabel(text);
    AddFilterWidget(label);
    return label;
}

QLineEdit* TQueryListWindow::AddFilterEdit(const char* name, const QString& label) {
    QLabel* l = AddFilterLabel(label);
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(label);
    // The buddy lets the label's mnemonic move focus to the edit.
    l->setBuddy(edit);
    AddFilterWidget(edit);
    return edit;
}

QDateEdit* TQueryListWindow::AddMonthPicker(const char* name, const char* format) {
    auto* picker = new QDateEdit;
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QString::fromLatin1(format));
    picker->setCalendarPopup(true);
    AddFilterWidget(picker);
    return picker;
}

QCheckBox* TQueryListWindow::AddFilterBox(const char* name, const QString& text, bool checked) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    AddFilterWidget(box);
    return box;
}

QPushButton* TQueryListWindow::AddFilterButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    AddFilterWidget(b);
    return b;
}

QPushButton* TQueryListWindow::AddButton(const char* name, const QString& caption,
                                         const QString& hint) {
    auto* b = new QPushButton(caption, Panel_Bottom());
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    // Each button goes just before 明细, so the buttons line up to its left in call order.
    BottomLayout()->insertWidget(BottomLayout()->indexOf(BitBtn_Detail()), b);
    return b;
}

void TQueryListWindow::SetColumns(const std::vector<std::string>& titles) {
    // Two leading columns, the corner and 序号, are fixed. Titles {"A","B"} give four columns, and a
    // row count of 2 means the title row plus one empty data row.
    std::vector<std::string> all{"", "序号"};
    all.insert(all.end(), titles.begin(), titles.end());
    AdvStringGrid* grid = AdvStringGrid_Main();
    SetGridTitles(grid, all);
    grid->SetFixedCols(2);
    grid->SetRowCount(2);
}

TPagedList* TQueryListWindow::MakePaged(const std::string& windowClass, PagedListVariant variant) {
    TPagedList::Controls controls;
    // Index 0 puts the page bar leftmost in the bottom row. CreatePageBar fills controls, which
    // the list then drives.
    BottomLayout()->insertWidget(0, TPagedList::CreatePageBar(Panel_Bottom(), controls));
    paged_ = new TPagedList(this, windowClass, std::move(variant), controls, AdvStringGrid_Main());
    return paged_;
}

void TQueryListWindow::PageBarOnOwnRow() {
    auto* bar = Panel_Bottom()->findChild<QWidget*>("PageBar", Qt::FindDirectChildrenOnly);
    // Without an earlier MakePaged there is no page bar, and nothing moves.
    if (!bar) return;
    auto* pageRow = new QWidget(Content());
    pageRow->setObjectName("Panel_Pages");
    auto* pageLayout = new QHBoxLayout(pageRow);
    pageLayout->setContentsMargins(6, 2, 6, 2);
    // The bar leaves the bottom layout before it is reparented, so that layout keeps no item for
    // it.
    BottomLayout()->removeWidget(bar);
    bar->setParent(pageRow);
    pageLayout->addWidget(bar);
    pageLayout->addStretch(1);
    auto* contentLayout = static_cast<QBoxLayout*>(Content()->layout());
    contentLayout->insertWidget(contentLayout->indexOf(Panel_Bottom()), pageRow);
}

std::string TQueryListWindow::EditText(const QLineEdit* edit) {
    return Trim(edit->text().toStdString());
}

}  // namespace pwmt

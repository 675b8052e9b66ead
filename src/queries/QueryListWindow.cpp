/*
 * Provides the base of the query list windows. It sets the caption and places filter widgets,
 * buttons and optional panels around the main grid. It also sets the grid's columns and creates
 * the paged list together with its page bar. Filters enter the top layout in call order, tracked
 * by filterAt_, and added buttons go just before BitBtn_Detail.
 */
#include "QueryListWindow.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "GridHelpers.h"
#include "Prompter.h"
#include "TextUtil.h"

namespace pwmt {

void ShowUncaughtFailure(const std::exception& e) {
    // Shows the exception's message in an error prompt titled 捷申宝.
    CurrentPrompter().Message(PromptIcon::Error, "捷申宝", e.what());
}

TQueryListWindow::TQueryListWindow(QWidget* parent, const QString& caption)
    : TForm_BasicMDIChild(parent) {
    setWindowTitle(caption);
}

void TQueryListWindow::AdoptForm(QWidget* form, QWidget* filters, QWidget* buttons,
                                 QWidget* aboveGrid, QWidget* belowGrid) {
    // The designer form itself stays hidden; only the panels passed in move into this window, and
    // the form's title replaces the caption.
    form->setParent(Content());
    form->hide();
    setWindowTitle(form->windowTitle());
    TopLayout()->insertWidget(0, filters);
    // Later AddFilterWidget calls land after the adopted filter panel, which now sits at index 0.
    filterAt_ = 1;
    BottomLayout()->insertWidget(BottomLayout()->indexOf(BitBtn_Detail()), buttons);
    auto* layout = static_cast<QBoxLayout*>(Content()->layout());
    // The optional panels go directly above Panel1 and directly above Panel_Bottom, respectively.
    if (aboveGrid) layout->insertWidget(layout->indexOf(Panel1()), aboveGrid);
    if (belowGrid) layout->insertWidget(layout->indexOf(Panel_Bottom()), belowGrid);
}

void TQueryListWindow::AddFilterWidget(QWidget* w) {
    w->setParent(Panel_Top());
    // Each call inserts at filterAt_ and then advances it, keeping the filters in call order.
    TopLayout()->insertWidget(filterAt_++, w);
}

QPushButton* TQueryListWindow::AddButton(const char* name, const QString& caption,
                                         const QString& hint) {
    auto* b = new QPushButton(caption, Panel_Bottom());
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    BottomLayout()->insertWidget(BottomLayout()->indexOf(BitBtn_Detail()), b);
    return b;
}

void TQueryListWindow::SetColumns(const std::vector<std::string>& titles) {
    // Column 0 is the untitled corner and column 1 is 序号; both are fixed, and one empty data row
    // is left under the header.
    std::vector<std::string> all{"", "序号"};
    all.insert(all.end(), titles.begin(), titles.end());
    AdvStringGrid* grid = AdvStringGrid_Main();
    SetGridTitles(grid, all);
    grid->SetFixedCols(2);
    grid->SetRowCount(2);
}

TPagedList* TQueryListWindow::MakePaged(const std::string& windowClass, PagedListVariant variant) {
    TPagedList::Controls controls;
    // The page bar goes first in the bottom layout, before every button; controls is passed to
    // CreatePageBar and then to the list.
    BottomLayout()->insertWidget(0, TPagedList::CreatePageBar(Panel_Bottom(), controls));
    paged_ = new TPagedList(this, windowClass, std::move(variant), controls, AdvStringGrid_Main());
    return paged_;
}

std::string TQueryListWindow::EditText(const QLineEdit* edit) {
    return Trim(edit->text().toStdString());
}

}  // namespace pwmt

/*
 * Pages a server list and keeps its state. Page counters per window class live in one map for the
 * whole process, while each TPagedList holds its window's totals, labels and buttons. Every query
 * runs through RunPageQuery: it empties the grid, sends the request, shows the rows through
 * ShowRows, then sets the labels and both buttons from the reply's totals. NewQuery,
 * QueryFirstPage, PreviousPage and NextPage all end there. SwitchMode swaps the request and
 * display settings between queries, and the page counter and totals stay shared.
 */
#include "shell/UnitPagedList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <charconv>
#include <map>

#include "foundation/UnitCommonExp.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/PlainText.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/WindowError.h"

namespace pwmt {

namespace {
// Built on first use and kept until the program ends, so counters outlive any window. References
// into a std::map stay valid when later classes are added, which PageNoOf relies on.
std::map<std::string, int>& PageNumbers() {
    static std::map<std::string, int> numbers;
    return numbers;
}

// Only the whole text counts: "12" gives 12, but "12a" (ptr stops before end), " 12" and "" fail;
// a leading '-' is accepted.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// A total the server must send as a number; anything else is reported as
// the conversion error it is.
int StrictInt(const std::string& text) {
    int value = 0;
    if (!ParseInt(text, value)) throw EASCException("'" + text + "' is not a valid integer value");
    return value;
}

// Any text that is not a whole integer counts as 0, e.g. an empty total before the first reply.
int LenientInt(const std::string& text) {
    int value = 0;
    return ParseInt(text, value) ? value : 0;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// try_emplace inserts 1 only for a class seen for the first time; an existing counter comes back
// unchanged, by reference, so SetPageNo writes through it.
int& PageNoOf(const std::string& windowClass) {
    return PageNumbers().try_emplace(windowClass, 1).first->second;
}

QWidget* TPagedList::CreatePageBar(QWidget* parent, Controls& controls) {
    auto* bar = new QWidget(parent);
    bar->setObjectName("PageBar");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // The labels show the empty-list texts until a reply sets them.
    controls.lblCount = new QLabel(Q(kEmptyPageText), bar);
    controls.lblCount->setObjectName("lblCount");
    controls.lRowCount = new QLabel(Q(kEmptyRowCountText), bar);
    controls.lRowCount->setObjectName("lRowCount");
    // The totals are the server's words.
    ShowPlainText(controls.lblCount);
    ShowPlainText(controls.lRowCount);
    controls.btnLast = new QPushButton(QStringLiteral("上一页"), bar);
    controls.btnLast->setObjectName("btnLast");
    controls.BtnNext = new QPushButton(QStringLiteral("下一页"), bar);
    controls.BtnNext->setObjectName("BtnNext");
    layout->addWidget(controls.lblCount);
    layout->addWidget(controls.lRowCount);
    layout->addWidget(controls.btnLast);
    layout->addWidget(controls.BtnNext);
    return bar;
}

// All four controls must be set: the constructor already disables and connects the buttons.
TPagedList::TPagedList(QObject* owner, std::string windowClass, PagedListVariant variant,
                       Controls controls, AdvStringGrid* grid)
    : QObject(owner),
      windowClass_(std::move(windowClass)),
      variant_(std::move(variant)),
      controls_(controls),
      grid_(grid) {
    if (grid_) {
        // The lambdas capture this. Without a grid, EmptyGrid and ShowRows stay empty and
        // RunPageQuery skips them until the window sets its own.
        EmptyGrid = [this] { TUtilForm::ClearGrid(grid_); };
        ShowRows = [this](const TDataTable& rows, const TDataTableList&) {
            TUtilForm::SetGridByTable(variant_.DataTable, grid_, &rows);
        };
        // Kept so that SwitchMode can return to the grid display for a mode without its own
        // ShowRows.
        defaultShowRows_ = ShowRows;
    }
    // Nothing to page through before the first query.
    SetButtons(false, false);
    connect(controls_.btnLast, &QPushButton::clicked, this, &TPagedList::PreviousPage);
    connect(controls_.BtnNext, &QPushButton::clicked, this, &TPagedList::NextPage);
}

void TPagedList::SetButtons(bool last, bool next) {
    controls_.btnLast->setEnabled(last);
    controls_.BtnNext->setEnabled(next);
}

bool TPagedList::PageQuery(const std::string& page) { return RunPageQuery(page, {}); }

bool TPagedList::RunPageQuery(const std::string& page, const std::function<void()>& onReply) {
    if (variant_.DisableButtonsAtStart) SetButtons(false, false);
    if (EmptyGrid) EmptyGrid();
    // If the request throws, onReply never runs, so the page counter keeps its old value.
    std::unique_ptr<TDataTableList> reply =
        SendLogged(windowClass_, variant_.Action,
                   Fields ? Fields(page) : std::vector<std::string>{}, rtNested);
    if (onReply) onReply();

    const TDataTable* rows = reply->FindTable(variant_.DataTable);
    // A reply without the data table resets labels and buttons; the totals of the previous reply
    // stay stored.
    if (!rows) {
        controls_.lblCount->setText(Q(variant_.EmptyPageText));
        controls_.lRowCount->setText(Q(kEmptyRowCountText));
        SetButtons(false, false);
        if (DisableRowButtons) DisableRowButtons();
        return false;
    }
    if (ShowRows) ShowRows(*rows, *reply);
    auto firstValue = [&](const char* table) -> const TDataRecord* {
        const TDataTable* t = reply->FindTable(table);
        return t && t->Count() > 0 ? t->GetRecord(0) : nullptr;
    };
    // Each total is replaced only when its table came with a row; otherwise the previous reply's
    // value stays.
    if (const TDataRecord* r = firstValue("TOTAL_PAGE")) totalPages_ = r->GetValue("TOTAL_PAGE");
    if (const TDataRecord* r = firstValue("TOTAL_NUM")) totalRows_ = r->GetValue("TOTAL_NUM");
    // Example: page "2" with TOTAL_PAGE "5" and TOTAL_NUM "87" shows 第【2】页/共【5】页 and 共有【87】条记录 and
    // enables both buttons (2 > 1, 2 < 5); on page "5" only 上一页 stays on.
    controls_.lblCount->setText(Q("第【" + page + "】页/共【" + totalPages_ + "】页"));
    controls_.lRowCount->setText(Q("共有【" + totalRows_ + "】条记录"));
    // The buttons follow this page and the page count, whatever an earlier
    // reply left enabled.
    const int pages = StrictInt(totalPages_);
    // The page text is read leniently (non-numeric gives 0, turning 上一页 off). The total above is
    // read strictly: a non-numeric total throws EASCException before this line, so the buttons
    // keep the state set at the start of the query.
    const int p = LenientInt(page);
    SetButtons(p > 1, p < pages);
    return true;
}

bool TPagedList::NewQuery() {
    const bool found = QueryFirstPage();
    // Only a false return shows the message, and only when NothingFoundText is set.
    if (!found && !variant_.NothingFoundText.empty())
        TUtilSystem::ShowInfo(variant_.NothingFoundText);
    return found;
}

bool TPagedList::QueryFirstPage() {
    // The counter is set before the request, so it is 1 even when the request fails, unlike in
    // PreviousPage and NextPage.
    SetPageNo(1);
    return PageQuery("1");
}

void TPagedList::PreviousPage() {
    // Example: counter 2 gives page 1, and after the reply the buttons are set again from the
    // lenient total: 上一页 off, 下一页 on when there is more than one page. A page below 1 matches
    // neither branch and keeps what RunPageQuery set.
    const int page = PageNo() - 1;
    RunPageQuery(std::to_string(page), [&] { SetPageNo(page); });
    const int pages = LenientInt(totalPages_);
    if (page == 1) {
        SetButtons(false, pages > 1);
    } else if (page > 1) {
        SetButtons(true, page < pages);
    }
}

void TPagedList::NextPage() {
    const int page = PageNo() + 1;
    RunPageQuery(std::to_string(page), [&] { SetPageNo(page); });
    // Example: counter 4 and total "5": page 5 is asked for, then 下一页 goes off and 上一页 on,
    // repeating what RunPageQuery already set.
    if (LenientInt(totalPages_) == page) controls_.BtnNext->setEnabled(false);
    if (page > 1) controls_.btnLast->setEnabled(true);
}

int TPagedList::AddMode(PagedListMode mode) {
    modes_.push_back(std::move(mode));
    // A mode's number is its position in modes_: 0 for the first one added.
    return static_cast<int>(modes_.size()) - 1;
}

void TPagedList::SwitchMode(int mode) {
    // at() throws std::out_of_range for a number AddMode never returned, before anything changes.
    // PageField and EmptyPageText are not part of a mode and stay as given.
    const PagedListMode& m = modes_.at(static_cast<size_t>(mode));
    mode_ = mode;
    variant_.Action = m.Action;
    variant_.DataTable = m.DataTable;
    variant_.NothingFoundText = m.NothingFoundText;
    Fields = m.Fields;
    ShowRows = m.ShowRows ? m.ShowRows : defaultShowRows_;
}

void TPagedList::ShowEmptyState() {
    controls_.lblCount->setText(Q(variant_.EmptyPageText));
    controls_.lRowCount->setText(Q(kEmptyRowCountText));
    SetButtons(false, false);
}

void TPagedList::NumberRowsAcrossPages(AdvStringGrid* grid, int page) {
    if (!grid || page <= 1) return;
    int col = -1;
    // Searches header row 0 across the visible and hidden columns and stops at the first "序号".
    for (int c = 0; c < grid->ColCount() + grid->NumHiddenColumns() && col < 0; ++c)
        if (grid->Cells(c, 0) == "序号") col = c;
    if (col < 0) return;
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) {
        if (grid->Cells(col, row).empty()) continue;  // the empty row of an empty page
        // Thirty rows per page: on page 3 the first data row (row == FixedRows) becomes 61, the
        // next 62.
        grid->SetCells(col, row, std::to_string((page - 1) * 30 + row - grid->FixedRows() + 1));
    }
}

}  // namespace pwmt

#pragma once
// Server-paged lists: the server returns one page of rows with the number of
// pages (TOTAL_PAGE) and of rows (TOTAL_NUM); the window keeps a page counter
// per window class, two labels and the buttons 上一页 and 下一页.
//
// A window owns one TPagedList, gives it its action and variant, its request
// fields (with PageField() at its place among them) and, when the rows need
// converting, its own ShowRows; then connects 查询 to NewQuery(). A window
// that pages more than one list (by a mode the user chooses) adds each as a
// PagedListMode and switches between them; the page counter and the totals
// stay one for the window.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "foundation/UnitDataModel.h"
#include "foundation/ui/AdvStringGrid.h"

class QLabel;
class QPushButton;
class QWidget;

namespace pwmt {

inline constexpr char kEmptyPageText[] = "第【0】页/共【0】页";
inline constexpr char kEmptyPageTextZz[] = "页次：当前第【0】页/共【0】页";
inline constexpr char kEmptyRowCountText[] = "共有【0】条记录";
inline constexpr char kPageFieldUnderscore[] = "CURRENT_PAGE";
inline constexpr char kPageFieldPlain[] = "CURRENTPAGE";

struct PagedListVariant {
    std::string Action;
    std::string PageField = kPageFieldPlain;
    std::string EmptyPageText = kEmptyPageText;
    // Whether 上一页 and 下一页 are disabled at the start of every page query.
    bool DisableButtonsAtStart = true;
    // The reply table that holds the rows, e.g. "AC1A_LIST".
    std::string DataTable;
    // Shown after 查询 when the reply holds no rows.
    std::string NothingFoundText;
};

// One list of a window that switches between lists: what it asks, where the
// rows are, what 查询 says when none came, its request fields and (when
// set) how its rows are shown.
struct PagedListMode {
    std::string Action;
    std::string DataTable;
    std::string NothingFoundText;
    std::function<std::vector<std::string>(const std::string& page)> Fields;
    std::function<void(const TDataTable& rows, const TDataTableList& reply)> ShowRows;
};

// The page counter of a window class: 1 at start-up, kept for the whole run
// (closing and opening the window again does not reset it).
int& PageNoOf(const std::string& windowClass);

class TPagedList : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QLabel* lblCount = nullptr;
        QLabel* lRowCount = nullptr;
        QPushButton* btnLast = nullptr;
        QPushButton* BtnNext = nullptr;
    };
    // The four controls with their names and design texts, laid out in a
    // strip for the window to place.
    static QWidget* CreatePageBar(QWidget* parent, Controls& controls);

    // windowClass names the page counter and the error-log lines. With a
    // grid, rows are shown by SetGridByTable on it with the data table's name
    // and the grid is emptied by ClearGrid, unless the window sets its own.
    TPagedList(QObject* owner, std::string windowClass, PagedListVariant variant, Controls controls,
               AdvStringGrid* grid = nullptr);

    // The request fields (name, value, ...) for one page, in the window's order.
    std::function<std::vector<std::string>(const std::string& page)> Fields;
    std::function<void()> EmptyGrid;
    std::function<void(const TDataTable& rows, const TDataTableList& reply)> ShowRows;
    // The window's own row buttons, disabled when a page comes back empty.
    std::function<void()> DisableRowButtons;

    const std::string& PageField() const { return variant_.PageField; }
    const PagedListVariant& Variant() const { return variant_; }
    int PageNo() const { return PageNoOf(windowClass_); }
    void SetPageNo(int page) { PageNoOf(windowClass_) = page; }
    const std::string& TotalPages() const { return totalPages_; }
    const std::string& TotalRows() const { return totalRows_; }
    const Controls& GetControls() const { return controls_; }

    // One page; true when the reply held the data table. A failed request
    // is logged and raised again.
    bool PageQuery(const std::string& page);
    // 查询: page 1, and the nothing-found message when no rows came.
    bool NewQuery();
    // Any other query of page 1 (on activation, after a delete): no message.
    bool QueryFirstPage();
    // 上一页 / 下一页; a failed request leaves the page counter where it was.
    void PreviousPage();
    void NextPage();

    // The lists of a window with modes; the first added is not switched to
    // by itself. AddMode returns the mode's number for SwitchMode.
    int AddMode(PagedListMode mode);
    void SwitchMode(int mode);
    // The current mode; -1 before the first switch.
    int Mode() const { return mode_; }
    // The labels of an empty list and both page buttons off (a window that
    // empties its grid outside a query).
    void ShowEmptyState();
    void DisablePageButtons() { SetButtons(false, false); }

    // Rows numbered across pages: on pages after the first, the "序号"
    // column becomes (page - 1) * 30 + the row's position on the page.
    static void NumberRowsAcrossPages(AdvStringGrid* grid, int page);

private:
    bool RunPageQuery(const std::string& page, const std::function<void()>& onReply);
    void SetButtons(bool last, bool next);

    std::string windowClass_;
    PagedListVariant variant_;
    Controls controls_;
    AdvStringGrid* grid_;
    std::string totalPages_;
    std::string totalRows_;
    std::function<void(const TDataTable&, const TDataTableList&)> defaultShowRows_;
    std::vector<PagedListMode> modes_;
    int mode_ = -1;
};

}  // namespace pwmt

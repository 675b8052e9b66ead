#pragma once
// The base of the declaration list windows. A list window is its form (the
// .ui with filter panel, grid and button panel), one column description, and
// its own buttons; the base adopts the form into the list frame (filters
// beside 查询, the grid, the buttons before 退出), sets titles and hidden
// columns, runs the queries (dates formatted, codes and the status
// translated, the grid filled, sized and coloured, failures logged and
// raised) and the sealed and plain exports.
//
// TDeclarationSubmitWindow adds what every submit window shares: a tick box
// per row, select-all, and the submission of the ticked rows in requests of
// at most 40.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/ListDescription.h"
#include "business/SealedExport.h"
#include "declarations/common/DeclarationChanges.h"
#include "foundation/ui/AdvStringGrid.h"
#include "platform/signing/SigningControl.h"
#include "shell/Unit_DBGridMDIChild.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace pwmt {

class TDataRecord;
class TDataTable;

// The hidden contribution bases, then months, of the years from `firstYear`
// (1989 or later) to 1997, titled as the person's entity titles them.
void AppendContributionYearColumns(std::vector<ListColumn>& columns, int firstYear);
// The person's details that the change list and the first-enrolment list
// carry hidden, from 个人初始顺序号 to 婚姻状态.
void AppendPersonDetailColumns(std::vector<ListColumn>& columns);
// What both carry hidden at their end: the insurance flags and history from
// 失业参保标志 to 建帐前个人缴费部分, the contribution years from 1989, and
// 导入流水号.
void AppendInsuranceHistoryColumns(std::vector<ListColumn>& columns);
// The hidden AC6A fields that the person-declaration submit windows carry
// after their shown columns, from AAC008 to AAB034, titled by field.
void AppendDeclarationFieldColumns(std::vector<ListColumn>& columns);

// What the list base does with a description, for windows on another frame
// (the query frame) that show a described list: the titles and hidden
// columns are ShowDescribedTitles (business/ListDescription.h).
// The reply's list prepared as described: dates formatted, codes and the
// status translated. A failure is logged under the window class and action.
void PrepareDescribedList(const ListDescription& d, TDataTable* list,
                          const std::string& windowClass, const std::string& action);
// The rows coloured by the status column when the description says so.
void ColourDescribedRows(AdvStringGrid* grid, const ListDescription& d);
// XGBZ of a submission or deletion: "1" when the unit of the login state
// has injury or maternity insurance.
std::string LoginInsuranceChangeMark();
// Runs a refresh that must never fail the change that asked for it: the
// data is on the server (the failed request is in the error log), the list
// shows it on its next query.
void RefreshQuietly(const std::function<void()>& refresh);
// What the clerk is told when a submission stopped after some of its
// requests: how many rows went, how many did not, and why.
std::string PartialSubmitText(int stored, int ticked, const std::string& reason);
// The same when a request went out but its answer was lost: the outcome of
// that request (its number and rows) is unknown; query before submitting
// again.
std::string UnknownSubmitText(int stored, int request, int unsure, int ticked,
                              const std::string& reason);

// The filter panel every declaration list shares: unit, ID, name, the
// status box (审核标志), the date box and its two pickers.
struct DeclarationFilterWidgets {
    QLineEdit* Unit = nullptr;
    QLineEdit* Id = nullptr;
    QLineEdit* Name = nullptr;
    QComboBox* Status = nullptr;
    QCheckBox* Dates = nullptr;
    QDateEdit* Begin = nullptr;
    QDateEdit* End = nullptr;
};

// The filters of the last query or export, kept for the whole run; each
// window class owns one (a file-level static beside the window).
struct StoredDeclarationFilters {
    std::string Unit, Id, Name, Status;
};

class TDeclarationListWindow : public TForm_DBGridMDIChild {
    Q_OBJECT
public:
    const ListDescription& Description() const { return description_; }
    AdvStringGrid* Grid() const { return grid_; }
    // The signing values of the last sealed export (empty before one).
    const ExportSigning& LastExportSigning() const { return signing_; }

    // 查询, the window's own query.
    virtual void BitBtn_QueryClick() = 0;

    // The reply's list into the grid; false (grid empty) when the reply has
    // no list. A failed request is logged under the window class and raised.
    bool Query(const std::string& action, const std::vector<std::string>& pairs);
    // The column of a title; -1 when none.
    int Column(const std::string& title) const;
    // The current row's cell under a title.
    std::string CurrentCell(const std::string& title) const;
    // The current row keyed by wire field, each cell trimmed as shown; where
    // two titles share a field, the first that holds a value.
    std::unique_ptr<TDataRecord> CurrentRowByField() const;
    int DataRows() const;

protected:
    TDeclarationListWindow(std::string windowClass, ListDescription description, QWidget* parent);
    ~TDeclarationListWindow() override;

    // Takes the generated form: its filters go beside 查询 (scrolling when
    // the strip is wider than the window), its grid replaces the frame's,
    // its buttons go before 退出 and the note, when given, below them. Labels
    // of the filters become the buddies of the edits after them.
    void AdoptForm(std::unique_ptr<QWidget> form, QWidget* filters, AdvStringGrid* grid,
                   QWidget* buttons, QWidget* note = nullptr);
    void HideDescribedColumns();
    // Called after each fill (a submit window ticks its rows here).
    virtual void AfterFill() {}
    // Called when a reply holds no list.
    virtual void AfterNoList() {}

    const std::string& WindowClass() const { return windowClass_; }
    // A window that signs (sealed exports) makes its signing control once.
    void CreateSigningControl();
    // Listens for changes of the kind; the handler runs the window's refresh.
    void ListenFor(DeclarationKind kind, std::function<void(const DeclarationChange&)> handler);

    // Exports of what the window has just queried. filterPairs are the
    // window's own pairs; the signing values and the description's follow.
    // The sealed one checks the row limit, asks the statement question and
    // signs the origin text first.
    void SealedExport(const SealedExportDescription& d,
                      const std::vector<OriginCondition>& conditions,
                      const std::vector<std::string>& filterPairs);
    void PlainExport(const SealedExportDescription& d, const std::vector<std::string>& filterPairs);

    // The shared filter panel. queryAction is the list's query; extraPairs
    // go between ENDDATE and CHECK (e.g. {"BAEA86", "1"}). Prepares the date
    // pickers and ties the date box to them.
    void UseDeclarationFilters(const DeclarationFilterWidgets& widgets,
                               StoredDeclarationFilters& stored, std::string queryAction,
                               std::vector<std::string> extraPairs = {});
    const DeclarationFilterWidgets& Filters() const { return filters_; }
    const StoredDeclarationFilters& StoredFilters() const { return *stored_; }
    // The status code of the status box.
    std::string FilterStatus() const;
    // The trimmed text of a filter edit.
    static std::string FilterText(const QLineEdit* edit);
    bool DatesChecked() const;
    // The pickers as "yyyyMMdd", empty while the date box is off.
    std::string BeginText() const;
    std::string EndText() const;
    // The edits and the status box into the stored filters.
    void StoreFilters();
    // The list query: UNIT_NO, IDD, NAME, BEGINDATE, ENDDATE, the extra
    // pairs, CHECK; the dates only when dateFlag.
    bool QueryDeclarations(const std::string& unitNo, const std::string& idFilter,
                           const std::string& nameFilter, const std::string& status, bool dateFlag);
    // The stored filters with the date box as it stands.
    bool QueryStored();
    // The usual 查询: store, query, and say so when nothing was found.
    void StandardQueryClick();
    // The date box enables its pickers.
    void DateBoxClick();
    // The opening filters: the date box on, from the first of last month to
    // today (the server's date when known).
    void SetOpeningDateFilters();
    // A click selects whole rows.
    void SelectRowsOnClick();
    // The status a list exports as its own: "9" for the units of a "7"
    // region, else "0".
    static std::string ListExportStatus();
    // XGBZ of a submission or deletion: "1" when the unit has injury or
    // maternity insurance.
    static std::string InsuranceChangeMark();
    // A refresh that must never fail the one that announced the change: the
    // data is on the server, the list shows it on its next query.
    static void QuietRefresh(const std::function<void()>& refresh);
    // The export's filter pairs from the stored filters, with its status.
    std::vector<std::string> ExportFilterPairs(const std::string& exportStatus) const;
    // The sealed export's origin conditions: IDs ('|' between them), name, dates.
    std::vector<OriginCondition> ExportOriginConditions() const;
    // The usual 盖章导出: store the filters, query the approved declarations
    // (export_text::kNoData when none), then the sealed export.
    void StandardSealedExport(const SealedExportDescription& d);
    // The usual 导出: the same with ListExportStatus() and the plain export.
    void StandardPlainExport(const SealedExportDescription& d);

private:
    std::vector<std::string> ExportPairs(const SealedExportDescription& d,
                                         const std::vector<std::string>& filterPairs) const;
    ExportJob Job(const SealedExportDescription& d, bool sealed,
                  const std::vector<std::string>& filterPairs) const;

    std::string windowClass_;
    ListDescription description_;
    std::unique_ptr<QWidget> form_;
    AdvStringGrid* grid_ = nullptr;
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    ExportSigning signing_;
    DeclarationFilterWidgets filters_;
    StoredDeclarationFilters* stored_ = nullptr;
    std::string queryAction_;
    std::vector<std::string> extraPairs_;
};

class TDeclarationSubmitWindow : public TDeclarationListWindow {
    Q_OBJECT
public:
    void ChSelectAllClick();
    void AdvStringGrid_MainClickCell(int row, int col);
    int SelectCol() const { return selectCol_; }

    // The window's query of what can be submitted (its action and its pair
    // order); every row ticked; false without a list.
    virtual bool QuerySubmittable(const std::string& unitNo, const std::string& idFilter,
                                  const std::string& nameFilter) = 0;
    // 查询: the filters as typed; "没有任何需要提交的数据！" when nothing is found.
    void BitBtn_QueryClick() override;

protected:
    TDeclarationSubmitWindow(std::string windowClass, ListDescription description, QWidget* parent);

    // The select-all box of the form; call after AdoptForm. It acts when
    // the user clicks it, or with onEveryChange on every change of its state
    // (also when a query ticks or unticks it).
    void UseSelectAll(QCheckBox* selectAll, bool onEveryChange = false);
    // The unit, ID and name filters of the form; call after AdoptForm.
    void UseSubmitFilters(QLineEdit* unit, QLineEdit* id, QLineEdit* name);
    // The first show: the login's unit, the described columns hidden, its list.
    void FirstShow() override;
    void AfterFill() override;
    void AfterNoList() override;

    struct Submission {
        const char* Action;        // e.g. "SUBMIT_AC6C_LS"
        const char* TableName;     // the payload's table
        const char* QuestionCode;  // the server-worded question; null: no question
        const char* QuestionText;  // its built-in text
        const char* SerialField;   // e.g. "BAEBA7"
        const char* SerialTitle;   // the column holding it
        std::string ChangeMark;    // XGBZ
    };
    enum class SubmitOutcome {
        NothingSent,  // the user has been told why, or said no
        AllSent,
        PartlySent,  // a later request failed; the user has been told how many went
    };
    // Asks (when the submission has a question), then sends the ticked rows
    // 40 at a time. A failure before anything was stored is raised.
    SubmitOutcome SubmitTicked(const Submission& s);
    // SubmitTicked, then after a submission (whole or partial) the list
    // again with the filters as typed and the announcement of the kind;
    // "提交数据成功！" only when every ticked row went.
    void SubmitAndAnnounce(const Submission& s, DeclarationKind kind);

private:
    std::string SubmitFilter(const QLineEdit* edit) const;

    QLineEdit* unit_ = nullptr;
    QLineEdit* id_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    int selectCol_ = -1;
    int checkClickRow_ = -1;  // a box the grid itself just toggled
};

}  // namespace pwmt

/*
 * The shared base of the declaration list windows and the submit window built on it. AdoptForm
 * moves a designed form's filters, grid, buttons and note into the inherited child window, and
 * sets the grid that every later query, column lookup and export uses, so it must run first. Query
 * sends an action, finds the described list table in the reply, prepares it, fills the grid and
 * colours it. The filter widgets feed a stored snapshot that QueryDeclarations and the exports
 * read. The submit window adds a tick column and sends ticked rows in batches, then refreshes and
 * announces. Free helpers append hidden column descriptions to a list description.
 */
#include "declarations/common/DeclarationList.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <iterator>
#include <set>

#include "business/SignedUpload.h"
#include "business/WindowSigning.h"
#include "declarations/common/DeclarationStatus.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitDataModel.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilEntity.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/FlowLayout.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"

namespace pwmt {

namespace {

// Gives each filter label the input after it as its buddy, so that screen
// readers name the inputs and Alt keys reach them.
void PairLabels(QWidget* filters) {
    QLayout* layout = filters->layout();
    if (!layout) return;
    QLabel* pending = nullptr;
    // Layout items without a widget (spacers, nested layouts) are skipped and keep the pending
    // label; any other widget between a label and its input clears it, so a label is never paired
    // across another control.
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (!w) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            pending = label;
        } else if (pending && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                               qobject_cast<QDateEdit*>(w))) {
            pending->setBuddy(w);
            // An accessible name set in the designer is kept; only an empty one takes the label's
            // text.
            if (w->accessibleName().isEmpty()) w->setAccessibleName(pending->text());
            pending = nullptr;
        } else {
            pending = nullptr;
        }
    }
}

// Buttons as wide as their captions need: the style's 80-pixel floor made
// the button row wider than a 1024-pixel screen with the navigation open.
void CompactButtons(const QList<QPushButton*>& buttons) {
    // Minimum width is the caption's width plus two average characters plus 8 pixels: a 48-pixel
    // caption in a font averaging 7 pixels gives 48 + 14 + 8 = 70. Only the horizontal policy
    // changes; the vertical one is kept.
    for (QPushButton* b : buttons) {
        const int text = b->fontMetrics().horizontalAdvance(b->text());
        b->setMinimumWidth(text + 2 * b->fontMetrics().averageCharWidth() + 8);
        b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
    }
}

}  // namespace

TDeclarationListWindow::TDeclarationListWindow(std::string windowClass, ListDescription description,
                                               QWidget* parent)
    : TForm_DBGridMDIChild(parent),
      windowClass_(std::move(windowClass)),
      description_(std::move(description)) {}

TDeclarationListWindow::~TDeclarationListWindow() = default;

// The signer is created once, on the first sealed export, and reused by later ones.
void TDeclarationListWindow::CreateSigningControl() {
    if (!signer_) signer_ = NewSigningControl();
}

void TDeclarationListWindow::AdoptForm(std::unique_ptr<QWidget> form, QWidget* filters,
                                       AdvStringGrid* grid, QWidget* buttons, QWidget* note) {
    // The designed form is kept but hidden at the end; its filter strip, grid, buttons and note
    // are placed in the inherited layouts, and Qt reparents a widget added to a layout.
    form_ = std::move(form);
    setWindowTitle(form_->windowTitle());
    PairLabels(filters);
    PutWrappingStrip(TopLayout(), 0, filters);
    // The inherited grid stays in place but hidden, and the described grid takes its slot in the
    // same parent layout.
    DBAdvStringGrid1()->hide();
    DBAdvStringGrid1()->parentWidget()->layout()->addWidget(grid);
    BitBtn_Detail()->hide();
    // Index 0 puts the window's own buttons to the left of the inherited bottom buttons.
    BottomLayout()->insertWidget(0, buttons);
    CompactButtons(buttons->findChildren<QPushButton*>());
    CompactButtons(Panel_Bottom()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly));
    CompactButtons({BitBtn_Query()});
    if (note) {
        // With a note below the content, the bottom panel's height is loosened to at least 54
        // pixels with no upper bound.
        Panel_Bottom()->setMinimumHeight(54);
        Panel_Bottom()->setMaximumHeight(QWIDGETSIZE_MAX);
        static_cast<QBoxLayout*>(Content()->layout())->addWidget(note);
    }
    form_->hide();

    // grid_ is set here, so Query, Column, CurrentCell and the exports need AdoptForm to have run.
    grid_ = grid;
    ShowDescribedTitles(grid, description_);
    connect(BitBtn_Query(), &QPushButton::clicked, this, [this] { BitBtn_QueryClick(); });
}

void TDeclarationListWindow::HideDescribedColumns() {
    pwmt::HideDescribedColumns(grid_, description_);
}

// Row preparation runs through RequestLogged under the window class and action; status codes are
// translated only when the description asks for it, and only after preparation.
void PrepareDescribedList(const ListDescription& d, TDataTable* list,
                          const std::string& windowClass, const std::string& action) {
    RequestLogged(windowClass, action, [&] { PrepareDescribedRows(d, list); });
    if (d.TranslateStatus) TranslateDeclarationStatus(list);
}

// Every column of kind Status colours the rows in turn; nothing happens when ColourByStatus is
// off.
void ColourDescribedRows(AdvStringGrid* grid, const ListDescription& d) {
    if (!d.ColourByStatus) return;
    for (size_t c = 0; c < d.Columns.size(); ++c)
        if (d.Columns[c].Kind == ColumnKind::Status) ColourRowsByStatus(grid, static_cast<int>(c));
}

// The window is the owner, so once it is destroyed DeclarationChanges drops the listener; changes
// of other kinds never reach the handler.
void TDeclarationListWindow::ListenFor(DeclarationKind kind,
                                       std::function<void(const DeclarationChange&)> handler) {
    DeclarationChanges::Listen(
        this, [kind, handler = std::move(handler)](const DeclarationChange& change) {
            if (change.Kind == kind) handler(change);
        });
}

bool TDeclarationListWindow::Query(const std::string& action,
                                   const std::vector<std::string>& pairs) {
    // The grid is emptied before the request, so a reply without the list, or a request that
    // throws, leaves no rows of an earlier query.
    TUtilForm::ResetGrid(grid_);
    const std::unique_ptr<TDataTableList> reply = SendLogged(windowClass_, action, pairs, rtNested);
    TDataTable* list = reply->FindTable(description_.ListName);
    // AfterNoList lets a subclass react (the submit window unticks its select-all box); false
    // tells callers to show their own no-data text.
    if (!list) {
        AfterNoList();
        return false;
    }
    PrepareDescribedList(description_, list, windowClass_, action);
    TUtilForm::SetGridByTable(description_.ListName, grid_, list);
    // AfterFill runs before sizing and colouring, so columns also fit what it adds, such as the
    // submit window's check boxes.
    AfterFill();
    grid_->AutoSizeColumns();
    ColourDescribedRows(grid_, description_);
    return true;
}

int TDeclarationListWindow::Column(const std::string& title) const {
    return TitleColumn(grid_, title);
}

std::string TDeclarationListWindow::CurrentCell(const std::string& title) const {
    // The title is looked up in the grid and read on the grid's current row.
    return CellByTitle(grid_, title, grid_->Row());
}

// The current row becomes a record keyed by field names mapped from the described titles; untitled
// columns and titles with no field mapping are skipped.
std::unique_ptr<TDataRecord> TDeclarationListWindow::CurrentRowByField() const {
    auto row = std::make_unique<TDataRecord>();
    for (const ListColumn& c : description_.Columns) {
        std::string field;
        if (!*c.Title || !TUtilEntity::TitleToFieldName(description_.ListName, c.Title, field) ||
            field.empty())
            continue;
        // When two titles map to the same field, the first that gives a non-blank value keeps it;
        // a later one only fills a field still blank. Values are trimmed.
        if (row->GetValue(field).empty()) row->SetValue(field, Trim(CurrentCell(c.Title)));
    }
    return row;
}

int TDeclarationListWindow::DataRows() const { return DataRowCount(grid_); }

void TDeclarationListWindow::UseDeclarationFilters(const DeclarationFilterWidgets& widgets,
                                                   StoredDeclarationFilters& stored,
                                                   std::string queryAction,
                                                   std::vector<std::string> extraPairs) {
    filters_ = widgets;
    // stored is kept as a pointer and read by later queries and exports, so it has to outlive the
    // window; the filter methods below need this call first.
    stored_ = &stored;
    queryAction_ = std::move(queryAction);
    extraPairs_ = std::move(extraPairs);
    PrepareDateEdit(filters_.Begin);
    PrepareDateEdit(filters_.End);
    connect(filters_.Dates, &QCheckBox::toggled, this, &TDeclarationListWindow::DateBoxClick);
}

std::string TDeclarationListWindow::FilterStatus() const {
    // The status combo's shown text is turned into the code sent as CHECK.
    return DeclarationStatusCode(filters_.Status->currentText().toStdString());
}

std::string TDeclarationListWindow::FilterText(const QLineEdit* edit) {
    return Trim(edit->text().toStdString());
}

bool TDeclarationListWindow::DatesChecked() const { return filters_.Dates->isChecked(); }

// Begin and end go out as eight digits, year month day, and blank when the date box is unticked.
std::string TDeclarationListWindow::BeginText() const {
    return DatesChecked() ? DateEditText(filters_.Begin, "yyyyMMdd") : std::string();
}

std::string TDeclarationListWindow::EndText() const {
    return DatesChecked() ? DateEditText(filters_.End, "yyyyMMdd") : std::string();
}

// A snapshot of the filters at query time, so QueryStored and the exports use what was queried and
// not what has been typed since.
void TDeclarationListWindow::StoreFilters() {
    stored_->Unit = FilterText(filters_.Unit);
    stored_->Id = FilterText(filters_.Id);
    stored_->Name = FilterText(filters_.Name);
    stored_->Status = FilterStatus();
}

// The dates follow dateFlag rather than the box. Pairs go out as UNIT_NO, IDD, NAME, BEGINDATE,
// ENDDATE, then the window's extra pairs, with CHECK last.
bool TDeclarationListWindow::QueryDeclarations(const std::string& unitNo,
                                               const std::string& idFilter,
                                               const std::string& nameFilter,
                                               const std::string& status, bool dateFlag) {
    const std::string begin = dateFlag ? DateEditText(filters_.Begin, "yyyyMMdd") : std::string();
    const std::string end = dateFlag ? DateEditText(filters_.End, "yyyyMMdd") : std::string();
    std::vector<std::string> pairs{"UNIT_NO",  unitNo,      "IDD", idFilter,  "NAME",
                                   nameFilter, "BEGINDATE", begin, "ENDDATE", end};
    pairs.insert(pairs.end(), extraPairs_.begin(), extraPairs_.end());
    pairs.insert(pairs.end(), {"CHECK", status});
    return Query(queryAction_, pairs);
}

// The text filters come from the last snapshot, but the date range from the box and date edits as
// they are now.
bool TDeclarationListWindow::QueryStored() {
    return QueryDeclarations(stored_->Unit, stored_->Id, stored_->Name, stored_->Status,
                             DatesChecked());
}

void TDeclarationListWindow::StandardQueryClick() {
    StoreFilters();
    if (!QueryStored()) TUtilSystem::ShowInfo("没有检索到满足条件的数据！");
}

void TDeclarationListWindow::DateBoxClick() {
    filters_.Begin->setEnabled(DatesChecked());
    filters_.End->setEnabled(DatesChecked());
}

// Ticks the date box and enables the edits, then spans from the first day of the previous month to
// today: a day in month M gives Begin on day 1 of month M−1, and addMonths carries January back to
// December of the year before.
void TDeclarationListWindow::SetOpeningDateFilters() {
    filters_.Dates->setChecked(true);
    DateBoxClick();
    const QDate today = ServerDateOrToday();
    const QDate previous = today.addMonths(-1);
    filters_.Begin->setDate(QDate(previous.year(), previous.month(), 1));
    filters_.End->setDate(today);
}

void TDeclarationListWindow::SelectRowsOnClick() {
    // A click on a cell selects its rows through SelectGridRows.
    connect(grid_, &AdvStringGrid::ClickCell, this,
            [this](int row, int col) { TUtilForm::SelectGridRows(grid_, row, col); });
}

// The grid is queried again with the approved status, whatever the status combo shows, and the
// export stops with a notice when that finds nothing; the export pairs carry ListExportStatus, not
// the approved code.
void TDeclarationListWindow::StandardSealedExport(const SealedExportDescription& d) {
    StoreFilters();
    if (!QueryDeclarations(stored_->Unit, stored_->Id, stored_->Name, declaration_status::kApproved,
                           DatesChecked())) {
        TUtilSystem::ShowInfo(export_text::kNoData);
        return;
    }
    SealedExport(d, ExportOriginConditions(), ExportFilterPairs(ListExportStatus()));
}

// The grid is queried again with ListExportStatus before the plain export, so the grid then shows
// what is exported.
void TDeclarationListWindow::StandardPlainExport(const SealedExportDescription& d) {
    StoreFilters();
    if (!QueryDeclarations(stored_->Unit, stored_->Id, stored_->Name, ListExportStatus(),
                           DatesChecked())) {
        TUtilSystem::ShowInfo(export_text::kNoData);
        return;
    }
    PlainExport(d, ExportFilterPairs(ListExportStatus()));
}

std::string TDeclarationListWindow::ListExportStatus() {
    // rfind with position 0 tests for a leading '7': such unit numbers give "9", all others (the
    // empty one too) "0".
    return LoginState().UnitNo.rfind('7', 0) == 0 ? "9" : "0";
}

void TDeclarationListWindow::QuietRefresh(const std::function<void()>& refresh) {
    RefreshQuietly(refresh);
}

// Only std::exception is swallowed; anything else still reaches the caller.
void RefreshQuietly(const std::function<void()>& refresh) {
    try {
        refresh();
    } catch (const std::exception&) {
        // The change stands on the server; the list shows it on its next query.
    }
}

// Unit, name and ID come from the snapshot, the unit name from the login, and the dates from the
// date box as it is now.
std::vector<std::string> TDeclarationListWindow::ExportFilterPairs(
    const std::string& exportStatus) const {
    return {"UNIT_NO", stored_->Unit, "UNIT_NAME", LoginState().UnitName,
            "EM_NAME", stored_->Name, "EM_IDD",    stored_->Id,
            "CSTATUS", exportStatus,  "BEGINDATE", BeginText(),
            "ENDDATE", EndText()};
}

std::vector<OriginCondition> TDeclarationListWindow::ExportOriginConditions() const {
    std::string ids = stored_->Id;
    // Several IDs separated by commas appear with '|' between them in the signed conditions, for
    // example "a,b" becomes "a|b".
    std::replace(ids.begin(), ids.end(), ',', '|');
    return {{"身份证号码：", ids},
            {"姓名：", stored_->Name},
            {"申报开始时间：", BeginText()},
            {"申报截止时间：", EndText()}};
}

std::vector<std::string> TDeclarationListWindow::ExportPairs(
    const SealedExportDescription& d, const std::vector<std::string>& filterPairs) const {
    // The description's pairs go in after the status, then the seal pairs built from signing_, the
    // data type and the sign type.
    return WithSealPairs(WithPairsAfterStatus(filterPairs, d), signing_, d.DataType, d.SignType);
}

void TDeclarationListWindow::SealedExport(const SealedExportDescription& d,
                                          const std::vector<OriginCondition>& conditions,
                                          const std::vector<std::string>& filterPairs) {
    // The row limit is checked on the grid before anything is signed, so an oversized export never
    // asks for a signature.
    if (DataRows() > d.RowLimit) {
        TUtilSystem::ShowInfo(d.RowLimitText);
        return;
    }
    CreateSigningControl();
    // A declined or failed confirmation sends nothing; on success signing_ is filled here and Job
    // reads it through ExportPairs, so Job is built only afterwards.
    if (!ConfirmAndSignOrigin(*signer_, d.CityStatement, d.DocumentKind, conditions, signing_))
        return;
    RunExport(Job(d, true, filterPairs), export_text::kSealLabel);
}

void TDeclarationListWindow::PlainExport(const SealedExportDescription& d,
                                         const std::vector<std::string>& filterPairs) {
    RunExport(Job(d, false, filterPairs), export_text::kExportLabel);
}

ExportJob TDeclarationListWindow::Job(const SealedExportDescription& d, bool sealed,
                                      const std::vector<std::string>& filterPairs) const {
    ExportJob job;
    job.Action = sealed ? d.SealedAction : d.PlainAction;
    job.Pairs = ExportPairs(d, filterPairs);
    job.Sealed = sealed;
    // The download address comes from update.ini, section Download, key ExcelURL, blank when
    // missing.
    job.ExcelUrl = TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", "");
    job.FilePrefix = d.FilePrefix;
    // The open offer and the missing-reader text are set only for sealed exports.
    if (sealed) {
        job.OfferOpen = d.OfferOpen;
        job.ReaderMissingText = d.ReaderMissingText;
    }
    return job;
}

TDeclarationSubmitWindow::TDeclarationSubmitWindow(std::string windowClass,
                                                   ListDescription description, QWidget* parent)
    : TDeclarationListWindow(std::move(windowClass), std::move(description), parent) {
    // The tick column is the last column of kind Tick in the description, since later matches
    // overwrite earlier ones.
    const auto& cols = Description().Columns;
    for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].Kind == ColumnKind::Tick) selectCol_ = static_cast<int>(c);
}

void TDeclarationSubmitWindow::UseSelectAll(QCheckBox* selectAll, bool onEveryChange) {
    selectAll_ = selectAll;
    // toggled also fires on setChecked from code (AfterFill, AfterNoList), so every row's box
    // follows those; clicked fires only when the clerk clicks.
    if (onEveryChange)
        connect(selectAll, &QCheckBox::toggled, this, &TDeclarationSubmitWindow::ChSelectAllClick);
    else
        connect(selectAll, &QCheckBox::clicked, this, &TDeclarationSubmitWindow::ChSelectAllClick);
    // The row whose box the grid toggled itself is remembered, so the cell click handler that
    // reads and clears it does not toggle that box back.
    connect(Grid(), &AdvStringGrid::CheckBoxClick, this, [this](int col, int row, bool) {
        if (col == selectCol_) checkClickRow_ = row;
    });
    connect(Grid(), &AdvStringGrid::ClickCell, this,
            &TDeclarationSubmitWindow::AdvStringGrid_MainClickCell);
}

void TDeclarationSubmitWindow::UseSubmitFilters(QLineEdit* unit, QLineEdit* id, QLineEdit* name) {
    unit_ = unit;
    id_ = id;
    name_ = name;
}

std::string TDeclarationSubmitWindow::SubmitFilter(const QLineEdit* edit) const {
    // Unlike FilterText, the text goes out untrimmed.
    return edit->text().toStdString();
}

void TDeclarationSubmitWindow::FirstShow() {
    // The unit filter is set to the login unit, and the first query uses it with blank ID and
    // name.
    const std::string unit = LoginState().UnitNo;
    unit_->setText(QString::fromStdString(unit));
    HideDescribedColumns();
    QuerySubmittable(unit, "", "");
}

void TDeclarationSubmitWindow::BitBtn_QueryClick() {
    if (!QuerySubmittable(SubmitFilter(unit_), SubmitFilter(id_), SubmitFilter(name_)))
        TUtilSystem::ShowInfo("没有任何需要提交的数据！");
}

// Nothing sent means no refresh and no announcement; when all is sent, a failing refresh or
// announcement still reaches the caller.
void TDeclarationSubmitWindow::SubmitAndAnnounce(const Submission& s, DeclarationKind kind) {
    const SubmitOutcome outcome = SubmitTicked(s);
    if (outcome == SubmitOutcome::NothingSent) return;
    if (outcome == SubmitOutcome::AllSent) {
        TUtilSystem::ShowInfo("提交数据成功！");
        QuerySubmittable(SubmitFilter(unit_), SubmitFilter(id_), SubmitFilter(name_));
        DeclarationChanges::Announce({kind, DeclarationEvent::Submitted, SubmitFilter(unit_)});
        return;
    }
    // Part is submitted: the lists show it as it now stands; the failure has
    // been told, so a refresh that fails too is not told again.
    RefreshQuietly(
        [&] { QuerySubmittable(SubmitFilter(unit_), SubmitFilter(id_), SubmitFilter(name_)); });
    RefreshQuietly([&] {
        DeclarationChanges::Announce({kind, DeclarationEvent::Submitted, SubmitFilter(unit_)});
    });
}

// For example 40 stored of 95 ticked says 40 submitted and the other 55 not, followed by the
// reason.
std::string PartialSubmitText(int stored, int ticked, const std::string& reason) {
    return "提交没有全部完成：已提交" + std::to_string(stored) + "条，其余" +
           std::to_string(ticked - stored) + "条没有提交。\n原因：" + reason +
           "\n已提交的记录不会再列出，请查询后再提交其余的记录。";
}

// The stored clause is left out at 0, and the unsent count is ticked − stored − unsure: 95 ticked,
// 40 stored and 40 unsure leave 15, while 0 leaves that clause out.
std::string UnknownSubmitText(int stored, int request, int unsure, int ticked,
                              const std::string& reason) {
    const std::string n = std::to_string(unsure);
    std::string text = "提交可能没有全部完成：";
    if (stored > 0) text += "已提交" + std::to_string(stored) + "条，";
    text += "第" + std::to_string(request) + "批的" + n +
            "条结果未知：请求已发出，但没有收到服务器的回答，这" + n + "条可能已经提交";
    const int unsent = ticked - stored - unsure;
    if (unsent > 0) text += "；其余" + std::to_string(unsent) + "条没有提交";
    return text + "。\n原因：" + reason +
           "\n请先“查询”，确认哪些已经提交（已提交的记录不会再列出），再提交其余的记录。";
}

std::string TDeclarationListWindow::InsuranceChangeMark() { return LoginInsuranceChangeMark(); }

// "1" when the login has injury or maternity insurance, "0" when it has neither.
std::string LoginInsuranceChangeMark() {
    const TLoginState& login = LoginState();
    return (login.HasInjuryInsurance || login.HasMaternityInsurance) ? "1" : "0";
}

void TDeclarationSubmitWindow::AfterFill() {
    AdvStringGrid* grid = Grid();
    // Every data row gets a ticked box, so a fresh list is all selected, and the select-all box is
    // ticked to match.
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
        grid->AddCheckBox(selectCol_, row, true);
    if (selectAll_) selectAll_->setChecked(true);
}

void TDeclarationSubmitWindow::AfterNoList() {
    if (selectAll_) selectAll_->setChecked(false);
}

// Every data row's box takes the select-all box's state.
void TDeclarationSubmitWindow::ChSelectAllClick() {
    AdvStringGrid* grid = Grid();
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
        grid->SetCheckBoxState(selectCol_, row, selectAll_->isChecked());
}

void TDeclarationSubmitWindow::AdvStringGrid_MainClickCell(int row, int col) {
    // The remembered row is read and cleared on every click, so it guards only the click that
    // follows the box toggle.
    const int toggledByGrid = checkClickRow_;
    checkClickRow_ = -1;
    // Only clicks on the tick column's data rows act, and not on the row whose box the grid has
    // just toggled.
    if (col != selectCol_ || row < Grid()->FixedRows() || row == toggledByGrid) return;
    bool state = false;
    // A cell without a box leaves GetCheckBoxState false and nothing changes.
    if (Grid()->GetCheckBoxState(selectCol_, row, state))
        Grid()->SetCheckBoxState(selectCol_, row, !state);
}

TDeclarationSubmitWindow::SubmitOutcome TDeclarationSubmitWindow::SubmitTicked(
    const Submission& s) {
    AdvStringGrid* grid = Grid();
    if (!HasDataRow(grid)) return SubmitOutcome::NothingSent;
    // With a question code, anything but a yes to the server's question ends the submission before
    // any row is read.
    if (s.QuestionCode && TUtilSystem::ShowServerQuestion(s.QuestionCode, s.QuestionText) != mrYes)
        return SubmitOutcome::NothingSent;
    const int serialCol = Column(s.SerialTitle);
    // Each batch the batcher hands over is sent as one upload of a single table named by the
    // submission; the callback always reports success, so a failure reaches the batcher only as an
    // exception.
    RequestBatcher batcher([&](const TDataTable& records, const std::string&) {
        SendUpload(WindowClass(), s.Action, OneTablePayload(s.TableName, records));
        return true;
    });
    const int lastRow = grid->RowCount() - 1;
    auto isTicked = [&](int row) {
        bool ticked = false;
        return grid->GetCheckBoxState(selectCol_, row, ticked) && ticked;
    };
    // Ticked rows are counted first, so the partial and unknown texts can state totals.
    int ticked = 0;
    for (int row = grid->FixedRows(); row <= lastRow; ++row)
        if (isTicked(row)) ++ticked;
    try {
        for (int row = grid->FixedRows(); row <= lastRow; ++row) {
            if (!isTicked(row)) continue;
            TDataRecord record;
            record.SetValue(s.SerialField, grid->Cells(serialCol, row));
            record.SetValue("XGBZ", s.ChangeMark);
            // Each ticked row becomes a record of its serial and the change mark; the flag tells
            // the batcher when the grid's last row is taken.
            batcher.Take(record, "", row == lastRow);
        }
        if (batcher.Taken() == 0) {
            // Nothing was sent: say so instead of reporting a submission.
            TUtilSystem::ShowInfo("请选择要提交的记录！");
            return SubmitOutcome::NothingSent;
        }
        batcher.Finish();
    } catch (const EReplyLostException& e) {
        TUtilSystem::ShowInfo(UnknownSubmitText(batcher.Stored(), batcher.Requests(),
                                                batcher.InFlight(), ticked, Trim(e.what())));
        return SubmitOutcome::PartlySent;
    } catch (const std::exception& e) {
        // Logged by the request layer. With nothing submitted the failure
        // is the whole story, which the application tells.
        if (batcher.Stored() == 0) throw;
        TUtilSystem::ShowInfo(PartialSubmitText(batcher.Stored(), ticked, Trim(e.what())));
        return SubmitOutcome::PartlySent;
    }
    return SubmitOutcome::AllSent;
}

void AppendContributionYearColumns(std::vector<ListColumn>& columns, int firstYear) {
    static const char* const kBases[] = {"1989年缴费基数", "1990年缴费基数", "1991年缴费基数",
                                         "1992年缴费基数", "1993年缴费基数", "1994年缴费基数",
                                         "1995年缴费基数", "1996年缴费基数", "1997年缴费基数"};
    static const char* const kMonths[] = {"1989年缴费月数", "1990年缴费月数", "1991年缴费月数",
                                          "1992年缴费月数", "1993年缴费月数", "1994年缴费月数",
                                          "1995年缴费月数", "1996年缴费月数", "1997年缴费月数"};
    // firstYear 1993 gives from = 4: bases for 1993 to 1997 then months for the same years, ten
    // columns. 1989 or earlier gives all eighteen, 1998 or later none.
    const int from = std::clamp(firstYear - 1989, 0, 9);
    for (int i = from; i < 9; ++i) columns.push_back(HiddenColumn(kBases[i]));
    for (int i = from; i < 9; ++i) columns.push_back(HiddenColumn(kMonths[i]));
}

void AppendPersonDetailColumns(std::vector<ListColumn>& columns) {
    // Hidden person columns, appended in this order after whatever columns already hold.
    static const ListColumn kColumns[] = {
        HiddenColumn("个人初始顺序号"),
        HiddenColumn("保险手册号"),
        Hidden(CodeColumn("文化程度", "AAC011")),
        Hidden(DateColumn("来单位时间", "BAEA78")),
        HiddenColumn("连续工龄"),
        Hidden(CodeColumn("职工岗位", "BAEAF7")),
        Hidden(CodeColumn("用工形式", "AAC013")),
        Hidden(CodeColumn("专业技术职称", "AAC014")),
        Hidden(CodeColumn("工人技术等级", "AAC015")),
        Hidden(CodeColumn("行政职务级别", "AAC020")),
        HiddenColumn("社保机构代码"),
        Hidden(CodeColumn("地区编号", "BIAA05")),
        Hidden(CodeColumn("户口性质", "AAC009")),
        HiddenColumn("户口所在地"),
        HiddenColumn("街道编码"),
        HiddenColumn("居委会编码"),
        Hidden(CodeColumn("婚姻状态", "AAC017")),
    };
    columns.insert(columns.end(), std::begin(kColumns), std::end(kColumns));
}

void AppendInsuranceHistoryColumns(std::vector<ListColumn>& columns) {
    static const ListColumn kColumns[] = {
        Hidden(CodeColumn("失业参保标志", "BAEAP1")),
        Hidden(CodeColumn("工伤参保标志", "BAEAP3")),
        Hidden(CodeColumn("生育参保标志", "BAEAP5")),
        Hidden(CodeColumn("医疗参保标志", "BAEAP7")),
        Hidden(CodeColumn("工作状态", "AAC008")),
        Hidden(CodeColumn("缴费方式", "AAB033")),
        HiddenColumn("从事特殊工种累计月数"),
        Hidden(CodeColumn("特殊工种", "BAEAI3")),
        HiddenColumn("92年6月前特殊工种月数"),
        HiddenColumn("92年6月前特殊工种"),
        HiddenColumn("建立个人帐户年月"),
        HiddenColumn("建帐前累计缴费月数"),
        HiddenColumn("建帐前视同缴费月数"),
        HiddenColumn("85-95年缴费月数"),
        HiddenColumn("建帐前计算实际指数年限"),
        HiddenColumn("建帐前个人缴费部分"),
    };
    // After the fixed hidden columns come the bases and months of every year from 1989, then the
    // import serial last.
    columns.insert(columns.end(), std::begin(kColumns), std::end(kColumns));
    AppendContributionYearColumns(columns, 1989);
    columns.push_back(HiddenColumn("导入流水号"));
}

void AppendDeclarationFieldColumns(std::vector<ListColumn>& columns) {
    // Hidden columns titled by field code, appended in this order; every one is hidden.
    columns.insert(columns.end(), {Hidden(CodeColumn("AAC008", "AAC008")),
                                   Hidden(CodeColumn("AAC009", "AAC009")),
                                   HiddenColumn("AAC010"),
                                   Hidden(CodeColumn("AAC011", "AAC011")),
                                   Hidden(CodeColumn("AAC012", "AAC012")),
                                   Hidden(CodeColumn("AAC013", "AAC013")),
                                   Hidden(CodeColumn("AAC014", "AAC014")),
                                   Hidden(CodeColumn("AAC015", "AAC015")),
                                   Hidden(CodeColumn("AAC017", "AAC017")),
                                   Hidden(CodeColumn("AAC020", "AAC020")),
                                   HiddenColumn("BAEA74"),
                                   Hidden(DateColumn("BAEA78", "BAEA78")),
                                   HiddenColumn("BAEA85"),
                                   HiddenColumn("BAEA92"),
                                   HiddenColumn("BAEA94"),
                                   HiddenColumn("BAEA97"),
                                   HiddenColumn("BAEAE2"),
                                   Hidden(CodeColumn("BAEAF1", "BAEAF1")),
                                   Hidden(DateColumn("BAEAF2", "BAEAF2")),
                                   Hidden(CodeColumn("BAEAF7", "BAEAF7")),
                                   Hidden(CodeColumn("BAEAI3", "BAEAI3")),
                                   HiddenColumn("BAEAI4"),
                                   HiddenColumn("BAEAI5"),
                                   HiddenColumn("BAEAI6"),
                                   HiddenColumn("BAEAJ0"),
                                   HiddenColumn("BAEAJ1"),
                                   HiddenColumn("BAEAJ2"),
                                   HiddenColumn("BAEAJ3"),
                                   HiddenColumn("BAEAJ4"),
                                   HiddenColumn("BAEAJ5"),
                                   HiddenColumn("BAEAJ6"),
                                   HiddenColumn("BAEAJ7"),
                                   HiddenColumn("BAEAJ8"),
                                   HiddenColumn("BAEAJ9"),
                                   HiddenColumn("BAEAK0"),
                                   HiddenColumn("BAEAK1"),
                                   HiddenColumn("BAEAK2"),
                                   Hidden(CodeColumn("BAEAP1", "BAEAP1")),
                                   Hidden(CodeColumn("BAEAP3", "BAEAP3")),
                                   Hidden(CodeColumn("BAEAP5", "BAEAP5")),
                                   Hidden(CodeColumn("BAEAP7", "BAEAP7")),
                                   HiddenColumn("BAEAP9"),
                                   HiddenColumn("BAEAQ1"),
                                   HiddenColumn("BAEAQ6"),
                                   HiddenColumn("BAEAX1"),
                                   HiddenColumn("BAEAX2"),
                                   HiddenColumn("BAEAX3"),
                                   HiddenColumn("BAEAX4"),
                                   HiddenColumn("BAEAX5"),
                                   HiddenColumn("BAEAX6"),
                                   HiddenColumn("BAEAX7"),
                                   HiddenColumn("BAEAX8"),
                                   HiddenColumn("BAEAX9"),
                                   Hidden(CodeColumn("BIAA05", "BIAA05")),
                                   HiddenColumn("BICA01"),
                                   HiddenColumn("XGBZ"),
                                   HiddenColumn("流水号"),
                                   HiddenColumn("AAE037"),
                                   Hidden(CodeColumn("AAB033", "AAB033")),
                                   HiddenColumn("AAB034")});
}

}  // namespace pwmt

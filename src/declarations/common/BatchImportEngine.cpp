/*
 * Runs a batch-import dialog from a description: the clerk picks a workbook, and "query" first
 * reads only its header rows to check the template. It then reads every person into the grid,
 * sends all identities to the agency in one check request and marks refused rows red with their
 * reasons. "Import" signs and uploads the rows that have no reason, one signed batch upload per
 * reading. Reading and importing share state: the import button is enabled only by a complete
 * reading, the insurance boxes' states at that reading must still hold at import, and lostDigits_
 * keeps, per reading row, the numbers that lost digits, which both the checks and the error export
 * use. Free helpers compose the clerk's messages for partial or uncertain uploads.
 */
#include "declarations/common/BatchImportEngine.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <charconv>
#include <filesystem>

#include "business/SignedUpload.h"
#include "business/WindowSigning.h"
#include "declarations/common/InsuranceRules.h"
#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/WaitHook.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "platform/workbook/Workbook.h"
#include "shell/LoginState.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

namespace {

// The main window's progress bar, 0 to 100.
class MainProgress {
public:
    // The main window may have no bar; then every member does nothing or returns 0, and the
    // QPointer also turns null if the bar is deleted.
    MainProgress() : bar_(MainProgressBar()) {
        if (!bar_) return;
        bar_->setRange(0, 100);
        bar_->setValue(0);
    }
    // Clamped at the maximum: at 99, Step(2) gives 100, not 101.
    void Step(int by) {
        if (bar_) bar_->setValue(std::min(bar_->maximum(), bar_->value() + by));
    }
    int Value() const { return bar_ ? bar_->value() : 0; }
    void Fill() {
        if (bar_) bar_->setValue(bar_->maximum());
    }

private:
    QPointer<QProgressBar> bar_;
};

// The bar's panel shown for the length of an upload.
class ShownProgressPanel {
public:
    // The earlier visibility is remembered so the destructor hides the panel only when this object
    // was the one that showed it.
    ShownProgressPanel() : panel_(MainProgressPanel()) {
        if (!panel_) return;
        wasVisible_ = panel_->isVisible();
        panel_->show();
    }
    ~ShownProgressPanel() {
        if (panel_ && !wasVisible_) panel_->hide();
    }
    ShownProgressPanel(const ShownProgressPanel&) = delete;
    ShownProgressPanel& operator=(const ShownProgressPanel&) = delete;

private:
    QPointer<QWidget> panel_;
    bool wasVisible_ = false;
};

const QColor kRejected(255, 0, 0);

}  // namespace

namespace {

// A reason longer than the room right of the name column is wrapped in
// taller rows rather than run past the dialog's edge.
void FitResultColumn(AdvStringGrid* grid, int result) {
    // room is the viewport width minus the result column's left edge on screen; e.g. width 800,
    // edge 500, column 450 wide gives room 300. The function returns when the column already fits,
    // or when room is below the header's own size hint; otherwise it narrows the column to room
    // and lets the rows grow taller.
    QHeaderView* header = grid->horizontalHeader();
    const int room = grid->viewport()->width() - header->sectionViewportPosition(result);
    if (grid->ColWidth(result) <= room || room < header->sectionSizeHint(result)) return;
    grid->setWordWrap(true);
    grid->SetColWidth(result, room);
    grid->AutoSizeRows();
}

}  // namespace

// With no caller memory the boxes' states live in own_ and last only as long as this window; one
// signing control is made per window.
TBatchImportWindow::TBatchImportWindow(const BatchImportDescription& description,
                                       RememberedBoxes* memory, QWidget* parent)
    : WithFirstShow<QDialog>(parent),
      d_(description),
      remembered_(memory ? *memory : own_),
      signer_(NewSigningControl()) {}

TBatchImportWindow::~TBatchImportWindow() = default;

void TBatchImportWindow::AdoptForm(const BatchImportForm& form) {
    form_ = form;
    AdvStringGrid* grid = form_.Grid;
    // Row 0 holds the titles; columns 0 and 1 stay fixed, and column 1 later carries each row's
    // 序号. Two rows leave one empty data row.
    grid->SetFixedRows(1);
    SetGridTitles(grid, d_.Titles);
    grid->SetFixedCols(2);
    grid->SetColWidth(0, 20);
    grid->SetRowCount(2);
    grid->HideColumns(d_.HiddenFrom, d_.HiddenTo);
    // The reason a row is refused is shown beside whom the row names: at the
    // far right it would lie beyond the dialog's edge. Only the view moves;
    // the columns keep their places for everything else.
    QHeaderView* header = grid->horizontalHeader();
    // A negative TitleColumn result means there is no 姓名 title; the identity column is then the
    // anchor. moveSection changes only the visual order, so Cell and SetCell still use the logical
    // column numbers.
    const int name = TitleColumn(grid, "姓名");
    const int after = name >= 0 ? name : d_.IdColumn;
    if (header->visualIndex(d_.ResultColumn) > header->visualIndex(after) + 1)
        header->moveSection(header->visualIndex(d_.ResultColumn), header->visualIndex(after) + 1);
    // Only a complete reading lets the rows go out.
    form_.Import->setEnabled(false);

    ConnectBoxes();
    connect(form_.Select, &QPushButton::clicked, this, &TBatchImportWindow::btnSelectClick);
    connect(form_.Query, &QPushButton::clicked, this, &TBatchImportWindow::btnQueryClick);
    connect(form_.Import, &QPushButton::clicked, this, &TBatchImportWindow::btnImportClick);
    connect(form_.ErrorExport, &QPushButton::clicked, this,
            &TBatchImportWindow::btnErrorExportClick);
    connect(form_.Close, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid, &AdvStringGrid::ClickCell, this,
            [grid](int row, int column) { TUtilForm::SelectGridRows(grid, row, column); });
    // eventFilter turns left clicks on this label into the template notice.
    form_.Link->installEventFilter(this);
}

void TBatchImportWindow::ConnectBoxes() {
    // Each toggle re-applies the rule against the login's insurance flag, so a box the unit is not
    // entitled to is handled at once.
    connect(form_.Injury, &QCheckBox::toggled, this, [this] {
        EnforceInsuranceRule(form_.Injury, LoginState().HasInjuryInsurance, kInjuryRule);
    });
    connect(form_.Maternity, &QCheckBox::toggled, this, [this] {
        EnforceInsuranceRule(form_.Maternity, LoginState().HasMaternityInsurance, kMaternityRule);
    });
}

void TBatchImportWindow::PresetBoxes() { PresetInsuranceBoxes(form_.Injury, form_.Maternity); }

// The default adds nothing to a check record.
void TBatchImportWindow::AddCheckFields(int, TDataRecord&) const {}

// The signed text is built from the wire record's AAC001 and AAC002; the caller passes whether
// either insurance box is ticked.
std::string TBatchImportWindow::SignedPart(const TDataRecord& wire, bool insured) const {
    return SignedText::PersonPart(d_.InfoType, wire.GetValue("AAC001"), wire.GetValue("AAC002"),
                                  insured);
}

bool TBatchImportWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_.Link && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The notice is modal: open it from the event loop, not from inside
        // the click's delivery.
        QMetaObject::invokeMethod(this, &TBatchImportWindow::lblDownloadClick,
                                  Qt::QueuedConnection);
        // The release is consumed so the label does nothing else with it; every other event goes
        // to the base filter.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TBatchImportWindow::FirstShow() {
    // Columns are hidden again once the dialog has its real size, and the boxes are preset only
    // then.
    form_.Grid->HideColumns(d_.HiddenFrom, d_.HiddenTo);
    PresetBoxes();
}

std::string TBatchImportWindow::Cell(int column, int row) const {
    return form_.Grid->Cells(column, row);
}

void TBatchImportWindow::SetCell(int column, int row, const std::string& text) {
    form_.Grid->SetCells(column, row, text);
}

void TBatchImportWindow::Append(int row, const std::string& text) {
    // Empty text leaves the cell untouched, so no stray separator appears.
    if (!text.empty())
        SetCell(d_.ResultColumn, row, JoinRowMessages(Cell(d_.ResultColumn, row), text));
}

// Joins two reasons for one cell: "无此人" and "基数为空" give "无此人；基数为空". After a closing mark nothing
// is added, so "无此人。" gives "无此人。基数为空", with shown kept untrimmed. A blank shown text is dropped.
std::string JoinRowMessages(const std::string& shown, const std::string& more) {
    if (more.empty()) return shown;
    const std::string trimmed = TrimRight(shown);
    if (trimmed.empty()) return more;
    for (const char* end : {"！", "。", "；", "？", "!", ".", ";", "?"}) {
        const std::string_view e(end);
        if (trimmed.size() >= e.size() &&
            trimmed.compare(trimmed.size() - e.size(), e.size(), e) == 0)
            return shown + more;
    }
    return trimmed + "；" + more;
}

int TBatchImportWindow::DataRows() const { return DataRowCount(form_.Grid); }

void TBatchImportWindow::lblDownloadClick() {
    ShowNoticeMarkup(BatchTemplateLinkMarkup(d_.TemplateWord, d_.LinkText), this);
}

void TBatchImportWindow::btnSelectClick() {
    const std::optional<std::string> chosen =
        CurrentPrompter().OpenFileName(d_.SelectTitle, "", "Excel(*.xls *.xlsx)");
    // A cancelled dialog leaves the path as it was.
    if (chosen) form_.Path->setText(QString::fromStdString(*chosen));
}

void TBatchImportWindow::btnQueryClick() {
    // Import is disabled first, so any failure below leaves it disabled until a reading succeeds.
    form_.Import->setEnabled(false);
    if (d_.EmptyGridOnQuery) TUtilForm::ClearGrid(form_.Grid);
    const std::string path = Trim(form_.Path->text().toStdString());
    if (path.empty()) {
        TUtilSystem::ShowInfo("请先选择导入文件的路径！");
        return;
    }
    if (!ReadWorkbook(path)) return;
    // These remembered states are what BoxesAllowImport demands again at import.
    remembered_.Injury = form_.Injury && form_.Injury->isChecked();
    remembered_.Maternity = form_.Maternity && form_.Maternity->isChecked();
    form_.Import->setEnabled(true);
}

bool TBatchImportWindow::ReadWorkbook(const std::string& path) {
    MainProgress progress;
    progress.Step(1);
    // Filled fills the bar on every way out, thrown exceptions included.
    struct Filled {
        MainProgress& Bar;
        ~Filled() { Bar.Fill(); }
    } filled{progress};

    std::error_code ec;
    // The error_code form does not throw; a missing path or a failed check both count as not a
    // file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        TUtilSystem::ShowInfo("导入文件不存在，请重新选择！\n" + path);
        return false;
    }
    // The template's header lies above the first person: an outdated sheet
    // costs no more than its first rows.
    bool current = false;
    std::unique_ptr<WorkbookReader> book;
    try {
        // A large sheet takes a while: the reads wait in a worker while the
        // windows keep painting, and the clerk may stop them; the header is
        // judged here.
        auto read = [&](int rows) {
            std::unique_ptr<WorkbookReader> opened;
            RunWaited(
                "表格读取中，请稍候...",
                [&] {
                    opened = std::make_unique<WorkbookReader>(
                        path, WorkbookBounds{rows, d_.LastColumn, CurrentWaitStop()});
                },
                true);
            return opened;
        };
        // The first read stops at the row above the first person, so only the header is read. The
        // full read, up to kWorkbookMaxRows, happens only after the header passes.
        current = HeaderOk(*read(d_.FirstDataRow - 1));
        if (current) book = read(kWorkbookMaxRows);
    } catch (const WorkbookStopped&) {
        // The clerk's own choice: nothing to log, the last reading stays.
        TUtilSystem::ShowInfo(kBatchReadStoppedText);
        return false;
    } catch (const WorkbookError& e) {
        // The reader's own words are for the log; the clerk gets the known sentence.
        TUtilLog::LogError(d_.WindowClass, "Import", path + ": " + e.what(), "Open");
        TUtilSystem::ShowInfo(kCannotOpenWorkbookText);
        return false;
    }
    if (!current) {
        ShowNoticeMarkup(d_.OutdatedText + BatchTemplateLinkMarkup(d_.TemplateWord, d_.LinkText),
                         this);
        return false;
    }

    const std::string unitNo = Trim(LoginState().UnitNo);
    AdvStringGrid* grid = form_.Grid;
    // Every failure above returns before this point, so a failed or stopped read keeps the
    // previous grid and lostDigits_.
    TUtilForm::ClearGrid(grid);
    // Entry 0 is a placeholder, so entry n belongs to reading row n, which is also 序号 n.
    lostDigits_.assign(1, {});
    int rows = 0;
    // Reading ends at the first row whose end column is blank; e.g. data in sheet rows 3 to 5 with
    // FirstDataRow 3 gives grid rows 1 to 3.
    for (int r = d_.FirstDataRow;; ++r) {
        if (Trim(book->Cell(r, d_.EndColumn)).empty()) break;
        const int row = ++rows;
        if (row >= grid->RowCount()) grid->SetRowCount(row + 1);
        SetCell(1, row, std::to_string(row));
        SetCell(2, row, unitNo);
        ReadRow(*book, r, row);
        lostDigits_.push_back(LostDigitsOf(*book, r, d_.ExactColumns));
        // Two points per row until 90; Filled supplies the rest.
        if (progress.Value() < 90) progress.Step(2);
    }
    grid->AutoSizeColumns();
    book.reset();
    // With no people the grid stays cleared, the function returns false and import stays disabled.
    if (rows == 0) return false;

    CheckRows();
    grid->AutoSizeColumns();
    FitResultColumn(grid, d_.ResultColumn);
    // Rejected rows first, red.
    grid->SortByColumn(d_.ResultColumn, false);
    for (int row = 1; row < grid->RowCount(); ++row)
        if (!Trim(Cell(d_.ResultColumn, row)).empty()) grid->SetRowColor(row, kRejected);
    return true;
}

// The agency checks every row read in one request; then the window's own
// checks append theirs.
void TBatchImportWindow::CheckRows() {
    // One record per grid row carries the unit number and the identity. The reply is matched by
    // position: result i answers grid row i + 1.
    const int rows = DataRows();
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>("DATA");
    for (int row = 1; row <= rows; ++row) {
        auto record = std::make_unique<TDataRecord>();
        record->SetValue("DWBH", Trim(LoginState().UnitNo));
        record->SetValue("IDD", Cell(d_.IdColumn, row));
        AddCheckFields(row, *record);
        table->AddRecord(std::move(record));
    }
    payload.AddTable(std::move(table));
    std::unique_ptr<TDataTableList> reply;
    bool stopped = false;
    // Any exception leaves reply empty; LastWaitStopped then tells the clerk's own stop apart from
    // a failure.
    try {
        if (d_.LogCheckFailure)
            reply = SendListLogged(d_.WindowClass, d_.CheckAction, payload, rtPlain);
        else
            reply = TUtilHttp::SendAndParseList(d_.CheckAction, payload, rtPlain);
    } catch (const std::exception&) {
        // Counts as no result: every row is marked below.
        stopped = LastWaitStopped();
    }

    // A number that lost its digits rejects its row whatever the agency says.
    auto lostDigits = [&](int row) {
        // Indexed by grid row, which equals 序号 here because CheckRows runs before the sort.
        if (row < static_cast<int>(lostDigits_.size())) Append(row, lostDigits_[row].Message);
    };
    if (stopped) {
        // The clerk's own stop, not a fault of the server or the network.
        TUtilSystem::ShowInfo(kBatchCheckStoppedText);
        for (int row = 1; row <= rows; ++row) {
            Append(row, kBatchCheckStoppedRowText);
            lostDigits(row);
        }
        return;
    }
    const TDataTable* results = reply ? reply->FindTable("RESULT_LIST") : nullptr;
    // A missing or empty RESULT_LIST marks every row as failed, so none can be imported.
    if (!results || results->Count() == 0) {
        TUtilSystem::ShowInfo(kBatchCheckFailedText);
        for (int row = 1; row <= rows; ++row) {
            Append(row, d_.CheckFailedRowText);
            lostDigits(row);
        }
        return;
    }
    for (int row = 1; row <= rows; ++row) {
        const int i = row - 1;
        // A row the reply does not answer for never goes out.
        const TDataRecord* verdict = i < results->Count() ? results->GetRecord(i) : nullptr;
        if (!verdict || !TakeVerdict(row, *verdict)) {
            Append(row, kBatchCheckFailedText);
        } else {
            Append(row, OwnChecks(row));
        }
        lostDigits(row);
    }
}

std::string TBatchImportWindow::BaseChecks(int row, int injuryColumn, int maternityColumn) const {
    const TLoginState& login = LoginState();
    const bool injury = form_.Injury->isChecked();
    const bool maternity = form_.Maternity->isChecked();
    std::string out;
    // Blank, non-number and out-of-range reasons are added one after another to a single text; the
    // out-of-range reason also names the allowed range.
    auto check = [&](int column, double min, double max, const BaseTexts& texts) {
        switch (CheckContributionBase(Cell(column, row), min, max)) {
            case BaseVerdict::Ok: break;
            case BaseVerdict::Blank: out += texts.Blank; break;
            case BaseVerdict::NotNumber: out += texts.NotNumber; break;
            case BaseVerdict::Outside: out += texts.Outside + BaseRangeText(min, max) + "!"; break;
        }
    };
    // A base is checked only when the unit has that insurance and its box is ticked.
    if (login.HasInjuryInsurance && injury)
        check(injuryColumn, login.InjuryBaseMin, login.InjuryBaseMax, kInjuryBaseTexts);
    if (login.HasMaternityInsurance && maternity)
        check(maternityColumn, login.MaternityBaseMin, login.MaternityBaseMax, kMaternityBaseTexts);
    if (BasesMustMatchButDiffer(login.HaveToSgssyJs, injury, maternity, Cell(injuryColumn, row),
                                Cell(maternityColumn, row)))
        out += kSameBasesText;
    return out;
}

// The box check runs first and shows its own message; the row count is checked only when the boxes
// pass.
bool TBatchImportWindow::ImportAllowed() const { return BoxesAllowImport() && DataRows() > 0; }

bool TBatchImportWindow::BoxesAllowImport() const {
    const TLoginState& login = LoginState();
    const bool injury = form_.Injury->isChecked();
    const bool maternity = form_.Maternity->isChecked();
    if (const char* missing = MissingPartnerText(injury, maternity, login.HasInjuryInsurance,
                                                 login.HasMaternityInsurance)) {
        TUtilSystem::ShowInfo(missing);
        return false;
    }
    // The states were remembered at the last successful reading, so changing a box afterwards
    // forces a new query.
    if (injury != remembered_.Injury || maternity != remembered_.Maternity) {
        TUtilSystem::ShowInfo(kBatchBoxesChangedText);
        return false;
    }
    return true;
}

void TBatchImportWindow::btnImportClick() {
    if (!ImportAllowed()) return;
    const bool injury = form_.Injury && form_.Injury->isChecked();
    const bool maternity = form_.Maternity && form_.Maternity->isChecked();
    const int rows = DataRows();

    ShownProgressPanel panel;
    MainProgress progress;
    progress.Step(4);
    // If the key cannot be opened, the function returns with import still enabled, so the clerk
    // may try again.
    KeySession key(*signer_);
    if (!key.Open()) return;
    // One upload per reading.
    form_.Import->setEnabled(false);

    const bool either = injury || maternity;
    const std::string unitNo = Trim(LoginState().UnitNo);
    SignedBatchUpload upload(key, d_.UploadAction, d_.InfoType, ServerDate(), d_.WindowClass);
    // accepted counts the rows without a reason; the messages below use it to work out how many
    // were not imported.
    const int lastRow = form_.Grid->RowCount() - 1;
    int accepted = 0;
    for (int row = 1; row <= lastRow; ++row)
        if (Trim(Cell(d_.ResultColumn, row)).empty()) ++accepted;
    try {
        for (int row = 1; row <= lastRow; ++row) {
            if (!Trim(Cell(d_.ResultColumn, row)).empty()) continue;
            const std::unique_ptr<TDataRecord> wire = UploadRecord(row, injury, maternity);
            const std::string part = SignedPart(*wire, either);
            // A refused signature has been told; nothing more goes out.
            if (!upload.Take(*wire, part, row == lastRow)) break;
            // The step is 100 / rows in integers: 30 rows give 3 per row, and more than 100 rows
            // give 0.
            progress.Step(100 / rows);
        }
        if (!upload.Stopped()) upload.Finish();
    } catch (const EReplyLostException& e) {
        // The last request may be on the server: the clerk must look before
        // importing again, whatever went before it.
        TUtilSystem::ShowInfo(UnknownImportText(upload.Stored(), upload.Requests(),
                                                upload.InFlight(), accepted, Trim(e.what())));
        AnnounceImport(unitNo);
        return;
    } catch (const std::exception& e) {
        // The request layer has logged it. Nothing stored: the failure is
        // the whole story, and the application tells it.
        if (upload.Stored() == 0) throw;
        TUtilSystem::ShowInfo(PartialImportText(upload.Stored(), accepted, Trim(e.what())));
        AnnounceImport(unitNo);
        return;
    }
    if (upload.Stopped()) {
        if (upload.Stored() > 0) {
            TUtilSystem::ShowInfo(
                PartialImportText(upload.Stored(), accepted, sign_text::kSignFailed));
            AnnounceImport(unitNo);
        }
        return;
    }
    // Taken 0 means no row was free of reasons.
    if (upload.Taken() == 0) {
        TUtilSystem::ShowInfo("请选择要提交的记录！");
        return;
    }
    progress.Fill();
    TUtilSystem::ShowInfo("批量数据导入成功！");
    AnnounceImport(unitNo);
}

// accepted minus stored is the remainder; e.g. 10 accepted and 6 stored give "其余4条".
std::string PartialImportText(int stored, int accepted, const std::string& reason) {
    return "批量数据没有全部导入：已导入" + std::to_string(stored) + "条，其余" +
           std::to_string(accepted - stored) + "条没有导入。\n原因：" + reason +
           "\n已导入的记录已在申报列表中。请对同一表格重新“查询”后再“导入”：已导入的记录会被标出，"
           "只导入其余的记录。";
}

std::string UnknownImportText(int stored, int request, int unsure, int accepted,
                              const std::string& reason) {
    const std::string n = std::to_string(unsure);
    std::string text = "批量数据可能没有全部导入：";
    if (stored > 0) text += "已导入" + std::to_string(stored) + "条，";
    text += "第" + std::to_string(request) + "批的" + n +
            "条结果未知：请求已发出，但没有收到服务器的回答，这" + n + "条可能已经导入";
    // E.g. 10 accepted, 4 stored and 3 unsure leave 3 unsent; the clause is left out when the
    // result is 0 or less.
    const int unsent = accepted - stored - unsure;
    if (unsent > 0) text += "；其余" + std::to_string(unsent) + "条没有导入";
    return text + "。\n原因：" + reason +
           "\n请先对同一表格重新“查询”，确认哪些已经导入（已导入的记录会被标出），再“导入”"
           "其余的记录，以免重复申报。";
}

void TBatchImportWindow::AnnounceImport(const std::string& unitNo) {
    try {
        // A failed announcement is only logged: the import itself has already gone through, so the
        // clerk sees no second message.
        DeclarationChanges::Announce({d_.Kind, DeclarationEvent::Imported, unitNo});
    } catch (const std::exception& e) {
        // The rows are on the server; the list shows them at its next query.
        TUtilLog::LogException(d_.WindowClass, d_.UploadAction, e, e.what(), "refresh");
    }
}

// After the sort the grid row no longer equals the reading row, so the 序号 cell is parsed instead.
// "3" gives entry 3; text with extra characters, "0", a non-number or a value past the end gives
// the static empty entry.
const LostDigitsRow& TBatchImportWindow::LostDigitsOfGridRow(int row) const {
    static const LostDigitsRow none;
    // 序号 is the row's place in the reading and moves with it.
    const std::string seq = Trim(Cell(1, row));
    size_t n = 0;
    const auto res = std::from_chars(seq.data(), seq.data() + seq.size(), n);
    if (res.ec != std::errc{} || res.ptr != seq.data() + seq.size() || n == 0 ||
        n >= lostDigits_.size())
        return none;
    return lostDigits_[n];
}

void TBatchImportWindow::btnErrorExportClick() {
    if (!HasDataRow(form_.Grid)) {
        TUtilSystem::ShowInfo("没有当前页的数据！");
        return;
    }
    const std::optional<std::string> chosen =
        CurrentPrompter().SaveFileName("", "", d_.ErrorWorkbookName, "*.xlsx");
    if (!chosen) return;
    std::string failure;
    std::error_code exists;
    // Existence is checked before writing so the failure message can say whether an earlier file
    // was kept.
    const bool earlier = std::filesystem::exists(*chosen, exists);
    {
        // The busy cursor's scope ends before any message box is shown.
        BusyCursor busy;
        try {
            WorkbookWriter book(*chosen);
            book.SetFontColorIndex(5);
            book.SetHorizontalAlignment(d_.ErrorTitleRange, HorizontalAlign::Center);
            const std::vector<int>& columns = d_.ErrorColumns;
            // Row 1 holds the titles of the error columns, in their order; workbook columns start
            // at 1.
            for (size_t i = 0; i < columns.size(); ++i)
                book.SetCell(1, static_cast<int>(i) + 1, d_.Titles[columns[i]]);
            // Identity and personal numbers stay text, never numbers.
            book.SetColumnTextFormat(1);
            book.SetColumnTextFormat(2);
            book.SetColumnTextFormat(3);
            for (const auto& [column, width] : d_.ErrorColumnWidths)
                book.SetColumnWidth(column, width);
            const AdvStringGrid* grid = form_.Grid;
            // out starts at 1, so the first refused row goes to workbook row 2; only rows with a
            // reason are written.
            int out = 1;
            for (int row = 1; row < grid->RowCount(); ++row) {
                if (Trim(Cell(d_.ResultColumn, row)).empty()) continue;
                ++out;
                // A number that lost its digits goes back as that number:
                // imported again, it is refused again.
                const LostDigitsRow& lost = LostDigitsOfGridRow(row);
                for (size_t i = 0; i < columns.size(); ++i)
                    WriteKeepingLostDigits(book, out, static_cast<int>(i) + 1,
                                           Cell(columns[i], row), lost);
            }
            book.Save();
            // Cut to what a cell holds; the rest of the workbook is whole.
            for (const auto& [row, column] : book.CutCells())
                TUtilLog::LogError(d_.WindowClass, d_.WindowClass,
                                   *chosen + " 第" + std::to_string(row) + "行第" +
                                       std::to_string(column) + "列超过" +
                                       std::to_string(kWorkbookMaxCellChars) + "个字符，已截断",
                                   "btnErrorExportClick");
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    // The writer leaves the earlier workbook as it was when it fails.
    if (!failure.empty())
        TUtilSystem::ShowInfo("错误信息导出失败！" + failure +
                              (earlier ? "，原来的文件保持不变。" : "。"));
}

}  // namespace pwmt

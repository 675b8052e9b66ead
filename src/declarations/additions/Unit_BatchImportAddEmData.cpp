#include "Unit_BatchImportAddEmData.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "AdditionRecord.h"
#include "DeclarationChanges.h"
#include "GridHelpers.h"
#include "InsuranceRules.h"
#include "LoginState.h"
#include "MainWindowServices.h"
#include "AdvStringGrid.h"
#include "DateText.h"
#include "Prompter.h"
#include "SignedUpload.h"
#include "TextUtil.h"
#include "UnitLog.h"
#include "UnitUtilBasicData.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"
#include "UnitUtilIni.h"
#include "UnitUtilSystem.h"
#include "Unit_ErrorMessage.h"
#include "WindowSigning.h"
#include "Workbook.h"
#include "ui_Unit_BatchImportAddEmData.h"

namespace pwmt {

QPointer<TForm_BatchImportAddEmData> Form_BatchImportAddEmData;

namespace {

const char kClass[] = "TForm_BatchImportAddEmData";
const char kCheck[] = "CHECK_ADD_EMPLYEE_BY_IDD_NEW";
const char kUpload[] = "RECEIVE_ADD_EMPLOYEE_INFO_NEW";
const char kTemplateWord[] = "zyb";
const char kLinkText[] = "批量增员表下载";
const char kOutdatedTemplate[] = "批量增员表格不是最新，请下载最新表格。";
const char kInsured[] = "参保缴费";
const char kInsuredCode[] = "001";
const char kCheckFailed[] = "后台服务器数据校验出错！";
const char kCheckFailedRow[] = "后台服务器数据校验出错，请检查网络是否断开！";
const char kErrorWorkbookName[] = "增员错误信息表.xlsx";
const int kFirstDataRow = 5;

namespace col = batch_col;

const std::vector<std::string> kTitles = {"",
                                          "序号",
                                          "单位编号",
                                          "身份证号码",
                                          "个人编号",
                                          "姓名",
                                          "增员时间",
                                          "养老参保日期",
                                          "养老参保标志",
                                          "失业参保日期",
                                          "失业参保标志",
                                          "工伤参保日期",
                                          "工伤参保标志",
                                          "生育参保日期",
                                          "生育参保标志",
                                          "工伤缴费基数",
                                          "生育缴费基数",
                                          "检测结果",
                                          "养老参保标志ID",
                                          "失业参保标志ID",
                                          "工伤参保标志ID",
                                          "生育参保标志ID",
                                          "医疗参保标志ID"};

// The tick boxes at the end of the last complete reading, for the whole run.
bool g_readWithInjury = false;
bool g_readWithMaternity = false;

// The main window's progress bar, 0 to 100.
class MainProgress {
  public:
    MainProgress() : bar_(MainProgressBar()) {
        if (!bar_) return;
        bar_->setRange(0, 100);
        bar_->setValue(0);
    }
    void Step(int by) {
        if (bar_) bar_->setValue(std::min(bar_->maximum(), bar_->value() + by));
    }
    int Value() const { return bar_ ? bar_->value() : 0; }
    void Fill() {
        if (bar_) bar_->setValue(bar_->maximum());
    }

  private:
    QProgressBar* bar_;
};

// The bar's panel shown for the length of an upload.
class ShownProgressPanel {
  public:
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

// A date cell as "yyyy-MM-dd"; blank stays blank, a text that is no date as it is.
std::string DateCell(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return {};
    const std::optional<TDate> d = TryStrToDate(t);
    if (!d) return t;
    return QDate(d->Year, d->Month, d->Day).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

bool SameIdNumber(const std::string& a, const std::string& b) {
    return UpperAscii(Trim(a)) == UpperAscii(Trim(b));
}

// Keeps a notice attribute one attribute: the mark-up's own characters and
// anything that could end the quoted address are percent-encoded.
std::string EscapeNoticeAddress(const std::string& url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : url) {
        const bool unsafe = c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '[' ||
                            c == ']' || c == '#' || c == '<' || c == '>' || c == '\\' || c == '`';
        if (!unsafe) {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out;
}

std::string ExcelUrl() { return TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", ""); }

}  // namespace

std::string BatchTemplateLinkMarkup(const std::string& excelUrl, const std::string& word,
                                    const std::string& linkText) {
    return "[br][a href=\"" + EscapeNoticeAddress(excelUrl) + "yl_downfile.jsp?t=pl&&n=" + word +
           "\" ]" + linkText + "[/a]";
}

void ShowNoticeMarkup(const std::string& markup, QWidget* parent) {
    if (!Form_ErrorMessage) Form_ErrorMessage = new TForm_ErrorMessage(parent);
    Form_ErrorMessage->NoticeText = markup;
    Form_ErrorMessage->exec();
}

TForm_BatchImportAddEmData::TForm_BatchImportAddEmData(QWidget* parent)
    : WithFirstShow<QDialog>(parent), ui(std::make_unique<Ui::TForm_BatchImportAddEmData>()),
      signer_(NewSigningControl()) {
    ui->setupUi(this);
    AdvStringGrid* grid = ui->Adv_AddEmployee;
    grid->SetFixedRows(1);
    SetGridTitles(grid, kTitles);
    grid->SetFixedCols(2);
    grid->SetColWidth(0, 20);
    grid->SetRowCount(2);
    grid->HideColumns(col::PensionFlagId, col::MedicalFlagId);
    // Only a complete reading lets the rows go out.
    ui->btnImport->setEnabled(false);

    connect(ui->cbGs, &QCheckBox::toggled, this, [this] {
        EnforceInsuranceRule(ui->cbGs, LoginState().HasInjuryInsurance, kInjuryRule);
    });
    connect(ui->cbSy, &QCheckBox::toggled, this, [this] {
        EnforceInsuranceRule(ui->cbSy, LoginState().HasMaternityInsurance, kMaternityRule);
    });
    connect(ui->btnSelect, &QPushButton::clicked, this,
            &TForm_BatchImportAddEmData::btnSelectClick);
    connect(ui->btnQuery, &QPushButton::clicked, this, &TForm_BatchImportAddEmData::btnQueryClick);
    connect(ui->btnImport, &QPushButton::clicked, this,
            &TForm_BatchImportAddEmData::btnImportClick);
    connect(ui->btnErrorExport, &QPushButton::clicked, this,
            &TForm_BatchImportAddEmData::btnErrorExportClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid, &AdvStringGrid::ClickCell, this,
            [grid](int row, int column) { TUtilForm::SelectGridRows(grid, row, column); });
    ui->lblDownload->installEventFilter(this);
}

TForm_BatchImportAddEmData::~TForm_BatchImportAddEmData() = default;

bool TForm_BatchImportAddEmData::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->lblDownload && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblDownloadClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_BatchImportAddEmData::FirstShow() {
    ui->Adv_AddEmployee->HideColumns(col::PensionFlagId, col::MedicalFlagId);
    PresetInsuranceBoxes(ui->cbGs, ui->cbSy);
}

void TForm_BatchImportAddEmData::lblDownloadClick() {
    ShowNoticeMarkup(BatchTemplateLinkMarkup(ExcelUrl(), kTemplateWord, kLinkText), this);
}

void TForm_BatchImportAddEmData::btnSelectClick() {
    const std::optional<std::string> chosen =
        CurrentPrompter().OpenFileName("请选择增员文件", "", "Excel(*.xls *.xlsx)");
    if (chosen) ui->EdtOpenFilePath->setText(QString::fromStdString(*chosen));
}

int TForm_BatchImportAddEmData::DataRows() const { return DataRowCount(ui->Adv_AddEmployee); }

void TForm_BatchImportAddEmData::btnQueryClick() {
    ui->btnImport->setEnabled(false);
    const std::string path = Trim(ui->EdtOpenFilePath->text().toStdString());
    if (path.empty()) {
        TUtilSystem::ShowInfo("请先选择导入文件的路径！");
        return;
    }
    if (!ReadWorkbook(path)) return;
    g_readWithInjury = ui->cbGs->isChecked();
    g_readWithMaternity = ui->cbSy->isChecked();
    ui->btnImport->setEnabled(true);
}

bool TForm_BatchImportAddEmData::ReadWorkbook(const std::string& path) {
    MainProgress progress;
    progress.Step(1);
    struct Filled {
        MainProgress& Bar;
        ~Filled() { Bar.Fill(); }
    } filled{progress};

    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        TUtilSystem::ShowInfo("导入文件不存在，请重新选择！\n" + path);
        return false;
    }
    std::unique_ptr<WorkbookReader> book;
    try {
        book = std::make_unique<WorkbookReader>(path);
    } catch (const WorkbookError&) {
        TUtilSystem::ShowInfo(kCannotOpenWorkbookText);
        return false;
    }
    if (Trim(book->Cell(4, 10)) != "工伤缴费基数" || Trim(book->Cell(4, 11)) != "生育缴费基数") {
        ShowNoticeMarkup(
            kOutdatedTemplate + BatchTemplateLinkMarkup(ExcelUrl(), kTemplateWord, kLinkText),
            this);
        return false;
    }

    const TLoginState& login = LoginState();
    const std::string unitNo = Trim(login.UnitNo);
    const std::string today = ServerDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    AdvStringGrid* grid = ui->Adv_AddEmployee;
    TUtilForm::ClearGrid(grid);
    int rows = 0;
    for (int r = kFirstDataRow;; ++r) {
        const std::string id = book->Cell(r, 2);
        if (Trim(id).empty()) break;
        const int row = ++rows;
        if (row >= grid->RowCount()) grid->SetRowCount(row + 1);
        auto set = [&](int column, const std::string& text) { grid->SetCells(column, row, text); };
        set(col::Index, std::to_string(row));
        set(col::UnitNo, unitNo);
        set(col::IdNumber, id);
        set(col::Name, book->Cell(r, 4));
        set(col::AddDate, today);
        if (login.HasInjuryInsurance) {
            set(col::InjuryDate, today);
            set(col::InjuryFlag, kInsured);
            set(col::InjuryFlagId, kInsuredCode);
        }
        set(col::InjuryBase, book->Cell(r, 10));
        if (login.HasMaternityInsurance) {
            set(col::MaternityDate, today);
            set(col::MaternityFlag, kInsured);
            set(col::MaternityFlagId, kInsuredCode);
        }
        set(col::MaternityBase, book->Cell(r, 11));
        if (progress.Value() < 90) progress.Step(2);
    }
    grid->AutoSizeColumns();
    book.reset();
    if (rows == 0) return false;

    CheckRows();
    grid->AutoSizeColumns();
    // Rejected rows first, red.
    grid->SortByColumn(col::Result, false);
    for (int row = 1; row < grid->RowCount(); ++row)
        if (!Trim(grid->Cells(col::Result, row)).empty()) grid->SetRowColor(row, QColor(255, 0, 0));
    return true;
}

// The agency checks every row read; then the bases are checked here.
void TForm_BatchImportAddEmData::CheckRows() {
    AdvStringGrid* grid = ui->Adv_AddEmployee;
    const TLoginState& login = LoginState();
    const int rows = DataRows();

    TDataTableList payload;
    auto table = std::make_unique<TDataTable>("DATA");
    for (int row = 1; row <= rows; ++row) {
        auto record = std::make_unique<TDataRecord>();
        record->SetValue("DWBH", Trim(login.UnitNo));
        record->SetValue("IDD", grid->Cells(col::IdNumber, row));
        table->AddRecord(std::move(record));
    }
    payload.AddTable(std::move(table));
    std::unique_ptr<TDataTableList> reply;
    try {
        reply = SendListLogged(kClass, kCheck, payload, rtPlain);
    } catch (const EASCException&) {
        // Counts as no result: every row is marked below.
    }

    auto append = [grid](int row, const std::string& text) {
        grid->SetCells(col::Result, row, grid->Cells(col::Result, row) + text);
    };
    const TDataTable* results = reply ? reply->FindTable("RESULT_LIST") : nullptr;
    if (!results || results->Count() == 0) {
        TUtilSystem::ShowInfo(kCheckFailed);
        for (int row = 1; row <= rows; ++row) append(row, kCheckFailedRow);
        return;
    }

    const TDataTable* flags = TUtilBasicData::SystemStatu_BAEAF1();
    auto baseCheck = [&](int row, int column, double min, double max, const BaseTexts& texts) {
        switch (CheckContributionBase(grid->Cells(column, row), min, max)) {
        case BaseVerdict::Ok: break;
        case BaseVerdict::Blank: append(row, texts.Blank); break;
        case BaseVerdict::NotNumber: append(row, texts.NotNumber); break;
        case BaseVerdict::Outside: append(row, texts.Outside + BaseRangeText(min, max) + "!"); break;
        }
    };
    for (int row = 1; row <= rows; ++row) {
        const int i = row - 1;
        // A row the reply does not answer for, or answers for another
        // person, never goes out.
        const TDataRecord* r = i < results->Count() ? results->GetRecord(i) : nullptr;
        if (!r || !SameIdNumber(r->GetValue("AAC002"), grid->Cells(col::IdNumber, row))) {
            append(row, kCheckFailed);
            continue;
        }
        grid->SetCells(col::PersonalNo, row, r->GetValue("AAC001"));
        grid->SetCells(col::IdNumber, row, r->GetValue("AAC002"));
        if (!r->GetValue("AAC003").empty()) grid->SetCells(col::Name, row, r->GetValue("AAC003"));
        if (!r->GetValue("BAEAF2").empty())
            grid->SetCells(col::PensionDate, row, DateCell(r->GetValue("BAEAF2")));
        grid->SetCells(col::PensionFlag, row, kInsured);
        grid->SetCells(col::PensionFlagId, row, kInsuredCode);
        const std::tuple<const char*, int, int> coded[] = {
            {"BAEAP1", col::UnemploymentFlag, col::UnemploymentFlagId},
            {"BAEAP3", col::InjuryFlag, col::InjuryFlagId},
            {"BAEAP5", col::MaternityFlag, col::MaternityFlagId}};
        for (const auto& [field, textCol, idCol] : coded) {
            const std::string code = r->GetValue(field);
            if (code.empty()) continue;
            grid->SetCells(textCol, row,
                           TUtilForm::LookupValue(flags, code, "STATUS_CODE", "STATUS_DESC"));
            grid->SetCells(idCol, row, code);
        }
        grid->SetCells(col::Result, row, Trim(r->GetValue("ERROR")));

        if (login.HasInjuryInsurance && ui->cbGs->isChecked())
            baseCheck(row, col::InjuryBase, login.InjuryBaseMin, login.InjuryBaseMax, kInjuryBaseTexts);
        if (login.HasMaternityInsurance && ui->cbSy->isChecked())
            baseCheck(row, col::MaternityBase, login.MaternityBaseMin, login.MaternityBaseMax,
                      kMaternityBaseTexts);
        if (BasesMustMatchButDiffer(login.HaveToSgssyJs, ui->cbGs->isChecked(), ui->cbSy->isChecked(),
                                    grid->Cells(col::InjuryBase, row), grid->Cells(col::MaternityBase, row)))
            append(row, kSameBasesText);
    }
}

AdditionRecord TForm_BatchImportAddEmData::RowRecord(int row, bool injury, bool maternity,
                                                    const std::string& unitNo) const {
    const AdvStringGrid* grid = ui->Adv_AddEmployee;
    auto cell = [&](int column) { return Trim(grid->Cells(column, row)); };
    AdditionRecord r;
    r.UnitNo = cell(col::UnitNo);
    r.PersonalNo = cell(col::PersonalNo);
    r.IdNumber = cell(col::IdNumber);
    r.Name = cell(col::Name);
    r.PensionDate = DateCell(cell(col::PensionDate));
    r.PensionFlag = cell(col::PensionFlag).empty() ? kInsuredCode : cell(col::PensionFlagId);
    r.UnemploymentDate = DateCell(cell(col::UnemploymentDate));
    r.UnemploymentFlag = cell(col::UnemploymentFlag).empty() ? std::string() : cell(col::UnemploymentFlagId);
    r.InjuryDate = DateCell(cell(col::InjuryDate));
    r.InjuryFlag = injury ? kDeclaredFlag : kNotDeclaredFlag;
    r.MaternityDate = DateCell(cell(col::MaternityDate));
    r.MaternityFlag = maternity ? kDeclaredFlag : kNotDeclaredFlag;
    r.InjuryBase = injury ? cell(col::InjuryBase) : std::string();
    r.MaternityBase = maternity ? cell(col::MaternityBase) : std::string();
    r.AddDate = DateCell(cell(col::AddDate));
    r.AgencyCode = NewAgencyCode(unitNo);
    r.ChangeMark = injury || maternity ? "1" : "0";
    return r;
}

bool TForm_BatchImportAddEmData::ImportAllowed() const {
    const TLoginState& login = LoginState();
    const bool injury = ui->cbGs->isChecked();
    const bool maternity = ui->cbSy->isChecked();
    if (const char* missing =
            MissingPartnerText(injury, maternity, login.HasInjuryInsurance, login.HasMaternityInsurance)) {
        TUtilSystem::ShowInfo(missing);
        return false;
    }
    if (injury != g_readWithInjury || maternity != g_readWithMaternity) {
        TUtilSystem::ShowInfo("查询条件已改变，请重新查询后再导入！");
        return false;
    }
    return DataRows() > 0;
}

void TForm_BatchImportAddEmData::btnImportClick() {
    if (!ImportAllowed()) return;
    const TLoginState& login = LoginState();
    const bool injury = ui->cbGs->isChecked();
    const bool maternity = ui->cbSy->isChecked();
    const int rows = DataRows();

    ShownProgressPanel panel;
    MainProgress progress;
    progress.Step(4);
    KeySession key(*signer_);
    if (!key.Open()) return;
    // One upload per reading.
    ui->btnImport->setEnabled(false);

    const QDate today = ServerDate();
    const bool either = injury || maternity;
    const std::string unitNo = Trim(login.UnitNo);
    AdvStringGrid* grid = ui->Adv_AddEmployee;
    SignedBatchUpload upload(key, kUpload, xxlx::kAddition, today, kClass);
    const int lastRow = grid->RowCount() - 1;
    for (int row = 1; row <= lastRow; ++row) {
        auto cell = [&](int column) { return Trim(grid->Cells(column, row)); };
        if (!cell(col::Result).empty()) continue;
        const AdditionRecord record = RowRecord(row, injury, maternity, unitNo);
        const std::unique_ptr<TDataRecord> wire = record.ToWire(AdditionRecord::Road::BatchImport);
        const std::string part =
            SignedText::PersonPart(xxlx::kAddition, wire->GetValue("AAC001"), wire->GetValue("AAC002"), either);
        // A refused signature has been told; nothing more goes out.
        if (!upload.Take(*wire, part, row == lastRow)) return;
        progress.Step(100 / rows);
    }
    if (!upload.Finish()) return;
    if (upload.Taken() == 0) {
        TUtilSystem::ShowInfo("请选择要提交的记录！");
        return;
    }
    progress.Fill();
    TUtilSystem::ShowInfo("批量数据导入成功！");
    DeclarationChanges::Announce({DeclarationKind::Addition, DeclarationEvent::Imported, unitNo});
}

void TForm_BatchImportAddEmData::btnErrorExportClick() {
    if (!HasDataRow(ui->Adv_AddEmployee)) {
        TUtilSystem::ShowInfo("没有当前页的数据！");
        return;
    }
    const std::optional<std::string> chosen =
        CurrentPrompter().SaveFileName("", "", kErrorWorkbookName, "*.xlsx");
    if (!chosen) return;
    std::string failure;
    {
        BusyCursor busy;
        try {
            WorkbookWriter book(*chosen);
            book.SetFontColorIndex(5);
            book.SetHorizontalAlignment("A1:E1", HorizontalAlign::Center);
            for (int c = col::UnitNo; c <= col::Result; ++c)
                book.SetCell(1, c - col::UnitNo + 1, kTitles[c]);
            // Identity and personal numbers stay text, never numbers.
            book.SetColumnTextFormat(1);
            book.SetColumnTextFormat(2);
            book.SetColumnTextFormat(3);
            book.SetColumnWidth(1, 13);
            book.SetColumnWidth(2, 20);
            book.SetColumnWidth(3, 11);
            book.SetColumnWidth(5, 12);
            const AdvStringGrid* grid = ui->Adv_AddEmployee;
            int out = 1;
            for (int row = 1; row < grid->RowCount(); ++row) {
                if (Trim(grid->Cells(col::Result, row)).empty()) continue;
                ++out;
                for (int c = col::UnitNo; c <= col::Result; ++c)
                    book.SetCell(out, c - col::UnitNo + 1, grid->Cells(c, row));
            }
            book.Save();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    if (!failure.empty()) TUtilSystem::ShowInfo("错误信息导出失败！\n" + failure);
}

}  // namespace pwmt

#include "ChangeBatchImport.h"

#include <QLabel>

#include "SignedUpload.h"
#include "TextUtil.h"
#include "UnitUtilBasicData.h"
#include "Workbook.h"
#include "ui_ChangeBatchImport.h"

namespace pwmt {

namespace col = change_batch_col;

std::string MaritalStatusCode(const std::string& text) {
    const TDataTable* codes = TUtilBasicData::SystemStatu_AAC017();
    if (!codes) return {};
    const std::string wanted = Trim(text);
    for (int i = 0; i < codes->Count(); ++i)
        if (codes->GetRecord(i)->GetValue("STATUS_DESC") == wanted)
            return codes->GetRecord(i)->GetValue("STATUS_CODE");
    return {};
}

TChangeBatchImportWindow::TChangeBatchImportWindow(const BatchImportDescription& description,
                                                   const ChangeBatchValues& values, QWidget* parent)
    : TBatchImportWindow(description, nullptr, parent),
      ui(std::make_unique<Ui::TForm_ChangeBatchImport>()),
      values_(values) {
    ui->setupUi(this);
    setWindowTitle(QString::fromUtf8(values.Caption));
    ui->Label2->setText(QString::fromUtf8(values.LinkCaption));
    AdoptForm({ui->EdtOpenFilePath, ui->btnOpen, ui->btnQuery, ui->btnInput, ui->btnOut,
               ui->btnQuit, ui->Adv_AddEmployee, ui->Label2, nullptr, nullptr});
}

TChangeBatchImportWindow::~TChangeBatchImportWindow() = default;

bool TChangeBatchImportWindow::HeaderOk(const WorkbookReader&) const { return true; }

void TChangeBatchImportWindow::ReadRow(const WorkbookReader& book, int sheetRow, int gridRow) {
    SetCell(col::IdNumber, gridRow, UpperAscii(book.Cell(sheetRow, 2)));
    for (int c = 3; c <= 8; ++c) SetCell(col::IdNumber + c - 2, gridRow, book.Cell(sheetRow, c));
    // Looked up afresh for every row: an unknown text leaves the code empty.
    SetCell(col::MaritalId, gridRow, MaritalStatusCode(book.Cell(sheetRow, 4)));
}

void TChangeBatchImportWindow::AddCheckFields(int row, TDataRecord& record) const {
    record.SetValue("AAC010", UpperAscii(Cell(col::Household, row)));
    record.SetValue("AAE007", UpperAscii(Cell(col::Postcode, row)));
    record.SetValue("AAE005", UpperAscii(Cell(col::Phone, row)));
    record.SetValue("AAE006", UpperAscii(Cell(col::Address, row)));
}

bool TChangeBatchImportWindow::TakeVerdict(int row, const TDataRecord& verdict) {
    SetCell(col::Result, row, verdict.GetValue("ERROR"));
    SetCell(col::PersonalNo, row, verdict.GetValue("AAC001"));
    return true;
}

std::string TChangeBatchImportWindow::OwnChecks(int) { return {}; }

std::unique_ptr<TDataRecord> TChangeBatchImportWindow::UploadRecord(int row, bool, bool) {
    auto r = std::make_unique<TDataRecord>();
    auto cell = [&](int c) { return Trim(Cell(c, row)); };
    r->SetValue("BAEA86", values_.DeclarationKind);
    r->SetValue("BAEA88", "2");
    r->SetValue("AAB001", cell(col::UnitNo));
    r->SetValue("AAC002", cell(col::IdNumber));
    r->SetValue("AAC003", cell(col::Name));
    r->SetValue("AAC001", cell(col::PersonalNo));
    r->SetValue("AAC017", cell(col::MaritalId));
    r->SetValue("AAC010", cell(col::Household));
    r->SetValue("AAE007", cell(col::Postcode));
    r->SetValue("AAE005", cell(col::Phone));
    r->SetValue("AAE006", cell(col::Address));
    r->SetValue("BAEAQ6", "0");
    return r;
}

std::string TChangeBatchImportWindow::SignedPart(const TDataRecord& wire, bool) const {
    return SignedText::ChangePart(wire);
}

void TChangeBatchImportWindow::ConnectBoxes() {}
void TChangeBatchImportWindow::PresetBoxes() {}
bool TChangeBatchImportWindow::BoxesAllowImport() const { return true; }

}  // namespace pwmt

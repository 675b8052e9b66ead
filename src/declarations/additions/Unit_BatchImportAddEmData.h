#pragma once
// "新增参保人员批量导入": many staff additions at once from the agency's
// workbook template. "查询" reads the sheet and has the agency check every
// person; rejected rows turn red and come first; "导入" signs and uploads the
// accepted rows; "错误信息导出" writes the rejected rows to a workbook.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "AdditionRecord.h"
#include "FirstShow.h"
#include "SigningControl.h"

namespace Ui {
class TForm_BatchImportAddEmData;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pwmt {

class AdvStringGrid;

// Columns of the import grid (0 is the row marker).
namespace batch_col {
enum : int {
    Index = 1,
    UnitNo,
    IdNumber,
    PersonalNo,
    Name,
    AddDate,
    PensionDate,
    PensionFlag,
    UnemploymentDate,
    UnemploymentFlag,
    InjuryDate,
    InjuryFlag,
    MaternityDate,
    MaternityFlag,
    InjuryBase,
    MaternityBase,
    Result,
    PensionFlagId,
    UnemploymentFlagId,
    InjuryFlagId,
    MaternityFlagId,
    MedicalFlagId,
    Count
};
}  // namespace batch_col

// The template link as notice mark-up: the download address of the template
// word under ExcelURL, the address escaped so that it stays one attribute.
std::string BatchTemplateLinkMarkup(const std::string& excelUrl, const std::string& word,
                                    const std::string& linkText);
// Shows notice mark-up in the notice window, modally.
void ShowNoticeMarkup(const std::string& markup, QWidget* parent);

class TForm_BatchImportAddEmData : public WithFirstShow<QDialog> {
    Q_OBJECT
  public:
    explicit TForm_BatchImportAddEmData(QWidget* parent = nullptr);
    ~TForm_BatchImportAddEmData() override;


    void btnSelectClick();
    // Reads the workbook and has the agency check every row.
    void btnQueryClick();
    // Signs and uploads the accepted rows in requests of at most 40.
    void btnImportClick();
    // The rejected rows into a new workbook.
    void btnErrorExportClick();
    // "批量增员表下载": the notice with the template's address.
    void lblDownloadClick();

  protected:
    void FirstShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ReadWorkbook(const std::string& path);
    void CheckRows();
    int DataRows() const;
    // The import in its steps: the checks (told to the user), the wire
    // record of each accepted row, then the signed upload.
    bool ImportAllowed() const;
    // The wire record of an accepted grid row.
    AdditionRecord RowRecord(int row, bool injury, bool maternity, const std::string& unitNo) const;

    std::unique_ptr<Ui::TForm_BatchImportAddEmData> ui;
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
};

extern QPointer<TForm_BatchImportAddEmData> Form_BatchImportAddEmData;

}  // namespace pwmt

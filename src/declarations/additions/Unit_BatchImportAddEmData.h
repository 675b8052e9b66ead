#pragma once
// "新增参保人员批量导入": many staff additions at once from the agency's
// workbook template. "查询" reads the sheet and has the agency check every
// person; rejected rows turn red and come first; "导入" signs and uploads the
// accepted rows; "错误信息导出" writes the rejected rows to a workbook.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/additions/AdditionRecord.h"
#include "declarations/common/BatchImportEngine.h"

namespace Ui {
class TForm_BatchImportAddEmData;
}

namespace pwmt {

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

class TForm_BatchImportAddEmData : public TBatchImportWindow {
    Q_OBJECT
public:
    explicit TForm_BatchImportAddEmData(QWidget* parent = nullptr);
    ~TForm_BatchImportAddEmData() override;

protected:
    bool HeaderOk(const WorkbookReader& book) const override;
    void ReadRow(const WorkbookReader& book, int sheetRow, int gridRow) override;
    // The person as the agency knows them; false for a record of another person.
    bool TakeVerdict(int row, const TDataRecord& verdict) override;
    std::string OwnChecks(int row) override;
    std::unique_ptr<TDataRecord> UploadRecord(int row, bool injury, bool maternity) override;

private:
    // The addition record of an accepted grid row.
    AdditionRecord RowRecord(int row, bool injury, bool maternity, const std::string& unitNo) const;

    std::unique_ptr<Ui::TForm_BatchImportAddEmData> ui;
};

extern QPointer<TForm_BatchImportAddEmData> Form_BatchImportAddEmData;

}  // namespace pwmt

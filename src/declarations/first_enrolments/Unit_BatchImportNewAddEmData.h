#pragma once
// "首次参保人员批量导入": many first enrolments at once from the agency's
// workbook template. "查询" reads the sheet, has the agency check every ID
// and adds the window's own checks; rejected rows turn red and come first;
// "导入" signs and uploads the accepted rows as new declarations; "错误信息导出"
// writes the rejected rows to a workbook.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/BatchImportEngine.h"
#include "declarations/common/PersonDeclarationRecord.h"

namespace Ui {
class TForm_BatchImportNewAddEmData;
}

namespace pwmt {

// Columns of the import grid (0 is the row marker).
namespace first_batch_col {
enum : int {
    Index = 1,
    UnitNo,
    IdNumber,
    Name,
    Sex,
    Nation,
    EmploymentForm,
    WorkStart,
    Post,
    Education,
    Identity,
    Marriage,
    Household,
    HouseholdPlace,
    Postcode,
    Phone,
    Address,
    UnitStart,
    PaymentWay,
    FarmerWorker,
    PensionWage,
    InjuryBase,
    MaternityBase,
    PensionDate,
    Result,
    PensionFlagId,
    InjuryFlagId,
    MaternityFlagId,
    SexId,
    NationId,
    EmploymentFormId,
    PostId,
    EducationId,
    IdentityId,
    MarriageId,
    HouseholdId,
    PaymentWayId,
    FarmerWorkerId,
    Count
};
}  // namespace first_batch_col

class TForm_BatchImportNewAddEmData : public TBatchImportWindow {
    Q_OBJECT
public:
    explicit TForm_BatchImportNewAddEmData(QWidget* parent = nullptr);
    ~TForm_BatchImportNewAddEmData() override;

protected:
    // Only region "0" asks for the pension-date column of the current template.
    bool HeaderOk(const WorkbookReader& book) const override;
    void ReadRow(const WorkbookReader& book, int sheetRow, int gridRow) override;
    bool TakeVerdict(int row, const TDataRecord& verdict) override;
    std::string OwnChecks(int row) override;
    std::unique_ptr<TDataRecord> UploadRecord(int row, bool injury, bool maternity) override;

private:
    // The declaration of an accepted grid row.
    PersonDeclarationRecord RowRecord(int row, bool injury, bool maternity) const;

    std::unique_ptr<Ui::TForm_BatchImportNewAddEmData> ui;
};

extern QPointer<TForm_BatchImportNewAddEmData> Form_BatchImportNewAddEmData;

// The rules of a row without widgets. The identity number is well formed:
// 15 digits, or 17 digits and a digit or "X", with a possible birth date.
bool WellFormedIdNumber(const std::string& id);

}  // namespace pwmt

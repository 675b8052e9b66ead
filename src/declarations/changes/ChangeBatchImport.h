#pragma once
// The batch imports of changes of personal data, active staff and retirees:
// the agency's "批量修改表" read from row 2, the household place, postcode,
// telephone and address checked by the agency, the accepted rows uploaded
// as signed change declarations. The twins differ only in their values.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/BatchImportEngine.h"

namespace Ui {
class TForm_ChangeBatchImport;
}

namespace pwmt {

// Columns of the import grid (0 is the row marker).
namespace change_batch_col {
enum : int {
    Index = 1,
    UnitNo,
    IdNumber,
    Name,
    Marital,
    Household,
    Postcode,
    Phone,
    Address,
    Result,
    MaritalId,
    PersonalNo,
    Count
};
}  // namespace change_batch_col

// The two imports, rows of one description table.
enum class ChangeBatch { Active, Retiree };

struct ChangeBatchValues {
    const char* Caption;
    const char* LinkCaption;      // Label2
    const char* DeclarationKind;  // BAEA86
};

class TChangeBatchImportWindow : public TBatchImportWindow {
    Q_OBJECT
public:
    ~TChangeBatchImportWindow() override;

protected:
    // A window of its own (not modal, owned by no other window), freed when
    // it closes.
    TChangeBatchImportWindow(ChangeBatch which, QWidget* parent);

    // The change sheet has no title row to check.
    bool HeaderOk(const WorkbookReader& book) const override;
    void ReadRow(const WorkbookReader& book, int sheetRow, int gridRow) override;
    bool TakeVerdict(int row, const TDataRecord& verdict) override;
    std::string OwnChecks(int row) override;
    std::unique_ptr<TDataRecord> UploadRecord(int row, bool injury, bool maternity) override;
    void AddCheckFields(int row, TDataRecord& record) const override;
    std::string SignedPart(const TDataRecord& wire, bool insured) const override;
    // No insurance boxes here.
    void ConnectBoxes() override;
    void PresetBoxes() override;
    bool BoxesAllowImport() const override;

private:
    std::unique_ptr<Ui::TForm_ChangeBatchImport> ui;
    const ChangeBatchValues& values_;
};

// Shows the one window of an import, made when there is none.
template <class Window>
void OpenChangeBatchWindow(QPointer<Window>& one) {
    if (!one) one = new Window();
    one->show();
    one->raise();
    one->activateWindow();
}

// The code of the marital-status text as the AAC017 dictionary describes
// it (the text trimmed); empty when no description matches.
std::string MaritalStatusCode(const std::string& text);

}  // namespace pwmt

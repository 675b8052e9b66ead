#pragma once
// "减少参保人员批量导入": many leavers at once from the agency's workbook
// template. "查询" reads the sheet, has the agency check every person and
// marks reasons it does not know; rejected rows turn red and come first;
// "导入" signs and uploads the accepted rows; "错误信息导出" writes the
// rejected rows to a workbook.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/BatchImportEngine.h"

namespace Ui {
class TForm_BatchImportReduceEmData;
}

namespace pwmt {

// Columns of the import grid (0 is the row marker).
namespace leaver_batch_col {
enum : int {
    Index = 1,
    UnitNo,
    IdNumber,
    PersonalNo,
    Name,
    LeaveDate,
    Reason,
    Result,
    ReasonId,
    Count
};
}  // namespace leaver_batch_col

inline constexpr char kUnknownReasonText[] = "减员原因出错，没有找到该类型！";

class TForm_BatchImportReduceEmData : public TBatchImportWindow {
    Q_OBJECT
public:
    explicit TForm_BatchImportReduceEmData(QWidget* parent = nullptr);
    ~TForm_BatchImportReduceEmData() override;

protected:
    // The leaver sheet has no title row to check.
    bool HeaderOk(const WorkbookReader& book) const override;
    void ReadRow(const WorkbookReader& book, int sheetRow, int gridRow) override;
    bool TakeVerdict(int row, const TDataRecord& verdict) override;
    std::string OwnChecks(int row) override;
    std::unique_ptr<TDataRecord> UploadRecord(int row, bool injury, bool maternity) override;
    void AddCheckFields(int row, TDataRecord& record) const override;
    void ConnectBoxes() override;
    void PresetBoxes() override;
    // The one box is read at upload time; the reading does not depend on it.
    bool BoxesAllowImport() const override;

private:
    // The reason code of a text as the reason list has it; empty when none.
    std::string ReasonCode(const std::string& text) const;
    // Same rule as the entry window's: an untick the unit may not make is
    // undone and the clerk told why.

    std::unique_ptr<Ui::TForm_BatchImportReduceEmData> ui;
};

extern QPointer<TForm_BatchImportReduceEmData> Form_BatchImportReduceEmData;

}  // namespace pwmt

#pragma once
// "减员明细信息": the unit's leaver declarations as the server holds them,
// and the start of everything done with them: entry and re-edit, deletion,
// batch import, submission, plain and sealed export, the printed leaver list
// and the registration forms.
#include <QDate>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "declarations/common/DeclarationList.h"

namespace Ui {
class TForm_ReduceEmployeeDetial;
}

namespace pwmt {

class ReportEngine;
class TDataRecord;

// The printed leaver list: the rows the agency has taken (a "7" unit: all
// but the unsubmitted and refused), padded to whole pages of 8, and the
// report named by the unit number's first character.
std::string LeaverListReportName(const std::string& unitNo);
void PrepareLeaverList(ReportEngine& engine, const AdvStringGrid& grid, const QDate& endDate);

class TForm_ReduceEmployeeDetial : public TDeclarationListWindow {
    Q_OBJECT
public:
    explicit TForm_ReduceEmployeeDetial(QWidget* parent = nullptr);
    ~TForm_ReduceEmployeeDetial() override;

    static const ListDescription& Columns();
    static const SealedExportDescription& ExportDescription();

    // The current row as the entry window takes it: cells as shown, trimmed,
    // under their field codes; the leave date "yyyy-MM-dd" (the server date
    // when the cell holds none) and the serial in BAEBA8.
    std::unique_ptr<TDataRecord> CurrentRow() const;

    // 单位编号 as the main window sets it.
    void SetUnitCode(const std::string& unitNo);
    void FormActivate();
    void BitBtn_QueryClick() override;
    void BitBtn_DetailClick();
    void btnInputClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnOKClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void btnSealClick();
    void btnOutClick();

protected:
    void FirstShow() override;
    void Activated() override;

private:
    void Refresh(const DeclarationChange& change);

    std::unique_ptr<Ui::TForm_ReduceEmployeeDetial> ui;
};

extern QPointer<TForm_ReduceEmployeeDetial> Form_ReduceEmployeeDetial;

// The navigation item "减员": opens the one list window (maximised in the
// main window), creating it on first use, its unit set before it shows.
TForm_ReduceEmployeeDetial* OpenReduceEmployeeDetial();

}  // namespace pwmt

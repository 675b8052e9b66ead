#pragma once
// "新增参保员工信息": the unit's staff-addition declarations as the server
// holds them, and the start of everything done with them: entry and
// re-edit, deletion, batch import, submission, plain and sealed export,
// the printed list and registration forms.
#include <QPointer>

#include <memory>
#include <string>

#include "AdvStringGrid.h"
#include "SealedExport.h"
#include "SigningControl.h"
#include "Unit_DBGridMDIChild.h"

namespace Ui {
class TForm_AddEmployeeDetial;
}
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace pwmt {

class TForm_AddEmployeeDetial : public TForm_DBGridMDIChild {
    Q_OBJECT
public:
    explicit TForm_AddEmployeeDetial(QWidget* parent = nullptr);
    ~TForm_AddEmployeeDetial() override;

    QLineEdit* edtUnit_Code() const;
    QLineEdit* edt_Idd() const;
    QLineEdit* edt_Name() const;
    QComboBox* cbb_CheckStatus() const;
    QCheckBox* CheckBox1() const;
    QDateEdit* dtpBDate() const;
    QDateEdit* dtpEDate() const;
    AdvStringGrid* AdvStringGrid_Main() const;
    QPushButton* btnAdd() const;
    QPushButton* btnBatchAdd() const;
    QPushButton* btnOut() const;
    QPushButton* btnSeal() const;
    QPushButton* btnPrint() const;
    QPushButton* btnRegPrint() const;
    QPushButton* btnModify() const;
    QPushButton* btnDelete() const;
    QPushButton* btnSubmit() const;

    TSBQoRNEnAndSign& SBQoRNEnAndSign1() { return *signer_; }
    // The signing values of the last sealed export (empty before one).
    const ExportSigning& LastExportSigning() const { return signing_; }
    static const SealedExportDescription& ExportDescription();

    // "QUERY_AC6C" into the grid, codes shown as texts, rows coloured by
    // status; false when the reply holds no list.
    bool QueryDeclarationList(const std::string& unitNo, const std::string& idFilter, const std::string& nameFilter,
                              const std::string& status, bool dateFlag);
    // The status code of "审核标志".
    std::string StatusFilter() const;

    void FormShow();
    void FormActivate();
    void BitBtn_QueryClick();
    void CheckBox1Click();
    void AdvStringGrid_MainClickCell(int row, int col);
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSubmitClick();
    // The batch import, modally.
    void btnBatchAddClick();
    // The declaration list up to the end date, and the registration forms.
    void btnPrintClick();
    void btnRegPrintClick();
    void btnSealClick();
    void btnOutClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::string CurrentCell(const std::string& title) const;
    std::vector<std::string> ExportPairs() const;
    void StoreFilters();
    int DataRows() const;

    Ui::TForm_AddEmployeeDetial* ui;
    QWidget* form_;
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    ExportSigning signing_;
    bool shown_ = false;
};

extern QPointer<TForm_AddEmployeeDetial> Form_AddEmployeeDetial;

// The navigation item "增员": opens the one list window (maximised in the
// main window), creating it on first use.
TForm_AddEmployeeDetial* OpenAddEmployeeDetial();

}  // namespace pwmt

#pragma once
// "新增参保员工信息": the unit's staff-addition declarations as the server
// holds them, and the start of everything done with them: entry and
// re-edit, deletion, batch import, submission, plain and sealed export,
// the printed list and registration forms.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/DeclarationList.h"

namespace Ui {
class TForm_AddEmployeeDetial;
}

namespace pwmt {

class TForm_AddEmployeeDetial : public TDeclarationListWindow {
    Q_OBJECT
public:
    explicit TForm_AddEmployeeDetial(QWidget* parent = nullptr);
    ~TForm_AddEmployeeDetial() override;

    static const ListDescription& Columns();
    static const SealedExportDescription& ExportDescription();

    void FormActivate();
    void BitBtn_QueryClick() override;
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
    void FirstShow() override;
    void Activated() override;

private:
    void Refresh(const DeclarationChange& change);

    std::unique_ptr<Ui::TForm_AddEmployeeDetial> ui;
};

extern QPointer<TForm_AddEmployeeDetial> Form_AddEmployeeDetial;

// The navigation item "增员": opens the one list window (maximised in the
// main window), creating it on first use.
TForm_AddEmployeeDetial* OpenAddEmployeeDetial();

}  // namespace pwmt

#pragma once
// "首次参保信息": the unit's first-enrolment declarations as the server
// holds them, and the start of everything done with them: entry and
// re-edit, deletion, batch import, submission, plain and sealed export,
// the printed list and registration forms.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "declarations/common/DeclarationList.h"

namespace Ui {
class TForm_AddEmployeePsnlDetial;
}

namespace pwmt {

class TDataRecord;

class TForm_AddEmployeePsnlDetial : public TDeclarationListWindow {
    Q_OBJECT
public:
    explicit TForm_AddEmployeePsnlDetial(QWidget* parent = nullptr);
    ~TForm_AddEmployeePsnlDetial() override;

    static const ListDescription& Columns();
    static const SealedExportDescription& ExportDescription();

    void FormActivate();
    void BitBtn_QueryClick() override;
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSubmitClick();
    void btnBatchAddClick();
    void btnPrintClick();
    void btnRegPrintClick();
    void btnSealClick();
    void btnOutClick();

protected:
    void FirstShow() override;
    void Activated() override;

private:
    void OpeningFilters();
    void Refresh(const DeclarationChange& change);

    std::unique_ptr<Ui::TForm_AddEmployeePsnlDetial> ui;
};

extern QPointer<TForm_AddEmployeePsnlDetial> Form_AddEmployeePsnlDetial;

// The navigation item "首次参保增员": opens the one list window (maximised in
// the main window), creating it on first use.
TForm_AddEmployeePsnlDetial* OpenAddEmployeePsnlDetial();

}  // namespace pwmt

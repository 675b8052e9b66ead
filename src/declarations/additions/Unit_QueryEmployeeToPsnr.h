#pragma once
// "员工个人编号查询": the persons the agency knows under one identity
// number, for the entry window to pick one. Created once and kept.
#include <QDialog>
#include <QPointer>
#include <memory>

#include "foundation/ui/AdvStringGrid.h"

namespace Ui {
class TForm_QueryEmployeeToPsnr;
}
class QLineEdit;
class QPushButton;

namespace pwmt {

class TForm_QueryEmployeeToPsnr : public QDialog {
    Q_OBJECT
public:
    explicit TForm_QueryEmployeeToPsnr(QWidget* parent = nullptr);
    ~TForm_QueryEmployeeToPsnr() override;

    QLineEdit* Edt_Idd() const;
    AdvStringGrid* Adv_Employee() const;

    // "QUERY_ADD_EMPLOYEE_INFO_NEW" for the login unit and the typed number.
    void Button1Click();
    // Confirms when the grid has a data row.
    void Button2Click();
    void Button3Click();
    // The cell of the current row under a column title.
    std::string CurrentCell(const std::string& title) const;

private:
    void GridDoubleClick(int row);
    std::unique_ptr<Ui::TForm_QueryEmployeeToPsnr> ui;
};

extern QPointer<TForm_QueryEmployeeToPsnr> Form_QueryEmployeeToPsnr;

}  // namespace pwmt

#pragma once
// "提交增员信息": the unit's unsubmitted additions with a tick box each; the
// ticked ones are submitted by serial number, at most 40 per request.
#include <QPointer>

#include <string>

#include "AdvStringGrid.h"
#include "Unit_DBGridMDIChild.h"

namespace Ui {
class TForm_SendAddEmployeeInfo;
}
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace pwmt {

class TForm_SendAddEmployeeInfo : public TForm_DBGridMDIChild {
    Q_OBJECT
public:
    explicit TForm_SendAddEmployeeInfo(QWidget* parent = nullptr);
    ~TForm_SendAddEmployeeInfo() override;

    QLineEdit* EdtUnitCode() const;
    QLineEdit* EdtEmIdd() const;
    QLineEdit* EdtEmName() const;
    AdvStringGrid* AdvStringGrid_Main() const;
    QCheckBox* ChSelectAll() const;
    QPushButton* btnSubmit() const;

    // "QUERY_AC6C_LS" into the grid, every row ticked; false without a list.
    bool QuerySubmittable(const std::string& unitNo, const std::string& idFilter, const std::string& nameFilter);
    // The column of 选择.
    static int SelectCol();

    void FormShow();
    void BitBtn_QueryClick();
    void ChSelectAllClick();
    void AdvStringGrid_MainClickCell(int row, int col);
    void btnSubmitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void HideColumns();
    Ui::TForm_SendAddEmployeeInfo* ui;
    QWidget* form_;
    bool shown_ = false;
    int checkClickRow_ = -1;  // a box the grid itself just toggled
};

extern QPointer<TForm_SendAddEmployeeInfo> Form_SendAddEmployeeInfo;

// Opens the one submit window, creating it on first use.
TForm_SendAddEmployeeInfo* OpenSendAddEmployeeInfo();

}  // namespace pwmt

#pragma once
// The person picker "在职人员信息": looks up a person of the unit by identity
// number; the caller reads the chosen row by column title after an accepted
// (OK) modal run.
#include <QDialog>
#include <QPointer>
#include <memory>

#include "foundation/ui/AdvStringGrid.h"

namespace Ui {
class TForm_QueryEmployeeInfo;
}
class QLineEdit;
class QPushButton;

namespace pwmt {

class TForm_QueryEmployeeInfo : public QDialog {
    Q_OBJECT
public:
    explicit TForm_QueryEmployeeInfo(QWidget* parent = nullptr);
    ~TForm_QueryEmployeeInfo() override;

    QLineEdit* EdtIdd() const;
    AdvStringGrid* Adv_Employee() const;
    QPushButton* Button1() const;
    QPushButton* Button2() const;
    QPushButton* Button3() const;

    // Search: "QUERY_AC1A_BY_AAB001_AND_AAC002" for the unit and the identity
    // number; a failed request is logged and raised again.
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    std::unique_ptr<Ui::TForm_QueryEmployeeInfo> ui;
};

extern QPointer<TForm_QueryEmployeeInfo> Form_QueryEmployeeInfo;

}  // namespace pwmt

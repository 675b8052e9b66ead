#pragma once
// "个人缴费明细": one person's contribution records of the statistics year,
// opened from the wage statistics; freed when closed.
#include <QDialog>
#include <QPointer>
#include <string>

#include "ContributionList.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace pwmt {

class AdvStringGrid;

class TForm_JFFJDetail : public QDialog {
    Q_OBJECT
public:
    explicit TForm_JFFJDetail(QWidget* parent = nullptr);

    // The person and the year's first and last month.
    void SetUp(const std::string& idd, const std::string& name, int year);
    // "QUERY_YLJF_INFO_FJ" for the person, page "1"; no list leaves the grid
    // empty. A failed request is logged and raised.
    bool queryYLJFFJInfo();
    AdvStringGrid* Grid() const { return AdvStringGrid_Main; }

private:
    QLineEdit* EdtIdd;
    QLineEdit* EdtName;
    QCheckBox* CheckBox1;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    AdvStringGrid* AdvStringGrid_Main;
    ContributionTotals totals_;
    QPushButton* BitBtn_Quit;
};

extern QPointer<TForm_JFFJDetail> Form_JFFJDetail;

}  // namespace pwmt

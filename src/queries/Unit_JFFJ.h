#pragma once
// The wage statistics "参保单位缴费工资统计": for one statistics year the
// contribution wages of each insured person as the server totals them, page
// by page, with the unit's totals; printed through the report engine,
// exported as the server's workbook, and one person's records in the detail.
// The posting breakdown derives from it with its own page counter.
#include <QPointer>
#include <memory>
#include <string>

#include "shell/QueryListWindow.h"

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TForm_JFFJ;
}

namespace pwmt {

class ReportEngine;

// The totals the print shows beside the page's rows.
struct WageStatisticsPrint {
    int Page = 1;           // the page counter
    std::string PageCount;  // the kept page count, as received
    std::string Year;       // "yyyy"
    std::string Persons, Salary, SalaryZ, SalaryQ;
};
// ClientDataSet3 from the grid's rows (no = (page - 1) * 25 + r), the report
// (the last page's when the page counter's text equals the page count) and
// its parameters.
void PrepareWageStatistics(ReportEngine& engine, const AdvStringGrid& grid,
                           const WageStatisticsPrint& print);

class TForm_JFFJ : public TQueryListWindow {
    Q_OBJECT
public:
    explicit TForm_JFFJ(QWidget* parent = nullptr);
    ~TForm_JFFJ() override;

    // One page of the statistics year; true when a list came back.
    bool queryJFFJInfo(const std::string& page);
    // The statistics year, "yyyy" of DateTimePicker1.
    std::string Year() const;

    void BitBtn_QueryClick();
    void BitBtn_DetailClick();  // 打印
    void btnOutClick();         // 导出
    void btnDetailClick();      // 明细

protected:
    TForm_JFFJ(QWidget* parent, const char* windowClass, const QString& caption);
    void FirstShow() override;
    // After every page query that did not fail.
    virtual void QueryDone() {}
    // The print of the page on screen.
    void PrintPage();
    // The detail of a row; quiet (a double click) swallows a failure, whose
    // log line is written.
    void OpenDetail(int row, bool quiet);
    // Shows `field` beside the caption 统计年份： in place of the year picker,
    // which stays, hidden, the year the queries use.
    void UseYearField(QWidget* field);

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QGroupBox* GroupBox1;
    QLineEdit *edtUnitName, *edtUnitNo, *edtNum, *edtSalary, *edtSalary_Z, *edtSalary_Q;
    QPushButton* btnOut;
    QPushButton* btnDetail;

private:
    void ShowRows(TDataTable* list, const TDataTableList& reply);
    void ClearTotals();
    std::unique_ptr<Ui::TForm_JFFJ> ui;
    const char* windowClass_;
};

extern QPointer<TForm_JFFJ> Form_JFFJ;
void OpenJFFJ();

}  // namespace pwmt

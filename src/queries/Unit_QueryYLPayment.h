#pragma once
// The pension contribution query "养老缴费查询": the contribution records of
// the unit's staff, one server page at a time, filtered by identity number,
// name and a range of declaration months, with the query's totals. A row
// opens the month-by-month detail or the person's yearly page.
#include <QPointer>
#include <memory>
#include <string>

#include "queries/ContributionList.h"
#include "shell/QueryListWindow.h"

namespace Ui {
class TForm_QueryYLPayment;
}

namespace pwmt {

class TForm_QueryYLPayment : public TQueryListWindow {
    Q_OBJECT
public:
    explicit TForm_QueryYLPayment(QWidget* parent = nullptr);
    ~TForm_QueryYLPayment() override;

    // One page query with the stored ID and name and the pickers as they
    // are; true when a list came back.
    bool queryYLJFPage(const std::string& page);
    // The pickers as "yyyyMM" while 申报日期从 is ticked, else empty.
    std::string FirstMonth() const;
    std::string LastMonth() const;

    void BitBtn_QueryClick();
    void BitBtn_DetailClick();
    void btn_lnjfClick();
    void btnClearClick();
    // 导出: the stored ID and name with the months as the pickers show them.
    void BitBtn2Click();

protected:
    void FirstShow() override;

private:
    void ShowRows(TDataTable* list, const TDataTableList& reply);
    void CopyRowToFilters(int row);

    std::unique_ptr<Ui::TForm_QueryYLPayment> ui;
    ContributionTotals totals_;
    // The ID and name of the last 查询; paging and the export use them.
    std::string queryIdd_, queryName_;
    std::string page_ = "1";
};

extern QPointer<TForm_QueryYLPayment> Form_QueryYLPayment;
void OpenQueryYLPayment();

}  // namespace pwmt

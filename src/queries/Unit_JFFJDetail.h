#pragma once
// "个人缴费明细": one person's contribution records of the statistics year,
// opened from the wage statistics; freed when closed.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "queries/ContributionList.h"

namespace Ui {
class TForm_JFFJDetail;
}

namespace pwmt {

class AdvStringGrid;

class TForm_JFFJDetail : public QDialog {
    Q_OBJECT
public:
    explicit TForm_JFFJDetail(QWidget* parent = nullptr);
    ~TForm_JFFJDetail() override;

    // The person and the year's first and last month.
    void SetUp(const std::string& idd, const std::string& name, int year);
    // "QUERY_YLJF_INFO_FJ" for the person, page "1"; no list leaves the grid
    // empty. A failed request is logged and raised.
    bool queryYLJFFJInfo();
    AdvStringGrid* Grid() const;

private:
    std::unique_ptr<Ui::TForm_JFFJDetail> ui;
    ContributionTotals totals_;
};

extern QPointer<TForm_JFFJDetail> Form_JFFJDetail;

}  // namespace pwmt

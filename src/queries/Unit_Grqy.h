#pragma once
// 个人权益查询: one person's rights statement for a calendar year in two
// grids (the year's account records above, the monthly declarations below)
// and its sealed document.
#include <QPointer>

#include "queries/Unit_QueryGrjfDetail.h"

namespace pwmt {

class TForm_QueryGrqy : public TForm_QueryGrjfDetail {
    Q_OBJECT
public:
    explicit TForm_QueryGrqy(QWidget* parent = nullptr);

    AdvStringGrid* AdvStringGrid1() const { return upper_; }

    void FormShow() override;
    void BitBtn_QueryClick() override;
    void btnSealExpClick() override;

    // Both lists of the year; true when either came back.
    bool queryGRQYInfo(const std::string& unitNo, const std::string& ids,
                       const std::string& personalNo, const std::string& begin,
                       const std::string& end);

protected:
    bool QueryCurrent() override;
    std::string BeginMonth() const override;
    std::string EndMonth() const override;

private:
    AdvStringGrid* upper_;
    QDateEdit* DateTimePicker3;
};

extern QPointer<TForm_QueryGrqy> Form_QueryGrqy;
void OpenQueryGrqy();

}  // namespace pwmt

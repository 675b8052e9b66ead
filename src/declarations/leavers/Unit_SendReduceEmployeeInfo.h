#pragma once
// "提交单位减员信息": the unit's unsubmitted leavers with a tick box each;
// the ticked ones are submitted by serial number, at most 40 per request.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/DeclarationList.h"

namespace Ui {
class TForm_SendReduceEmployeeInfo;
}

namespace pwmt {

class TForm_SendReduceEmployeeInfo : public TDeclarationSubmitWindow {
    Q_OBJECT
public:
    explicit TForm_SendReduceEmployeeInfo(QWidget* parent = nullptr);
    ~TForm_SendReduceEmployeeInfo() override;

    static const ListDescription& Columns();

    // "QUERY_AC6D_LS" into the grid, every row ticked; false without a list.
    bool QuerySubmittable(const std::string& unitNo, const std::string& idFilter,
                          const std::string& nameFilter) override;

    void BitBtn_DetailClick();

private:
    std::unique_ptr<Ui::TForm_SendReduceEmployeeInfo> ui;
};

extern QPointer<TForm_SendReduceEmployeeInfo> Form_SendReduceEmployeeInfo;

// Opens the one submit window, creating it on first use.
TForm_SendReduceEmployeeInfo* OpenSendReduceEmployeeInfo();

}  // namespace pwmt

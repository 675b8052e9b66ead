#pragma once
// "提交新增个人信息": the unit's unsubmitted first enrolments with a tick box
// each; the ticked ones are submitted by serial number, at most 40 per
// request.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/DeclarationList.h"

namespace Ui {
class TForm_SendAddEmployeePsnlInfo;
}

namespace pwmt {

class TForm_SendAddEmployeePsnlInfo : public TDeclarationSubmitWindow {
    Q_OBJECT
public:
    explicit TForm_SendAddEmployeePsnlInfo(QWidget* parent = nullptr);
    ~TForm_SendAddEmployeePsnlInfo() override;

    static const ListDescription& Columns();

    // "QUERY_AC6A_LS" into the grid, every row ticked; false without a list.
    bool QuerySubmittable(const std::string& unitNo, const std::string& idFilter,
                          const std::string& nameFilter) override;

    void btnSubmitClick();

private:
    std::unique_ptr<Ui::TForm_SendAddEmployeePsnlInfo> ui;
};

extern QPointer<TForm_SendAddEmployeePsnlInfo> Form_SendAddEmployeePsnlInfo;

// Opens the one submit window, creating it on first use.
TForm_SendAddEmployeePsnlInfo* OpenSendAddEmployeePsnlInfo();

}  // namespace pwmt

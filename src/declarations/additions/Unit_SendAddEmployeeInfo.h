#pragma once
// "提交增员信息": the unit's unsubmitted additions with a tick box each; the
// ticked ones are submitted by serial number, at most 40 per request.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/DeclarationList.h"

namespace Ui {
class TForm_SendAddEmployeeInfo;
}

namespace pwmt {

class TForm_SendAddEmployeeInfo : public TDeclarationSubmitWindow {
    Q_OBJECT
public:
    explicit TForm_SendAddEmployeeInfo(QWidget* parent = nullptr);
    ~TForm_SendAddEmployeeInfo() override;

    static const ListDescription& Columns();

    // "QUERY_AC6C_LS" into the grid, every row ticked; false without a list.
    bool QuerySubmittable(const std::string& unitNo, const std::string& idFilter,
                          const std::string& nameFilter) override;

    void btnSubmitClick();

private:
    std::unique_ptr<Ui::TForm_SendAddEmployeeInfo> ui;
};

extern QPointer<TForm_SendAddEmployeeInfo> Form_SendAddEmployeeInfo;

// Opens the one submit window, creating it on first use.
TForm_SendAddEmployeeInfo* OpenSendAddEmployeeInfo();

}  // namespace pwmt

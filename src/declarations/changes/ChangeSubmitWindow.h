#pragma once
// The change submit windows: "提交在职人员修改信息"
// (TForm_SendUpdateEmployeeInfo) and "提交退休人员修改信息"
// (TForm_SendUpdateEmployeeTxInfo). The unit's unsubmitted changes of one
// kind with a tick box each; 提交 sends the ticked ones by serial number, at
// most 40 per request, without a question. Both windows are one class
// driven by a description of their kind.
#include <memory>
#include <string>

#include "declarations/common/DeclarationList.h"

namespace Ui {
class TForm_ChangeSubmit;
}

namespace pwmt {

struct ChangeSubmitKind {
    const char* ClassName;
    const char* Caption;
    const char* DeclarationKindCode;  // BAEA86 of the query
    DeclarationKind Announces;        // the open list of this kind asks again
};

class TChangeSubmitWindow : public TDeclarationSubmitWindow {
    Q_OBJECT
public:
    ~TChangeSubmitWindow() override;

    // The 74 columns; 选择 is column 2, everything from column 14 hidden.
    static const ListDescription& Columns();
    const ChangeSubmitKind& Kind() const { return kind_; }

    // "QUERY_AC6A_LS" into the grid, every row ticked; false without a list.
    bool QuerySubmittable(const std::string& unitNo, const std::string& idFilter,
                          const std::string& nameFilter) override;
    void BitBtn_DetailClick();

protected:
    TChangeSubmitWindow(const ChangeSubmitKind& kind, QWidget* parent);

private:
    const ChangeSubmitKind& kind_;
    std::unique_ptr<Ui::TForm_ChangeSubmit> ui;
};

}  // namespace pwmt

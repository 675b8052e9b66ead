/*
 * Describes the active-staff submit window: its class name and caption, the BAEA86 code "2" sent
 * with the query, and the active change kind it announces after a submission.
 */
#include "declarations/changes/Unit_SendUpdateEmployeeInfo.h"

namespace pwmt {

QPointer<TForm_SendUpdateEmployeeInfo> Form_SendUpdateEmployeeInfo;

const ChangeSubmitKind& TForm_SendUpdateEmployeeInfo::Description() {
    static const ChangeSubmitKind k{"TForm_SendUpdateEmployeeInfo", "提交在职人员修改信息", "2",
                                    DeclarationKind::ChangeActive};
    return k;
}

TForm_SendUpdateEmployeeInfo::TForm_SendUpdateEmployeeInfo(QWidget* parent)
    : TChangeSubmitWindow(Description(), parent) {}

TForm_SendUpdateEmployeeInfo* OpenSendUpdateEmployeeInfo() {
    return OpenMdiChild(Form_SendUpdateEmployeeInfo);
}

}  // namespace pwmt

/*
 * Describes the retiree submit window: its class name and caption, the BAEA86 code "3" sent with
 * the query, and the retiree change kind it announces after a submission.
 */
#include "declarations/changes/Unit_SendUpdateEmployeeTxInfo.h"

namespace pwmt {

QPointer<TForm_SendUpdateEmployeeTxInfo> Form_SendUpdateEmployeeTxInfo;

const ChangeSubmitKind& TForm_SendUpdateEmployeeTxInfo::Description() {
    static const ChangeSubmitKind k{"TForm_SendUpdateEmployeeTxInfo", "提交退休人员修改信息", "3",
                                    DeclarationKind::ChangeRetiree};
    return k;
}

TForm_SendUpdateEmployeeTxInfo::TForm_SendUpdateEmployeeTxInfo(QWidget* parent)
    : TChangeSubmitWindow(Description(), parent) {}

TForm_SendUpdateEmployeeTxInfo* OpenSendUpdateEmployeeTxInfo() {
    return OpenMdiChild(Form_SendUpdateEmployeeTxInfo);
}

}  // namespace pwmt

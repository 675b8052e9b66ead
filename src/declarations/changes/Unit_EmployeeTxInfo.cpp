/*
 * Describes the retiree change list: 终止参保 as the join status on activation and queries limited to
 * retirees. 修改 stays enabled on an empty page. It also holds its own button names and the retiree
 * change kind; its submit action opens the retiree submit window.
 */
#include "declarations/changes/Unit_EmployeeTxInfo.h"

#include "declarations/changes/Unit_SendUpdateEmployeeTxInfo.h"

namespace pwmt {

QPointer<TForm_EmployeeTxInfo> Form_EmployeeTxInfo;

const ChangeListKind& TForm_EmployeeTxInfo::Description() {
    static const ChangeListKind k{
        "TForm_EmployeeTxInfo",
        "退休人员信息",
        "退休人员修改信息查询",
        "查询退休员工信息",
        "终止参保",
        true,
        false,
        {"BitBtn4", "BitBtn2", "BitBtn3", "BitBtn_del", "BitBtn6", "BitBtn7", "BitBtn1"},
        PersonDeclarationKind::ChangeRetiree,
        DeclarationKind::ChangeRetiree,
        [] { OpenSendUpdateEmployeeTxInfo(); }};
    return k;
}

TForm_EmployeeTxInfo::TForm_EmployeeTxInfo(QWidget* parent)
    : TChangeListWindow(Description(), parent) {}

TForm_EmployeeTxInfo* OpenEmployeeTxInfo() { return OpenMdiChild(Form_EmployeeTxInfo); }

}  // namespace pwmt

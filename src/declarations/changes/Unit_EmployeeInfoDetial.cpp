/*
 * Describes the active-staff change list: its captions, 参保缴费 as the join status on activation, all
 * staff rather than retirees only, and an empty page that disables 修改. It also holds its button
 * names and the active change kind it opens and listens for.
 */
#include "declarations/changes/Unit_EmployeeInfoDetial.h"

#include "declarations/changes/Unit_SendUpdateEmployeeInfo.h"

namespace pwmt {

QPointer<TForm_EmployeeInfoDetial> Form_EmployeeInfoDetial;

const ChangeListKind& TForm_EmployeeInfoDetial::Description() {
    // The members follow the order of ChangeListKind; the last one opens the active-staff submit
    // window.
    static const ChangeListKind k{
        "TForm_EmployeeInfoDetial",
        "在职人员信息",
        "在职人员修改信息查询",
        "查询在职员工信息",
        "参保缴费",
        false,
        true,
        {"BitBtn4", "BitBtn_Detail", "BitBtn1", "BitBtn_del", "BitBtn3", "BitBtn5", "BitBtn_Quit"},
        PersonDeclarationKind::ChangeActive,
        DeclarationKind::ChangeActive,
        [] { OpenSendUpdateEmployeeInfo(); }};
    return k;
}

TForm_EmployeeInfoDetial::TForm_EmployeeInfoDetial(QWidget* parent)
    : TChangeListWindow(Description(), parent) {}

TForm_EmployeeInfoDetial* OpenEmployeeInfoDetial() { return OpenMdiChild(Form_EmployeeInfoDetial); }

}  // namespace pwmt

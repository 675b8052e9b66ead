#pragma once
// The change list windows: "在职人员信息" (TForm_EmployeeInfoDetial) and
// "退休人员信息" (TForm_EmployeeTxInfo). In declaration mode they page
// through the unit's change declarations (修改 re-edits an unsubmitted one,
// 明细 shows one, 删除 deletes one); in staff mode through the unit's
// persons (修改 starts a new change for one). Both modes share one page
// counter per window class and one pair of totals. Both windows are one
// class driven by a description of their kind.
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/DeclarationChanges.h"
#include "declarations/common/DeclarationList.h"
#include "declarations/common/PersonDeclarationRecord.h"
#include "shell/UnitPagedList.h"
#include "shell/Unit_BasicMDIChild.h"

namespace Ui {
class TForm_ChangeList;
}
class QPushButton;

namespace pwmt {

// The object names of a window's buttons (the base frame's BitBtn_Detail
// and BitBtn_Quit are taken where a name says so, hidden otherwise).
struct ChangeListButtons {
    const char* Query;
    const char* Modify;
    const char* Detail;
    const char* Delete;
    const char* Submit;
    const char* Batch;
    const char* Quit;
};

// What differs between the twins.
struct ChangeListKind {
    const char* ClassName;
    const char* Caption;
    const char* FilterCaption;      // the filter group
    const char* StaffModeText;      // the staff-mode radio button
    const char* OpeningJoinStatus;  // 养老参保标志 on activation
    // Both page queries send AAC008 "002" (retirees only).
    bool RetireesOnly;
    // An empty page disables 修改 (查询 enables it again).
    bool EmptyPageDisablesModify;
    ChangeListButtons Buttons;
    PersonDeclarationKind EntryKind;  // the change entry it opens
    DeclarationKind ListensFor;       // submissions that make it ask again
    void (*OpenSubmit)();
};

class TChangeListWindow : public TForm_BasicMDIChild {
    Q_OBJECT
public:
    ~TChangeListWindow() override;

    // The 76 columns: titles, conversions and colours of the declaration
    // list; the staff list shows the same titles with fewer translations.
    static const ListDescription& Columns();
    static const ListDescription& StaffColumns();

    const ChangeListKind& Kind() const { return kind_; }
    // "1" declaration mode, "2" staff mode.
    const std::string& ListMode() const { return listMode_; }
    TPagedList* Paged() const { return paged_; }
    int PageNo() const { return paged_->PageNo(); }

    void FormActivate();
    void BitBtn_QueryClick();
    void ModifyClick();
    void DetailClick();
    void DeleteClick();
    void SubmitClick();
    void DeclarationModeClick();
    void StaffModeClick();

    // The two page queries with the filters as they stand; true when the
    // reply held rows.
    bool QueryModified(const std::string& page);
    bool QueryEmployees(const std::string& page);

protected:
    TChangeListWindow(const ChangeListKind& kind, QWidget* parent);
    void Activated() override;

private:
    QPushButton* PlaceButton(const char* name, const char* caption);
    void ShowStatusColumns(bool shown);
    void HideDetailColumns();
    std::string JoinStatusCode() const;
    std::string CheckStatusCode() const;
    std::vector<std::string> ModifiedFields(const std::string& page) const;
    std::vector<std::string> EmployeeFields(const std::string& page) const;
    void ShowRows(const ListDescription& d, const TDataTableList& reply);
    // The detail of the current row into the kind's change entry, shown modally.
    void LoadChangeForm(bool detail);
    std::string RowCell(const char* title) const;

    const ChangeListKind& kind_;
    std::unique_ptr<Ui::TForm_ChangeList> ui;
    TPagedList* paged_ = nullptr;
    int declarationMode_ = 0;
    int staffMode_ = 0;
    std::string listMode_ = "1";
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace pwmt

#pragma once
// The change entry windows: "在职参保人员信息更改" (TForm_UpdateZzygXx) and
// "退休人员信息更改" (TForm_UpdateTxygXx). A clerk changes a person's marital
// status, household place, postcode, telephone, address, nation, employment
// form (and an ID of 15 characters to its 18-character form); 确定 checks,
// signs one change record with the key and uploads it as a new change
// declaration ("新增") or as the re-edit of an unsubmitted one ("修改").
// Both windows are one class driven by a description of their kind; the
// change lists open them through ChangeEntryOpen.h.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/changes/ChangeEntryOpen.h"
#include "declarations/common/PersonDeclarationRecord.h"
#include "foundation/UnitDataModel.h"
#include "foundation/ui/FirstShow.h"
#include "platform/signing/SigningControl.h"

namespace Ui {
class TForm_UpdateZzygXx;
}

namespace pwmt {

// What differs between the twins.
struct ChangeEntryDescription {
    PersonDeclarationKind Kind;
    const char* ClassName;
    const char* Caption;
    const char* InfoType;          // XXLX of the signature
    const char* CheckAction;       // "新增": the duplicate check first
    const char* SaveNewAction;     // "新增"
    const char* SaveModifyAction;  // "修改"
    // A unit number beginning with "6" keeps the ID edit closed.
    bool IdClosedForSixUnits;
    // 修改 locks a filled 用工形式 (it can only be set while empty).
    bool LockFilledEmploymentForm;
};

class TChangeEntryWindow : public WithFirstShow<QDialog> {
    Q_OBJECT
public:
    ~TChangeEntryWindow() override;

    const ChangeEntryDescription& Description() const { return d_; }
    ChangeEntryState& State() const { return ChangeState(d_.Kind); }

    // Each field of the record into the control named after its code.
    void FillByName(const TDataRecord& loaded);
    void SetCarried(const ChangeCarriedValues& carried) { carried_ = carried; }
    // The list's opening rules (see ChangeEntryOpen.h).
    void OpenIdNumber();
    void ShowAsDetail();
    void LockFilledEmploymentForm();

    // The input checks in their order; true when all pass.
    bool CheckInput();
    // 确定: checks, signs and saves.
    void btn_UpdateClick();

protected:
    TChangeEntryWindow(const ChangeEntryDescription& description, QWidget* parent);
    void FirstShow() override;

private:
    bool IdChangeAllowed();
    PersonDeclarationRecord BuildRecord() const;
    bool SignAndSend(const PersonDeclarationRecord& record);

    const ChangeEntryDescription& d_;
    std::unique_ptr<Ui::TForm_UpdateZzygXx> ui;
    std::unique_ptr<TSBQoRNEnAndSign> SBQoRNEnAndSign1;
    ChangeCarriedValues carried_;
};

class TForm_UpdateZzygXx : public TChangeEntryWindow {
    Q_OBJECT
public:
    explicit TForm_UpdateZzygXx(QWidget* parent = nullptr);
};

class TForm_UpdateTxygXx : public TChangeEntryWindow {
    Q_OBJECT
public:
    explicit TForm_UpdateTxygXx(QWidget* parent = nullptr);
};

extern QPointer<TForm_UpdateZzygXx> Form_UpdateZzygXx;
extern QPointer<TForm_UpdateTxygXx> Form_UpdateTxygXx;

}  // namespace pwmt

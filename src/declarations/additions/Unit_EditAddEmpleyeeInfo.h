#pragma once
// "编辑新增人员信息": one staff addition, new (新增) or the re-edit of an
// unsubmitted one (修改). The person comes from the agency by identity
// number; the clerk decides work injury and maternity with their bases;
// the save is signed with the key.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/additions/AdditionRecord.h"
#include "foundation/ui/FirstShow.h"
#include "platform/signing/SigningControl.h"

namespace Ui {
class TForm_EditAddEmpleyeeInfo;
}

namespace pwmt {

class TDataTableList;

namespace entry_mode {
inline constexpr char kNew[] = "新增";
inline constexpr char kModify[] = "修改";
}  // namespace entry_mode

// A declaration to re-edit as its list row shows it: the record (dates as
// shown, bases in their columns) and the flags as their shown texts.
struct ModifiedAddition {
    AdditionRecord Record;
    std::string UnemploymentFlagText, InjuryFlagText, MaternityFlagText, MedicalFlagText;
};

class TForm_EditAddEmpleyeeInfo : public WithFirstShow<QDialog> {
    Q_OBJECT
public:
    explicit TForm_EditAddEmpleyeeInfo(QWidget* parent = nullptr);
    ~TForm_EditAddEmpleyeeInfo() override;

    // Fill the window for a new declaration (unit, dates and agency code of
    // the seed) or for the re-edit of a list row; Open* then show it modally.
    void SetUpNew(const AdditionRecord& seed);
    void SetUpModify(const ModifiedAddition& row);
    int OpenNew(const AdditionRecord& seed);
    int OpenModify(const ModifiedAddition& row);

    const std::string& Mode() const { return mode_; }

    // Leaving the identity number looks the person up.
    void edtIDDExit();
    void SbBtnAddClick();
    // 确定: checks, signs and saves.
    void btnOKClick();

protected:
    void FirstShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFlagsFromBoxes();
    void ClearPerson();
    void FillFromSearch();
    void IdEdited();
    // The save in its three steps.
    bool ValidateInput();
    AdditionRecord BuildRecord() const;
    bool SignAndSend(AdditionRecord record);

    std::unique_ptr<Ui::TForm_EditAddEmpleyeeInfo> ui;
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    std::string mode_ = entry_mode::kNew;
    ModifiedAddition modify_;
    std::string serial_;  // BAEBA7: empty for a new declaration
    bool personFromLookup_ = false;
};

extern QPointer<TForm_EditAddEmpleyeeInfo> Form_EditAddEmpleyeeInfo;

}  // namespace pwmt

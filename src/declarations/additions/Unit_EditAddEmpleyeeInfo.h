#pragma once
// "编辑新增人员信息": one staff addition, new (新增) or the re-edit of an
// unsubmitted one (修改). The person comes from the agency by identity
// number; the clerk decides work injury and maternity with their bases;
// the save is signed with the key.
#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>

#include "SigningControl.h"

namespace Ui {
class TForm_EditAddEmpleyeeInfo;
}
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace pwmt {

class TDataTableList;

namespace entry_mode {
inline constexpr char kNew[] = "新增";
inline constexpr char kModify[] = "修改";
}  // namespace entry_mode

class TForm_EditAddEmpleyeeInfo : public QDialog {
    Q_OBJECT
public:
    explicit TForm_EditAddEmpleyeeInfo(QWidget* parent = nullptr);
    ~TForm_EditAddEmpleyeeInfo() override;

    // Set by the list window before showing.
    std::string Mode = entry_mode::kNew;
    std::string BAEBA7;  // serial number; empty for a new declaration
    // The list row's bases and flags, read when showing in the mode 修改.
    struct ModifyRow {
        std::string InjuryBase, MaternityBase, InjuryFlag, MaternityFlag;
    } Row;

    QLineEdit* edtUnitNo() const;
    QLineEdit* edtIDD() const;
    QToolButton* SbBtnAdd() const;
    QLineEdit* edtPsnlNo() const;
    QLineEdit* edtName() const;
    QDateEdit* DbDateYl() const;
    QComboBox* DbCbxYlBs() const;
    QDateEdit* DbDateSy() const;
    QComboBox* DbCbxSyBs() const;
    QDateEdit* DbDateGs() const;
    QComboBox* DbCbxGsBs() const;
    QDateEdit* DbDateBear() const;
    QComboBox* DbCbxBearBs() const;
    QDateEdit* DbDateMedic() const;
    QComboBox* DbcbxMedicBs() const;
    QDateEdit* DbDateAdd() const;
    QLineEdit* edtSbjgCode() const;
    QCheckBox* cbGs() const;
    QLineEdit* edtGsjs() const;
    QLabel* Labelgs() const;
    QCheckBox* cbSy() const;
    QLineEdit* edtSyjs() const;
    QLabel* Labelsy() const;
    QPushButton* btnOK() const;
    QPushButton* btnClose() const;

    TSBQoRNEnAndSign& SBQoRNEnAndSign1() { return *signer_; }

    void FormShow();
    // Leaving the identity number looks the person up.
    void edtIDDExit();
    void SbBtnAddClick();
    // 确定: checks, signs and saves.
    void btnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Insurance;
    void InsuranceClick(const Insurance& ins);
    void ApplyFlagsFromBoxes();
    void ClearPerson();
    void FillFromSearch();
    void IdEdited();
    std::unique_ptr<TDataTableList> Lookup(const std::string& id);

    Ui::TForm_EditAddEmpleyeeInfo* ui;
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    bool personFromLookup_ = false;
    bool shown_ = false;
};

extern QPointer<TForm_EditAddEmpleyeeInfo> Form_EditAddEmpleyeeInfo;

}  // namespace pwmt

#pragma once
// "新增首次参保个人信息": the full personal and insurance data of a person
// insured for the first time, new (新增) or the re-edit of an unsubmitted
// declaration (修改). The save checks the fields in a fixed order, signs one
// person declaration with the key and uploads it.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "declarations/common/PersonDeclarationRecord.h"
#include "foundation/UnitDataModel.h"
#include "foundation/ui/FirstShow.h"
#include "platform/signing/SigningControl.h"

namespace Ui {
class TForm_AddEmployeePsnlInfo;
}

class QComboBox;
class QLineEdit;
class QCheckBox;

namespace pwmt {

class TForm_AddEmployeePsnlInfo : public WithFirstShow<QDialog> {
    Q_OBJECT
public:
    explicit TForm_AddEmployeePsnlInfo(QWidget* parent = nullptr);
    ~TForm_AddEmployeePsnlInfo() override;

    // The opening values of a new declaration.
    void SetUpNew();
    // A list row (fields by their codes, codes shown as their texts, dates
    // "yyyy-MM-dd", BAEBA6 the serial) to re-edit; with asNew a refused
    // declaration that is declared again: the row's person, new defaults,
    // no serial.
    void SetUpModify(const TDataRecord& row, bool asNew = false);

    const std::string& Mode() const { return mode_; }

    // Leaving the identity number checks it with the agency.
    void edtAAC002Exit();
    // 保存: checks, signs and saves.
    void BitBtn1Click();

protected:
    void FirstShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyRegionRules();
    void PostChanged();
    void GuardFarmerWorker(QComboBox* box, const char* required, const char* message);
    void PensionDateChanged();
    void SetNewDefaults();
    // The save in its steps.
    bool Validate();
    PersonDeclarationRecord BuildRecord() const;
    bool SignAndSend(const PersonDeclarationRecord& record);
    void RefreshList();
    void ResetForNext();

    std::unique_ptr<Ui::TForm_AddEmployeePsnlInfo> ui;
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    std::string mode_;
    std::string serial_;   // BAEBA6 of the declaration re-edited
    std::string shownId_;  // the ID as the window was shown
    std::string rowInjuryFlag_, rowMaternityFlag_, rowFarmerWorker_;
    bool filling_ = false;
};

extern QPointer<TForm_AddEmployeePsnlInfo> Form_AddEmployeePsnlInfo;

}  // namespace pwmt

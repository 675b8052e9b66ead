#pragma once
// "减员信息": one leaver of the unit, new (减员) or the re-edit of an
// unsubmitted one (修改). The person comes from the unit's staff by ID
// number or from the person picker; the save is signed with the key.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "foundation/UnitDataModel.h"
#include "foundation/ui/FirstShow.h"
#include "platform/signing/SigningControl.h"

namespace Ui {
class TForm_ReduceEmployeeInfo;
}

namespace pwmt {

namespace leaver_mode {
inline constexpr char kNew[] = "减员";
inline constexpr char kModify[] = "修改";
}  // namespace leaver_mode

class TForm_ReduceEmployeeInfo : public WithFirstShow<QDialog> {
    Q_OBJECT
public:
    explicit TForm_ReduceEmployeeInfo(QWidget* parent = nullptr);
    ~TForm_ReduceEmployeeInfo() override;

    // A new leaver of the unit (agency code "857" and the unit's first three
    // characters), or the re-edit of a list row (fields by their wire codes,
    // the reason as its text, the date "yyyy-MM-dd", the serial in BAEBA8,
    // the stored box in BAEA87).
    void SetUpNew(const std::string& unitNo);
    void SetUpModify(const TDataRecord& row);
    const std::string& Mode() const { return mode_; }

    // Leaving the ID or the reason list looks the person up (new mode).
    void edtIddExit();
    void btnAddClick();
    // 确定: checks, signs and saves.
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowState(bool storedBox);
    void FillFromPicker();
    bool ValidateInput();
    std::unique_ptr<TDataRecord> BuildRecord() const;
    bool SignAndSend(std::unique_ptr<TDataRecord> record);

    std::unique_ptr<Ui::TForm_ReduceEmployeeInfo> ui;
    std::unique_ptr<TSBQoRNEnAndSign> SBQoRNEnAndSign1;
    std::string mode_ = leaver_mode::kNew;
    std::string serial_;  // BAEBA8 of the leaver being modified
};

extern QPointer<TForm_ReduceEmployeeInfo> Form_ReduceEmployeeInfo;

}  // namespace pwmt

#pragma once
// The active-staff window "在职人员信息查询": the unit's active staff as the
// agency holds them, one server page at a time, filtered by identity number
// and name; the download server builds the list as a spreadsheet, the
// registration forms print locally or come sealed from the agency.
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "business/SealedExport.h"
#include "platform/signing/SigningControl.h"
#include "shell/QueryListWindow.h"

class QLineEdit;
class QPushButton;

namespace pwmt {

class TForm_MainPWMT;

class TForm_ZZEmployeeInfo : public TQueryListWindow {
    Q_OBJECT
public:
    explicit TForm_ZZEmployeeInfo(QWidget* parent = nullptr);
    ~TForm_ZZEmployeeInfo() override;

    // One page query with these filters (trimmed here); true when the reply
    // held a staff list.
    bool QueryEmployees(const std::string& unitNo, const std::string& idd, const std::string& name,
                        const std::string& page);

    void BitBtn_QueryClick();
    void BitBtn2Click();
    void BitBtn1Click();
    void BitBtn3Click();

private:
    QLineEdit* EdtIdd;
    QLineEdit* EdtName;
    QPushButton* BitBtn1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn2;
    std::unique_ptr<TSBQoRNEnAndSign> SBQoRNEnAndSign1;
    ExportSigning signing_;
    // The filters given to QueryEmployees while its page query runs; else
    // the list asks with the edits' texts.
    struct QueryFilters {
        std::string UnitNo, Idd, Name;
    };
    std::optional<QueryFilters> given_;
};

extern QPointer<TForm_ZZEmployeeInfo> Form_ZZEmployeeInfo;
void OpenZZEmployeeInfo();
// The navigation item "在职人员查询".
void RegisterActiveStaffNavigation(TForm_MainPWMT& main);

}  // namespace pwmt

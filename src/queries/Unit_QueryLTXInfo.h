#pragma once
// The retiree query "离退休人员信息查询": the unit's retired staff, one server
// page at a time, filtered by identity number and name; 导出 has the
// download server build the list as a spreadsheet.
#include <QPointer>
#include <memory>
#include <string>

#include "shell/QueryListWindow.h"

namespace Ui {
class TForm_QueryLTXInfo;
}

namespace pwmt {

class TForm_QueryLTXInfo : public TQueryListWindow {
    Q_OBJECT
public:
    explicit TForm_QueryLTXInfo(QWidget* parent = nullptr);
    ~TForm_QueryLTXInfo() override;

    // One page query with the filters as they stand; true when a list came
    // back.
    bool queryLTXInfo(const std::string& page);

    void BitBtn_QueryClick();
    // 导出: the download server builds the list of the current filters.
    void BitBtn2Click();

private:
    std::unique_ptr<Ui::TForm_QueryLTXInfo> ui;
};

extern QPointer<TForm_QueryLTXInfo> Form_QueryLTXInfo;
void OpenQueryLTXInfo();

}  // namespace pwmt

#pragma once
// The frame of the certificate windows that list the unit's records for one
// person or an ID list: group 普通查询 (ID, name, 查询), group 高级查询 (the ID
// memo, 选择文件, the template link, 查询), the page bar and the sealed export
// of the last query's conditions. A window gives its titles, its page
// request and its row preparation, and what it seals.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "business/SealedExport.h"
#include "shell/QueryListWindow.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pwmt {

struct IdListWindowSpec {
    const char* WindowClass;
    QString Caption;
    QString NormalGroup;    // "普通查询---..."
    QString AdvancedGroup;  // "高级查询---..."
    const char* NormalButton;
    const char* AdvancedButton;
    const char* LinkLabel;
    PagedListVariant Variant;
    std::vector<std::string> Titles;  // after the corner column and "序号"
    QString DetailCaption;
    QString DetailHint;
    std::string GuardTitle;  // the first row's cell that proves a query
};

inline constexpr char kCertificateNothingFound[] = "未检索到满足条件的数据！";
inline constexpr char kQueryFirstText[] = "请查询需要盖章导出的数据！";

class TIdListQueryWindow : public TQueryListWindow {
    Q_OBJECT
public:
    const IdListWindowSpec& Spec() const { return spec_; }
    // The conditions of the last query, as stored.
    const std::string& StoredIds() const { return ids_; }
    const std::string& StoredName() const { return name_; }
    const ExportSigning& LastExportSigning() const { return signing_; }

    void NormalQueryClick();
    void AdvancedQueryClick();
    void btnOpenClick();
    void LinkClick();
    void btnLastClick();
    void BtnNextClick();

protected:
    TIdListQueryWindow(QWidget* parent, IdListWindowSpec spec);
    ~TIdListQueryWindow() override;

    // The page request of the window, with the stored conditions.
    virtual std::vector<std::string> PagePairs(const std::string& page) const = 0;
    // The reply's rows into the grid (dates, codes, fill, size).
    virtual void ShowRows(TDataTable* rows, const TDataTableList& reply) = 0;
    virtual void AfterNoRows() {}
    // What a query stores besides the IDs and the name (e.g. the months).
    virtual void StoreNormalExtras() {}
    virtual void StoreAdvancedExtras() {}

    // Whether the first data row's guard cell is filled; tells the user when
    // not.
    bool GuardQueried() const;
    // The sealed road with the window's signing values.
    void Seal(const CertificateSeal& seal, const std::vector<OriginCondition>& conditions,
              const std::vector<std::string>& leadingPairs);

    QHBoxLayout* NormalLayout() const { return normalLayout_; }
    QHBoxLayout* AdvancedLayout() const { return advancedLayout_; }

    QLineEdit* edtIdd = nullptr;
    QLineEdit* EdtName = nullptr;
    QPlainTextEdit* StringMemo = nullptr;
    QPushButton* btnOpen = nullptr;
    QLabel* linkLabel = nullptr;
    QPushButton* normalQuery = nullptr;
    QPushButton* advancedQuery = nullptr;

private:
    void RunNewQuery();

    IdListWindowSpec spec_;
    QHBoxLayout* normalLayout_ = nullptr;
    QHBoxLayout* advancedLayout_ = nullptr;
    std::string ids_;
    std::string name_;
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    ExportSigning signing_;
};

}  // namespace pwmt

#pragma once
// The registration form and the two rosters: the unit's active staff (or
// retirees) for one person or an ID list, page by page, and the sealed
// document of the last query. The rosters are the registration form's
// window with their own list, button, document and state.
#include <QPointer>
#include <string>
#include <vector>

#include "business/ListDescription.h"
#include "queries/IdListQueryWindow.h"

namespace pwmt {

class TDataTable;

// What one of the three windows is.
struct RosterSpec {
    const char* WindowClass;
    QString Caption;
    const char* Action;
    const char* EmptyPageText;
    const ListDescription& (*Columns)();  // the list, its titles and its preparation
    QString DetailCaption;
    std::string GuardTitle;
    CertificateSeal Seal;
};

class TForm_Jbyldjb : public TIdListQueryWindow {
    Q_OBJECT
public:
    explicit TForm_Jbyldjb(QWidget* parent = nullptr);

    // The page query; true when a list came back.
    bool queryEmpInfo(const std::string& page);
    void BitBtn_DetailClick();

protected:
    TForm_Jbyldjb(QWidget* parent, const RosterSpec& roster);

    std::vector<std::string> PagePairs(const std::string& page) const override;
    void ShowRows(TDataTable* rows, const TDataTableList& reply) override;

private:
    const RosterSpec& roster_;
};

class TForm_Zzryhmc : public TForm_Jbyldjb {
    Q_OBJECT
public:
    explicit TForm_Zzryhmc(QWidget* parent = nullptr);
};

class TForm_Txryhmc : public TForm_Jbyldjb {
    Q_OBJECT
public:
    explicit TForm_Txryhmc(QWidget* parent = nullptr);
};

extern QPointer<TForm_Jbyldjb> Form_Jbyldjb;
extern QPointer<TForm_Zzryhmc> Form_Zzryhmc;
extern QPointer<TForm_Txryhmc> Form_Txryhmc;
void OpenJbyldjb();
void OpenZzryhmc();
void OpenTxryhmc();

}  // namespace pwmt

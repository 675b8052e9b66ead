#pragma once
// The change list and submit windows on the common logged-in fixture, with
// an agency that pages the unit's change declarations and persons three
// pages of two.
#include <string>
#include <vector>

#include "declarations/changes/Unit_EmployeeInfoDetial.h"
#include "declarations/changes/Unit_EmployeeTxInfo.h"
#include "declarations/changes/Unit_SendUpdateEmployeeInfo.h"
#include "declarations/changes/Unit_SendUpdateEmployeeTxInfo.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/ui/GridHelpers.h"
#include "support/RequestBodies.h"
#include "support/qt/LoggedInWindowTest.h"

namespace pwmt::test {

// A change declaration or a person as the agency lists them.
inline XmlRecord ChangeRow(int n, const std::string& status) {
    const std::string s = std::to_string(n);
    XmlRecord r{
        {"BAEBA6", "70" + s},
        {"AAB001", kUnit},
        {"AAC001", "5000" + s},
        {"AAC002", "11010119900307" + std::string(4 - std::min<size_t>(4, s.size()), '0') + s},
        {"AAC003", "人" + s},
        {"AAC004", "1"},
        {"AAC006", "1990-3-7"},
        {"BAEAF1", "1"},
        {"BAEA85", "IMP" + s},
        {"BAEAP9", "P9" + s},
        {"BAEA92", "J92" + s},
        {"BAEA94", "J94" + s}};
    if (!status.empty()) r.push_back({"BAEA88", status});
    return r;
}

// Pages of two rows out of six: TOTAL_PAGE 3, TOTAL_NUM 6.
struct ChangePager {
    int Rows = 6;
    std::vector<std::string> Statuses;  // of the declarations, by row; "2" when not given
    std::string FirstId;                // the first row's ID when set (e.g. 15 characters)

    Reply Page(const RecordedRequest& request, bool declarations) const {
        const int page = std::stoi(request.Fields().at("CURRENT_PAGE"));
        std::vector<XmlElement> elements;
        for (int i = (page - 1) * 2; i < std::min(Rows, page * 2); ++i) {
            const std::string status =
                !declarations ? "" : (i < static_cast<int>(Statuses.size()) ? Statuses[i] : "2");
            elements.push_back({"AC1A_LIST", ChangeRow(i + 1, status)});
            if (i == 0 && !FirstId.empty())
                for (auto& [field, value] : elements.back().second)
                    if (field == "AAC002") value = FirstId;
        }
        if (elements.empty()) return XmlReply({});
        elements.push_back({"TOTAL_PAGE", {{"TOTAL_PAGE", std::to_string((Rows + 1) / 2)}}});
        elements.push_back({"TOTAL_NUM", {{"TOTAL_NUM", std::to_string(Rows)}}});
        return XmlReply(elements);
    }
};

class ChangeListFixture : public LoggedInWindowTest {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        ShowMainWindow();
        Serve();
    }
    void TearDown() override {
        CloseWindows({Form_EmployeeInfoDetial.data(), Form_EmployeeTxInfo.data(),
                      Form_SendUpdateEmployeeInfo.data(), Form_SendUpdateEmployeeTxInfo.data()});
        LoggedInWindowTest::TearDown();
    }
    void Serve() {
        agency.OnAction("QUERY_MODIFYED_INFO",
                        [this](const RecordedRequest& r) { return pager.Page(r, true); });
        agency.OnAction("QUERY_AC1A_INFO",
                        [this](const RecordedRequest& r) { return pager.Page(r, false); });
    }
    // Opens the list of a kind (true: retirees) and lets it activate.
    TChangeListWindow* Open(bool retirees) {
        TChangeListWindow* w = retirees ? static_cast<TChangeListWindow*>(OpenEmployeeTxInfo())
                                        : OpenEmployeeInfoDetial();
        QApplication::processEvents();
        return w;
    }
    static AdvStringGrid* Grid(TChangeListWindow* w) { return w->AdvStringGrid_Main(); }

    ChangePager pager;
};

}  // namespace pwmt::test

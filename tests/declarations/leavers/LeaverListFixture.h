#pragma once
// The leaver list and submit windows on the common logged-in fixture, with
// leavers as the agency lists them.
#include <string>
#include <vector>

#include "declarations/leavers/Unit_ReduceEmployeeDetial.h"
#include "declarations/leavers/Unit_SendReduceEmployeeInfo.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilBasicData.h"
#include "support/RequestBodies.h"
#include "support/qt/LoggedInWindowTest.h"

namespace pwmt::test {

class LeaverListFixture : public LoggedInWindowTest {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        LoadDictionaryTexts({{"AAE161", "11", "解除劳动关系(含调动)"},
                             {"AAE161", "12", "死亡"},
                             {"AAC004", "1", "男"},
                             {"AAC004", "2", "女"},
                             {"AAC013", "11", "城镇合同制职工"}},
                            {"AAC005", "AAC011", "AAC012", "BAEAF7", "AAC014", "AAC015", "AAC020",
                             "AAC009", "AAC017", "AAC008", "AAB033"});
    }

    // A leaver as the agency lists it: codes, dates as it sends them.
    static XmlRecord Leaver(const std::string& serial, const std::string& status) {
        return {{"BAEBA8", " " + serial + " "},
                {"AAB001", kUnit},
                {"AAC001", "10000" + serial},
                {"AAC002", "1101011990030745" + serial},
                {"AAC003", " 李四 "},
                {"AAC004", "2"},
                {"AAC013", "11"},
                {"BAEA26", "2026-3-1"},
                {"AAE161", "11"},
                {"AAB034", "857100"},
                {"BAEA87", "1"},
                {"AAE037", "2026-03-01"},
                {"BAEA88", status}};
    }
    void ListRows(const std::vector<std::string>& statuses, const char* action = "QUERY_AC6D") {
        agency.OnAction(action, [statuses](const RecordedRequest&) {
            std::vector<XmlElement> rows;
            for (size_t i = 0; i < statuses.size(); ++i)
                rows.push_back({"AC6D_LIST", Leaver(std::to_string(10 + i), statuses[i])});
            return XmlReply(rows);
        });
    }
};

// The list and submit windows on a shown main window, closed after each test.
class LeaverWindowsFixture : public LeaverListFixture {
protected:
    void SetUp() override {
        LeaverListFixture::SetUp();
        ShowMainWindow();
    }
    void TearDown() override {
        CloseWindows({Form_SendReduceEmployeeInfo.data(), Form_ReduceEmployeeDetial.data()});
        LeaverListFixture::TearDown();
    }
};

}  // namespace pwmt::test

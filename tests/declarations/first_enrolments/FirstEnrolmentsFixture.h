#pragma once
// The first-enrolment windows on the common logged-in fixture, with the
// agency's list of one unit's declarations.
#include <string>
#include <vector>

#include "declarations/first_enrolments/Unit_AddEmployeePsnlDetial.h"
#include "declarations/first_enrolments/Unit_SendAddEmployeePsnlInfo.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilBasicData.h"
#include "support/RequestBodies.h"
#include "support/qt/LoggedInWindowTest.h"

namespace pwmt::test {

class FirstEnrolmentsFixture : public LoggedInWindowTest {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        // One region with its own code and text, so a print can tell them apart.
        LoadDictionaryTexts({{"BAEAF1", "1", "参保缴费"},
                             {"BAEAF1", "0", "未参保"},
                             {"AAC004", "1", "男"},
                             {"AAC004", "2", "女"},
                             {"BIAA05", "857100", "棠陵市本级"},
                             {"AAC013", "11", "城镇合同制职工"}},
                            {"AAC005", "AAC011", "AAC012", "BAEAF7", "AAC014", "AAC015", "AAC020",
                             "AAC009", "AAC017", "AAC008", "AAB033", "BAEAI3"});
    }

    // A declaration as the agency lists it: codes, dates as it sends them.
    static XmlRecord Declaration(const std::string& serial, const std::string& status) {
        return {{"BAEBA6", serial},
                {"AAB001", kUnit},
                {"AAC001", "10000" + serial},
                {"AAC002", "1101011990030745" + serial},
                {"AAC003", " 李四 "},
                {"AAC004", "2"},
                {"AAC005", "1"},
                {"AAC006", "1990-3-7"},
                {"AAC007", "2010-7-1"},
                {"BAEA78", "2011-1-2"},
                {"BAEAF2", "2026-2-1"},
                {"AAE037", "2026-03-01"},
                {"BAEA88", status},
                {"BAEAF1", "1"},
                {"BAEAP1", "0"},
                {"BAEAP3", "1"},
                {"BIAA05", "857100"},
                {"AAC013", "11"},
                {"BAEAJ4", "2345.6"},
                {"BAEA87", "9999.9"},
                {"BAEAI6", "202602"},
                {"AAE005", "0731-1234"},
                {"AAB034", "857100"}};
    }
    void ListRows(const std::vector<std::string>& statuses) {
        agency.OnAction("QUERY_AC6A", [statuses](const RecordedRequest&) {
            std::vector<XmlElement> rows;
            for (size_t i = 0; i < statuses.size(); ++i)
                rows.push_back({"AC1A_LIST", Declaration(std::to_string(10 + i), statuses[i])});
            return XmlReply(rows);
        });
    }
};

// The list and submit windows on a shown main window, closed after each test.
class FirstEnrolmentWindowsFixture : public FirstEnrolmentsFixture {
protected:
    void SetUp() override {
        FirstEnrolmentsFixture::SetUp();
        ShowMainWindow();
    }
    void TearDown() override {
        CloseWindows({Form_SendAddEmployeePsnlInfo.data(), Form_AddEmployeePsnlDetial.data()});
        FirstEnrolmentsFixture::TearDown();
    }
};

}  // namespace pwmt::test

/*
 * Tests how TSystemIni::LoadSystemStatus fetches the GET_SYSTEM_STATUS reply from a fake agency,
 * and how TUtilBasicData splits its SJZD_LIST rows by STATUS_TYPE into the tables that the
 * SystemStatu_ getters return. The DataDictionary fixture frees the dictionary before and after
 * each test, so no table carries over from one test to the next. Failures are checked through the
 * box captured by ScriptedPrompter, the log text and the EASCException a getter throws once its
 * table is gone.
 */
#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/RecordFixtures.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilBasicData.h"
#include "support/AgencyTest.h"
#include "support/FakeAgency.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
using Strings = std::vector<std::string>;
using Getter = TDataTable* (*)();

// Builds one SJZD_LIST row carrying the type, code and description fields that the dictionary
// reads.
XmlElement Status(const std::string& type, const std::string& code, const std::string& desc) {
    return {"SJZD_LIST", {{"STATUS_TYPE", type}, {"STATUS_CODE", code}, {"STATUS_DESC", desc}}};
}

// The exception of a getter, or none.
std::optional<EASCException> Raised(Getter getter) {
    // Returns a copy of the EASCException thrown by the getter, or nullopt if the getter returned.
    // Any other exception type passes through to the test.
    try {
        getter();
    } catch (const EASCException& e) {
        return e;
    }
    return std::nullopt;
}

class DataDictionary : public AgencyTest {
protected:
    void SetUp() override {
        AgencyTest::SetUp();
        TUtilBasicData::FreeDataDictionary();
    }
    void TearDown() override {
        TUtilBasicData::FreeDataDictionary();
        AgencyTest::TearDown();
    }
};

// Pairs each STATUS_TYPE with its getter, so the loops catch a getter that returns another type's
// table.
const std::pair<const char*, Getter> kGetters[] = {
    {"AAC004", TUtilBasicData::SystemStatu_AAC004}, {"AAC005", TUtilBasicData::SystemStatu_AAC005},
    {"AAC011", TUtilBasicData::SystemStatu_AAC011}, {"AAC012", TUtilBasicData::SystemStatu_AAC012},
    {"BAEAF7", TUtilBasicData::SystemStatu_BAEAF7}, {"AAC013", TUtilBasicData::SystemStatu_AAC013},
    {"AAC014", TUtilBasicData::SystemStatu_AAC014}, {"AAC015", TUtilBasicData::SystemStatu_AAC015},
    {"AAC020", TUtilBasicData::SystemStatu_AAC020}, {"AAC009", TUtilBasicData::SystemStatu_AAC009},
    {"AAC017", TUtilBasicData::SystemStatu_AAC017}, {"BAEAF1", TUtilBasicData::SystemStatu_BAEAF1},
    {"AAC008", TUtilBasicData::SystemStatu_AAC008}, {"AAB033", TUtilBasicData::SystemStatu_AAB033},
    {"BIAA05", TUtilBasicData::SystemStatu_BIAA05}, {"BAEAI3", TUtilBasicData::SystemStatu_BAEAI3},
    {"AAE161", TUtilBasicData::SystemStatu_AAE161}, {"AIC161", TUtilBasicData::SystemStatu_AIC161},
    {"BAEAN0", TUtilBasicData::SystemStatu_BAEAN0}, {"AAE116", TUtilBasicData::SystemStatu_AAE116},
    {"AAE143", TUtilBasicData::SystemStatu_AAE143},
};

TEST_F(DataDictionary, EveryGetterReturnsItsOwnTypeAndRaises1002WhenMissing) {
    // Gives each type one row whose description names that type.
    std::vector<XmlElement> rows;
    for (const auto& [type, getter] : kGetters)
        rows.push_back(Status(type, "1", std::string("desc of ") + type));
    agency.OnAction("GET_SYSTEM_STATUS", XmlReply(rows));
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());
    // The action name is sent form-encoded, with each underscore written as %5F.
    EXPECT_EQ(agency.LastRequest().Body, "action=GET%5FSYSTEM%5FSTATUS");
    for (const auto& [type, getter] : kGetters) {
        TDataTable* table = getter();
        ASSERT_NE(table, nullptr) << type;
        EXPECT_EQ(Column(*table, "STATUS_DESC"), Strings{std::string("desc of ") + type});
        EXPECT_EQ(Column(*table, "STATUS_TYPE"), Strings{type});
    }
    TUtilBasicData::FreeDataDictionary();
    // With the dictionary freed, each getter throws code 1002, and the message is built from its
    // type.
    for (const auto& [type, getter] : kGetters) {
        auto e = Raised(getter);
        ASSERT_TRUE(e) << type;
        EXPECT_EQ(e->Message(), std::string("The SystemStatu_") + type + " is nil");
        EXPECT_EQ(e->Code(), "1002");
    }
}

TEST_F(DataDictionary, KeepsReplyOrderAndAllFieldsAndIgnoresUnknownTypes) {
    // The row of unknown type XYZ is dropped, and so is the lower-case aac004, since types match
    // only with exact case. The "null" description reads as empty, and the EXTRA field is kept on
    // its row.
    agency.OnAction("GET_SYSTEM_STATUS", XmlReply({Status("AAC004", "2", "女"),
                                                   Status("XYZ", "9", "其它"),
                                                   Status("AAC004", "1", "男"),
                                                   Status("aac004", "3", "小写类型"),
                                                   {"SJZD_LIST",
                                                    {{"STATUS_TYPE", "AAC004"},
                                                     {"STATUS_CODE", "9"},
                                                     {"STATUS_DESC", "null"},
                                                     {"EXTRA", "e"}}}}));
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());
    TDataTable* sex = TUtilBasicData::SystemStatu_AAC004();
    EXPECT_EQ(Column(*sex, "STATUS_CODE"), (Strings{"2", "1", "9"}));
    EXPECT_EQ(Column(*sex, "STATUS_DESC"), (Strings{"女", "男", ""}));
    // Record 2 is the third AAC004 row kept, the one carrying EXTRA.
    EXPECT_EQ(sex->GetRecord(2)->GetValue("EXTRA"), "e");
    auto e = Raised(TUtilBasicData::SystemStatu_AAC005);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code(), "1002");
    EXPECT_TRUE(user.Prompts().empty());
}

TEST_F(DataDictionary, ReloadKeepsOnlyTheSecondReply) {
    agency.OnAction("GET_SYSTEM_STATUS",
                    XmlReply({Status("AAC004", "1", "男"), Status("AAC005", "01", "汉族")}));
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());
    agency.OnAction("GET_SYSTEM_STATUS", XmlReply({Status("AAC004", "2", "女")}));
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());
    EXPECT_EQ(Column(*TUtilBasicData::SystemStatu_AAC004(), "STATUS_CODE"), Strings{"2"});
    // Reloading replaces the whole dictionary, so the AAC005 table from the first reply is gone.
    EXPECT_TRUE(Raised(TUtilBasicData::SystemStatu_AAC005));
}

TEST_F(DataDictionary, ReplyWithoutTheTableEmptiesTheDictionaryAndTellsTheUser) {
    agency.OnAction("GET_SYSTEM_STATUS", XmlReply({Status("AAC004", "1", "男")}));
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());
    // A reply without an SJZD_LIST table empties the dictionary, shows one information box and
    // makes LoadSystemStatus return false.
    agency.OnAction("GET_SYSTEM_STATUS", XmlReply({{"OTHER", {{"A", "1"}}}}));
    user.ExpectMessage();
    EXPECT_FALSE(TSystemIni::LoadSystemStatus());
    ASSERT_EQ(user.Prompts().size(), 1u);
    EXPECT_EQ(user.Prompts()[0].Text, "数据字典为空 ASC-1001:未知错误");
    EXPECT_EQ(user.Prompts()[0].Caption, "系统提示");
    EXPECT_EQ(user.Prompts()[0].Icon, PromptIcon::Information);
    for (const auto& [type, getter] : kGetters) EXPECT_TRUE(Raised(getter)) << type;
    EXPECT_NE(Log().find("[10:00:00] TSystemIni TSystemIni.GET_SYSTEM_STATUS [ASC-1001:未知错误] "
                         "Exception:EASCException Msg:数据字典为空"),
              std::string::npos)
        << Log();
}

TEST_F(DataDictionary, ServerFailureKeepsTheFormerTablesAndShowsTheCodeText) {
    agency.OnAction("GET_SYSTEM_STATUS", XmlReply({Status("AAC004", "1", "男")}));
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());
    // ErrorCode.dat maps codes to texts. The failure's code 0123 is looked up here to form the
    // shown text.
    home.Write("Sys/ErrorCode.dat", "ASC-0001:拒绝连接\r\nASC-0123:服务器忙\r\n");
    Reply failure;
    failure.Body = XmlFailure("0123", "稍后再试");
    agency.OnAction("GET_SYSTEM_STATUS", failure);
    user.ExpectMessage();
    EXPECT_FALSE(TSystemIni::LoadSystemStatus());
    EXPECT_EQ(user.Prompts().back().Text, "稍后再试 ASC-0123:服务器忙");
    // A failed load leaves the tables from the earlier successful load in place.
    EXPECT_EQ(Column(*TUtilBasicData::SystemStatu_AAC004(), "STATUS_CODE"), Strings{"1"});
    EXPECT_NE(Log().find("TSystemIni TSystemIni.GET_SYSTEM_STATUS [ASC-0123:服务器忙] "
                         "Exception:ESendAndParseXMLException Msg:稍后再试"),
              std::string::npos)
        << Log();
}

TEST(DataDictionaryDirect, LoadFromAReplyListWithoutSJZD_LISTRaisesWithoutCode) {
    TDataTableList reply;
    // Calls LoadDataDictionary directly with a list that lacks SJZD_LIST. It throws with an empty
    // code, and the dictionary is left without tables.
    reply.AddTable(MakeTable({{{"STATUS_TYPE", "AAC004"}}}, "OTHER"));
    try {
        TUtilBasicData::LoadDataDictionary(reply);
        FAIL() << "no exception";
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Message(), "数据字典为空");
        EXPECT_EQ(e.Code(), "");
    }
    EXPECT_THROW(TUtilBasicData::SystemStatu_AAC004(), EASCException);
}
}  // namespace

/*
 * Tests the title tables of TUtilEntity. TitleToFieldName maps a column title within a named list
 * to its field code, and ListNameToCode gives a list's position. Every case runs one lookup and
 * compares the text written to the out parameter. Both functions are expected to return true even
 * when nothing matches, so a miss shows only as an empty result.
 */
#include <gtest/gtest.h>

#include "foundation/UnitUtilEntity.h"
#include "support/CaseNames.h"

using namespace pwmt;
using pwmt::test::CaseNamePart;

namespace {
// One lookup: the list name and the title passed in, and the field code expected back in the out
// parameter.
struct TitleCase {
    const char* List;
    const char* Title;
    const char* Code;  // empty: no field
};

class TitleLookup : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleLookup, MapsTheTitleWithinItsList) {
    const TitleCase& c = GetParam();
    // Seeded with non-empty text so that a miss must clear the output. Each empty expectation
    // would fail if the function left the string untouched.
    std::string code = "stale";
    EXPECT_TRUE(TUtilEntity::TitleToFieldName(c.List, c.Title, code));
    // The title is printed in brackets so that a leading or trailing blank in it can be seen.
    EXPECT_EQ(code, c.Code) << c.List << " / [" << c.Title << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TitleLookup,
    ::testing::Values(
        // The list name is matched without regard to case, the title exactly.
        TitleCase{"ac1a_list", "姓名", "AAC003"}, TitleCase{"Ac1A_LiSt", "姓名", "AAC003"},
        TitleCase{"AC1A_LIST", "姓名 ", ""}, TitleCase{"AC1A_LIST", " 姓名", ""},
        // Both rows of 个人身份: with and without the trailing blank.
        TitleCase{"AC1A_LIST", "个人身份 ", "AAC012"}, TitleCase{"AC1A_LIST", "个人身份", "AAC012"},
        // First and last rows of each list.
        TitleCase{"AC5A_LIST", "身份证号码", "AAC002"},
        TitleCase{"AC5A_LIST", "单位编号", "AAB001"}, TitleCase{"AC1A_LIST", "流水号", "BAEBA6"},
        TitleCase{"AC1A_LIST", "增员时间", "AAE037"}, TitleCase{"IC10A_LIST", "单位名称", "AAB004"},
        TitleCase{"IC10A_LIST", "待遇调整金额", "AIC142_1"},
        TitleCase{"IC10A_LIST", "待遇调整金额0", "AIC142"},
        TitleCase{"IC10A_LIST", "待遇发放状态", "AAE16"},
        TitleCase{"AC10A_LIST", "收费ID", "BAEAH2"},
        TitleCase{"AC10A_LIST", "单位名称", "UNIT_NAME"},
        TitleCase{"AC10A_LIST", "其它补缴基数", "AAB121_Q"},
        TitleCase{"SJZD_LIST", "状态类型", "STATUS_TYPE"},
        TitleCase{"SJZD_LIST", "状态描述", "STATUS_DESC"},
        TitleCase{"AC6C_LIST", "流水号", "BAEBA7"},
        TitleCase{"AC6C_LIST", "1990年缴费月数", "BAEAX2"},
        TitleCase{"AC6D_LIST", "流水号", "BAEBA8"},
        TitleCase{"AC6D_LIST", "社保处理状态ID", "BAEA88"},
        TitleCase{"AC6D_LIST", "社保处理状态", "BAEA88"},
        TitleCase{"AC6D_LIST", "减员原因ID", "AAE161"}, TitleCase{"BDQR", "单位编号", "UNIT_NO"},
        TitleCase{"bdqr", "操作时间", "OPERATE_DATE"},
        TitleCase{"GRJF_LIST", "身份证号码", "AAC002"},
        TitleCase{"GRJF_LIST", "生育单位缴费基数", "AAB122_SY"},
        TitleCase{"AC10A_PRINT", "公民身份号码", "AAC002"},
        TitleCase{"AC10A_PRINT", "个人编号", "AAC001"},
        // The picker's 性别 column, filled when the server sends the sex.
        TitleCase{"AC5A_LIST", "性别", "AAC004"},
        // A title of another list, an unknown list, the placeholder row, an empty list name.
        TitleCase{"AC5A_LIST", "民族", ""}, TitleCase{"NO_SUCH_LIST", "姓名", ""},
        TitleCase{"??", "姓名", ""}, TitleCase{"", "姓名", ""}, TitleCase{"AC1A_LIST", "", ""}),
    [](const ::testing::TestParamInfo<TitleCase>& info) {
        // gtest accepts only letters, digits and underscores in a case name and rejects
        // duplicates. CaseNamePart must therefore keep apart titles that differ only by a blank or
        // by case, such as 个人身份 with and without its trailing blank.
        return CaseNamePart(info.param.List) + "_" + CaseNamePart(info.param.Title);
    });

TEST(TitleTables, ListNameToCodeGivesTheIndexOrNothing) {
    struct {
        const char* Name;
        const char* Index;
    } cases[] = {{"AC5A_LIST", "0"}, {"ac1a_list", "1"},   {"IC10A_LIST", "2"}, {"AC10A_LIST", "3"},
                 {"SJZD_LIST", "4"}, {"AC6C_LIST", "5"},   {"AC6D_LIST", "6"},  {"BDQR", "7"},
                 {"GRJF_LIST", "8"}, {"AC10A_PRINT", "9"}, {"??", "??"},        {"AC10A", ""},
                 {" AC5A_LIST", ""}};
    for (const auto& c : cases) {
        std::string index;
        EXPECT_TRUE(TUtilEntity::ListNameToCode(c.Name, index));
        EXPECT_EQ(index, c.Index) << c.Name;
    }
}
}  // namespace

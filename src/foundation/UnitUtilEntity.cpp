/*
 * Turns a list name and a column title into a field code through fixed constant tables.
 * ListNameToCode finds the list's index string by its name, and TitleToFieldName uses that index
 * to pick the list's rows and returns the code of the first row whose title matches. A false
 * result means only that a std::exception was caught; a name or title that matches nothing still
 * gives true, with index left as passed or fieldName empty. No state exists beyond these tables.
 */
#include "foundation/UnitUtilEntity.h"

#include <exception>
#include <span>

#include "foundation/TextUtil.h"

namespace pwmt {

namespace {

// Title is compared with the caller's title byte for byte; Code is the field name handed back for
// it.
struct TitleRow {
    const char* Title;
    const char* Code;
};

// Rows in table order: where a title repeats, the first row wins.
constexpr TitleRow kAC5A_LIST[] = {
    {"身份证号码", "AAC002"},
    {"姓名", "AAC003"},
    {"个人编号", "AAC001"},
    {"单位编号", "AAB001"},
    // The picker shows a 性别 column: filled when the server sends the sex.
    {"性别", "AAC004"},
};

// Several titles here share a code: "身份证号码" and "公民身份号码" both give AAC002, and "个人编号" appears
// twice with the same code. Titles match exactly, so "个人身份 " with its trailing blank and "个人身份"
// are different keys; asking for "个人身份" reaches the later row, and both give AAC012.
constexpr TitleRow kAC1A_LIST[] = {
    {"流水号", "BAEBA6"},
    {"传送日期", "AAE037"},
    {"数据状态", "BAEAQ6"},
    {"个人编号", "AAC001"},
    {"个人初始顺序号", "BAEAP9"},
    {"保险手册号", "BAEA74"},
    {"单位编号", "AAB001"},
    {"公民身份号码", "AAC002"},
    {"姓名", "AAC003"},
    {"性别", "AAC004"},
    {"民族", "AAC005"},
    {"出生日期", "AAC006"},
    {"文化程度", "AAC011"},
    {"参加工作时间", "AAC007"},
    {"来单位时间", "BAEA78"},
    {"连续工龄", "BAEA97"},
    {"个人身份 ", "AAC012"},
    {"职工岗位", "BAEAF7"},
    {"用工形式", "AAC013"},
    {"专业技术职称", "AAC014"},
    {"工人技术等级", "AAC015"},
    {"行政职务级别", "AAC020"},
    {"社保机构代码", "AAB034"},
    {"地区编号", "BIAA05"},
    {"户口性质", "AAC009"},
    {"户口所在地", "AAC010"},
    {"街道编码", "BAEA92"},
    {"居委会编码", "BAEA94"},
    {"通讯地址", "AAE006"},
    {"邮政编码", "AAE007"},
    {"联系电话", "AAE005"},
    {"婚姻状态", "AAC017"},
    {"养老参保标志", "BAEAF1"},
    {"养老参保日期", "BAEAF2"},
    {"养老缴费工资", "BICA01"},
    {"失业参保标志", "BAEAP1"},
    {"工伤参保标志", "BAEAP3"},
    {"生育参保标志", "BAEAP5"},
    {"医疗参保标志", "BAEAP7"},
    {"工作状态", "AAC008"},
    {"缴费方式", "AAB033"},
    {"从事特殊工种累计月数", "BAEAE2"},
    {"特殊工种", "BAEAI3"},
    {"92年6月前特殊工种月数", "BAEAI4"},
    {"92年6月前特殊工种", "BAEAI5"},
    {"建立个人帐户年月", "BAEAI6"},
    {"建帐前累计缴费月数", "BAEAJ0"},
    {"建帐前视同缴费月数", "BAEAJ1"},
    {"85-95年缴费月数", "BAEAJ2"},
    {"建帐前计算实际指数年限", "BAEAQ1"},
    {"建帐前个人缴费部分", "BAEAJ3"},
    {"1989年缴费基数", "BAEAJ4"},
    {"1990年缴费基数", "BAEAJ5"},
    {"1991年缴费基数", "BAEAJ6"},
    {"1992年缴费基数", "BAEAJ7"},
    {"1993年缴费基数", "BAEAJ8"},
    {"1994年缴费基数", "BAEAJ9"},
    {"1995年缴费基数", "BAEAK0"},
    {"1996年缴费基数", "BAEAK1"},
    {"1997年缴费基数", "BAEAK2"},
    {"1989年缴费月数", "BAEAX1"},
    {"1990年缴费月数", "BAEAX2"},
    {"1991年缴费月数", "BAEAX3"},
    {"1992年缴费月数", "BAEAX4"},
    {"1993年缴费月数", "BAEAX5"},
    {"1994年缴费月数", "BAEAX6"},
    {"1995年缴费月数", "BAEAX7"},
    {"1996年缴费月数", "BAEAX8"},
    {"1997年缴费月数", "BAEAX9"},
    {"导入流水号", "BAEA85"},
    {"个人编号", "AAC001"},
    {"异常处理原因", "BAEA87"},
    {"社保处理状态", "BAEA88"},
    {"未通过原因", "BAEA89"},
    {"身份证号码", "AAC002"},
    {"建立个帐年月", "BAEAI6"},
    {"个人身份", "AAC012"},
    {"增员时间", "AAE037"},
};

// Codes are not all six letters and digits: "待遇发放状态" gives AAE16 and "待遇调整金额" gives AIC142_1.
constexpr TitleRow kIC10A_LIST[] = {
    {"单位名称", "AAB004"},       {"单位编号", "AAB001"},     {"姓名", "AAC003"},
    {"个人编号", "AAC001"},       {"公民身份号码", "AAC002"}, {"性别", "AAC004"},
    {"出生日期", "AAC006"},       {"参加工作时间", "AAC007"}, {"退休审批年月", "BAEA37"},
    {"待遇开始月份", "BIEA44"},   {"退休类别", "AIC161"},     {"退休属性", "BAEAN0"},
    {"行政职务级别", "AAC020"},   {"专业技术职称", "AAC014"}, {"工人技术等级", "AAC015"},
    {"特殊备注", "BAEA16"},       {"待遇金额", "BIDA31"},     {"待遇调整金额0", "AIC142"},
    {"发放机构", "BIAA47"},       {"联系电话", "AAE005"},     {"详细地址", "AAE006"},
    {"社区编号", "BIAA04"},       {"邮政编码", "AAE007"},     {"待遇发放状态", "AAE16"},
    {"待遇调整金额", "AIC142_1"},
};

// Several titles map to one code here: "缴费月数", "实缴月数" and "正常实缴月数" all give BAEAG8, and "公民身份号码"
// and "公民身份证号码" both give AAC002. "单位名称" gives UNIT_NAME, which is not of the six-character form.
constexpr TitleRow kAC10A_LIST[] = {
    {"收费ID", "BAEAH2"},
    {"业务流水号", "BAEA85"},
    {"社保机构代码", "AAB034"},
    {"个人编号", "AAC001"},
    {"公民身份号码", "AAC002"},
    {"姓名", "AAC003"},
    {"单位编号", "AAB001"},
    {"建帐年月", "BIEA60"},
    {"申报日期", "AAB080"},
    {"险种类型", "AAE140"},
    {"缴费性质", "AAE143"},
    {"费款所属起始日期", "BAC014"},
    {"费款所属截止日期", "BAC015"},
    {"缴费月数", "BAEAG8"},
    {"帐目冲销标记", "BAEB01"},
    {"账目更正标记", "BAEB02"},
    {"被冲销或被更正的收费ID", "BAEB03"},
    {"单位缴费基数", "AAB122"},
    {"个人缴费基数", "AAB121"},
    {"单位缴费比例", "AAA042"},
    {"个人缴费比例", "AAA041"},
    {"实缴金额单位", "BAEAH4"},
    {"实缴金额个人", "BAEAH5"},
    {"单位划拨比例", "BAEB04"},
    {"单位划拨部分金额", "AKC082"},
    {"实缴总金额", "BAEAH3"},
    {"资料类别", "BAEBA2"},
    {"公民身份证号码", "AAC002"},
    {"实缴工资基数", "AAB121"},
    {"实缴月数", "BAEAG8"},
    {"其它补缴基数", "AAB121_Q"},
    {"其它补缴月数", "BAEAG8_Q"},
    {"政策性补缴基数", "AAB121_Z"},
    {"政策性补缴月数", "BAEAG8_Z"},
    {"正常实缴工资基数", "AAB121"},
    {"正常实缴月数", "BAEAG8"},
    {"参保年月", "BAEAF2"},
    {"联系电话", "AAE005"},
    {"单位名称", "UNIT_NAME"},
};

// The dictionary's columns; STATUS_TYPE is also the field LoadDataDictionary reads. Example:
// TitleToFieldName("SJZD_LIST", "状态代码") finds index "4" and returns STATUS_CODE.
constexpr TitleRow kSJZD_LIST[] = {
    {"状态类型", "STATUS_TYPE"},
    {"状态代码", "STATUS_CODE"},
    {"状态描述", "STATUS_DESC"},
};

// "社保机构代码", "地区编号", "居委会编码" and "缴费方式" each appear twice with the same code, so the first-row rule
// gives the same answer either way.
constexpr TitleRow kAC6C_LIST[] = {
    {"流水号", "BAEBA7"},
    {"社保机构代码", "AAB034"},
    {"传送日期", "AAE037"},
    {"数据状态", "BAEAQ6"},
    {"个人编号", "AAC001"},
    {"单位编号", "AAB001"},
    {"增员时间", "BAEAD0"},
    {"养老参保日期", "BAEAF2"},
    {"养老参保标志", "BAEAF1"},
    {"失业参保日期", "BAEAP2"},
    {"失业参保标志", "BAEAP1"},
    {"工伤参保日期", "BAEAP4"},
    {"工伤参保标志", "BAEAP3"},
    {"生育参保日期", "BAEAP6"},
    {"生育参保标志", "BAEAP5"},
    {"医疗参保日期", "BAEAP8"},
    {"医疗参保标志", "BAEAP7"},
    {"导入流水号", "BAEA85"},
    {"异常处理原因", "BAEA87"},
    {"社保处理状态", "BAEA88"},
    {"未通过原因", "BAEA89"},
    {"用户是否下载", "BAEA90"},
    {"身份证号码", "AAC002"},
    {"姓名", "AAC003"},
    {"实达是否取走数据", "BAEA91"},
    {"参加工作时间", "AAC007"},
    {"来单位时间", "BAEA78"},
    {"连续工龄", "BAEA97"},
    {"个人身份", "AAC012"},
    {"职工岗位", "BAEAF7"},
    {"用工形式", "AAC013"},
    {"专业技术职称", "AAC014"},
    {"工人技术等级", "AAC015"},
    {"行政职务级别", "AAC020"},
    {"社保机构代码", "AAB034"},
    {"地区编号", "BIAA05"},
    {"户口性质", "AAC009"},
    {"户口所在地", "AAC010"},
    {"街道编码", "BAEA92"},
    {"居委会编码", "BAEA94"},
    {"通讯地址", "AAE006"},
    {"邮政编码", "AAE007"},
    {"联系电话", "AAE005"},
    {"婚姻状态", "AAC017"},
    {"工作状态", "AAC008"},
    {"缴费方式", "AAB033"},
    {"建立个帐年月", "BAEAI6"},
    {"文化程度", "AAC011"},
    {"出生日期", "AAC006"},
    {"保险手册号", "BAEA74"},
    {"建帐前累计缴费月数", "BAEAJ0"},
    {"建帐前视同缴费月数", "BAEAJ1"},
    {"1991年缴费基数", "BAEAJ6"},
    {"1992年缴费基数", "BAEAJ7"},
    {"1993年缴费基数", "BAEAJ8"},
    {"1994年缴费基数", "BAEAJ9"},
    {"1995年缴费基数", "BAEAK0"},
    {"1996年缴费基数", "BAEAK1"},
    {"1997年缴费基数", "BAEAK2"},
    {"1991年缴费月数", "BAEAX3"},
    {"1992年缴费月数", "BAEAX4"},
    {"1993年缴费月数", "BAEAX5"},
    {"1994年缴费月数", "BAEAX6"},
    {"1995年缴费月数", "BAEAX7"},
    {"1996年缴费月数", "BAEAX8"},
    {"1997年缴费月数", "BAEAX9"},
    {"地区编号", "BIAA05"},
    {"性别", "AAC004"},
    {"民族", "AAC005"},
    {"建帐前个人缴费部分", "BAEAJ3"},
    {"居委会编码", "BAEA94"},
    {"缴费方式", "AAB033"},
    {"1989年缴费基数", "BAEAJ4"},
    {"1990年缴费基数", "BAEAJ5"},
    {"1989年缴费月数", "BAEAX1"},
    {"1990年缴费月数", "BAEAX2"},
};

// Besides repeated titles, "社保处理状态" and "社保处理状态ID" both give BAEA88, and "减员原因" and "减员原因ID" both
// give AAE161.
constexpr TitleRow kAC6D_LIST[] = {
    {"流水号", "BAEBA8"},
    {"社保机构代码", "AAB034"},
    {"传送日期", "AAE037"},
    {"数据状态", "BAEAQ6"},
    {"个人编号", "AAC001"},
    {"单位编号", "AAB001"},
    {"减员时间", "BAEA26"},
    {"减员原因", "AAE161"},
    {"导入流水号", "BAEA85"},
    {"异常原因", "BAEA86"},
    {"异常处理原因", "BAEA87"},
    {"社保处理状态", "BAEA88"},
    {"未通过原因", "BAEA89"},
    {"用户是否下载", "BAEA90"},
    {"身份证号码", "AAC002"},
    {"姓名", "AAC003"},
    {"实达是否取走数据", "BAEA91"},
    {"社保处理状态ID", "BAEA88"},
    {"减员原因ID", "AAE161"},
    {"参加工作时间", "AAC007"},
    {"来单位时间", "BAEA78"},
    {"连续工龄", "BAEA97"},
    {"个人身份", "AAC012"},
    {"职工岗位", "BAEAF7"},
    {"用工形式", "AAC013"},
    {"专业技术职称", "AAC014"},
    {"工人技术等级", "AAC015"},
    {"行政职务级别", "AAC020"},
    {"社保机构代码", "AAB034"},
    {"地区编号", "BIAA05"},
    {"户口性质", "AAC009"},
    {"户口所在地", "AAC010"},
    {"街道编码", "BAEA92"},
    {"居委会编码", "BAEA94"},
    {"通讯地址", "AAE006"},
    {"邮政编码", "AAE007"},
    {"联系电话", "AAE005"},
    {"婚姻状态", "AAC017"},
    {"工作状态", "AAC008"},
    {"缴费方式", "AAB033"},
    {"建立个帐年月", "BAEAI6"},
    {"文化程度", "AAC011"},
    {"出生日期", "AAC006"},
    {"保险手册号", "BAEA74"},
    {"建帐前累计缴费月数", "BAEAJ0"},
    {"建帐前视同缴费月数", "BAEAJ1"},
    {"1991年缴费基数", "BAEAJ6"},
    {"1992年缴费基数", "BAEAJ7"},
    {"1993年缴费基数", "BAEAJ8"},
    {"1994年缴费基数", "BAEAJ9"},
    {"1995年缴费基数", "BAEAK0"},
    {"1996年缴费基数", "BAEAK1"},
    {"1997年缴费基数", "BAEAK2"},
    {"1991年缴费月数", "BAEAX3"},
    {"1992年缴费月数", "BAEAX4"},
    {"1993年缴费月数", "BAEAX5"},
    {"1994年缴费月数", "BAEAX6"},
    {"1995年缴费月数", "BAEAX7"},
    {"1996年缴费月数", "BAEAX8"},
    {"1997年缴费月数", "BAEAX9"},
    {"养老参保日期", "BAEAF2"},
    {"地区编号", "BIAA05"},
    {"性别", "AAC004"},
    {"民族", "AAC005"},
    {"建帐前个人缴费部分", "BAEAJ3"},
    {"居委会编码", "BAEA94"},
    {"缴费方式", "AAB033"},
    {"1989年缴费基数", "BAEAJ4"},
    {"1990年缴费基数", "BAEAJ5"},
    {"1989年缴费月数", "BAEAX1"},
    {"1990年缴费月数", "BAEAX2"},
};

// Titles map to named codes rather than six-character ones; "确认年份" gives ISSUE_DATE.
constexpr TitleRow kBDQR[] = {
    {"单位编号", "UNIT_NO"},      {"单位名称", "UNIT_NAME"}, {"确认年份", "ISSUE_DATE"},
    {"审核状态", "CHECK_STATUS"}, {"备注", "NOTE"},          {"操作时间", "OPERATE_DATE"},
};

// The two employer bases come back with suffixed codes, AAB122_GS and AAB122_SY.
constexpr TitleRow kGRJF_LIST[] = {
    {"身份证号码", "AAC002"},
    {"姓名", "AAC003"},
    {"单位编号", "AAB001"},
    {"单位名称", "UNIT_NAME"},
    {"年度", "BIEA60"},
    {"缴费月数", "BAEAG8"},
    {"缴费基数", "AAB121"},
    {"缴费性质", "AAE143"},
    {"个人编号", "AAC001"},
    {"申报日期", "AAB080"},
    {"费款所属起始日期", "BAC014"},
    {"费款所属截止日期", "BAC015"},
    {"工伤单位缴费基数", "AAB122_GS"},
    {"生育单位缴费基数", "AAB122_SY"},
};

// "参保年月" gives BAEAI6 here, while in AC10A_LIST the same title gives BAEAF2, so the answer depends
// on which list is named.
constexpr TitleRow kAC10A_PRINT[] = {
    {"公民身份号码", "AAC002"}, {"姓名", "AAC003"},         {"参保年月", "BAEAI6"},
    {"联系电话", "AAE005"},     {"实缴金额单位", "BAEAH4"}, {"实缴金额个人", "BAEAH5"},
    {"个人编号", "AAC001"},
};

// Index is what ListNameToCode returns and TitleToFieldName matches again; Name is compared with
// the caller's list name; Rows spans one of the tables above and is empty for the last row.
struct ListRow {
    const char* Index;
    const char* Name;
    std::span<const TitleRow> Rows;
};

// The last row matches no real list.
constexpr ListRow kLists[] = {
    {"0", "AC5A_LIST", kAC5A_LIST},
    {"1", "AC1A_LIST", kAC1A_LIST},
    {"2", "IC10A_LIST", kIC10A_LIST},
    {"3", "AC10A_LIST", kAC10A_LIST},
    {"4", "SJZD_LIST", kSJZD_LIST},
    {"5", "AC6C_LIST", kAC6C_LIST},
    {"6", "AC6D_LIST", kAC6D_LIST},
    {"7", "BDQR", kBDQR},
    {"8", "GRJF_LIST", kGRJF_LIST},
    {"9", "AC10A_PRINT", kAC10A_PRINT},
    {"??", "??", {}},
};

}  // namespace

// Walks kLists in order and sets index from the first Name that SameTextAscii accepts. An unknown
// name still returns true and leaves index as the caller passed it, so the caller has to check it;
// false comes only from a caught std::exception.
bool TUtilEntity::ListNameToCode(const std::string& listName, std::string& index) {
    try {
        for (const ListRow& list : kLists) {
            if (SameTextAscii(list.Name, listName)) {
                index = list.Index;
                return true;
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TUtilEntity::TitleToFieldName(const std::string& listName, const std::string& title,
                                   std::string& fieldName) {
    // Cleared before anything else, so every path that finds no row leaves it empty.
    fieldName.clear();
    try {
        // A local that starts empty: an unknown list name leaves it empty, the loop below then
        // skips every list, and the result is true with fieldName empty.
        std::string index;
        if (!ListNameToCode(listName, index)) return false;
        for (const ListRow& list : kLists) {
            // Indexes are unique, so only the list named by listName is searched. Example:
            // ("AC10A_PRINT", "个人编号") gives index "9", whose last row yields AAC001.
            if (index.empty() || index != list.Index) continue;
            for (const TitleRow& row : list.Rows) {
                if (title == row.Title) {
                    fieldName = UpperAscii(row.Code);
                    return true;
                }
            }
            // The named list lacks the title: true with fieldName empty, without looking at later
            // lists.
            return true;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pwmt

#include "business/ActiveStaffList.h"

#include "foundation/UnitUtilBasicData.h"
#include "foundation/ui/UnitUtilForm.h"

namespace pwmt {

const std::vector<std::string>& ActiveStaffColumnTitles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t{"单位编号",
                                   "公民身份号码",
                                   "姓名",
                                   "性别",
                                   "民族",
                                   "出生日期",
                                   "文化程度",
                                   "参加工作时间",
                                   "来单位时间",
                                   "连续工龄",
                                   "个人身份",
                                   "职工岗位",
                                   "用工形式",
                                   "专业技术职称",
                                   "工人技术等级",
                                   "行政职务级别",
                                   "社保机构代码",
                                   "地区编号",
                                   "户口性质",
                                   "户口所在地",
                                   "街道编码",
                                   "居委会编码",
                                   "通讯地址",
                                   "邮政编码",
                                   "联系电话",
                                   "婚姻状态",
                                   "养老参保标志",
                                   "养老参保日期",
                                   "养老缴费工资",
                                   "失业参保标志",
                                   "工伤参保标志",
                                   "生育参保标志",
                                   "医疗参保标志",
                                   "工作状态",
                                   "缴费方式",
                                   "从事特殊工种累计月数",
                                   "特殊工种",
                                   "建立个人帐户年月",
                                   "建帐前累计缴费月数",
                                   "建帐前计算实际指数年限",
                                   "建帐前个人缴费部分",
                                   "个人编号",
                                   "建帐前视同缴费月数",
                                   "新增或修改标志",
                                   "保险手册号"};
        for (int y = 1991; y <= 1997; ++y) t.push_back(std::to_string(y) + "年缴费基数");
        for (int y = 1991; y <= 1997; ++y) t.push_back(std::to_string(y) + "年缴费月数");
        for (const char* last :
             {"1989年缴费基数", "1990年缴费基数", "1989年缴费月数", "1990年缴费月数"})
            t.push_back(last);
        return t;
    }();
    return titles;
}

void PrepareActiveStaffList(TDataTable* list) {
    if (!list) return;
    for (const char* date : {"AAC006", "AAC007", "BAEA78", "BAEAF2"})
        TUtilForm::FormatDateField(list, date);
    using B = TUtilBasicData;
    const struct {
        const char* Field;
        TDataTable* (*Table)();
    } codes[] = {
        {"AAC004", &B::SystemStatu_AAC004}, {"AAC005", &B::SystemStatu_AAC005},
        {"AAC011", &B::SystemStatu_AAC011}, {"AAC012", &B::SystemStatu_AAC012},
        {"BAEAF7", &B::SystemStatu_BAEAF7}, {"AAC013", &B::SystemStatu_AAC013},
        {"AAC014", &B::SystemStatu_AAC014}, {"AAC015", &B::SystemStatu_AAC015},
        {"AAC020", &B::SystemStatu_AAC020}, {"AAC009", &B::SystemStatu_AAC009},
        {"AAC017", &B::SystemStatu_AAC017}, {"BAEAF1", &B::SystemStatu_BAEAF1},
        {"AAC008", &B::SystemStatu_AAC008}, {"AAB033", &B::SystemStatu_AAB033},
        {"BAEAI3", &B::SystemStatu_BAEAI3}, {"BAEAP1", &B::SystemStatu_BAEAF1},
        {"BAEAP3", &B::SystemStatu_BAEAF1}, {"BAEAP5", &B::SystemStatu_BAEAF1},
        {"BAEAP7", &B::SystemStatu_BAEAF1},
    };
    for (const auto& c : codes)
        TUtilForm::TranslateCodes(c.Table(), list, "STATUS_DESC", "STATUS_CODE", c.Field);
}

}  // namespace pwmt

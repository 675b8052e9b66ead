#include "queries/RetireeList.h"

#include "foundation/UnitUtilBasicData.h"
#include "foundation/ui/UnitUtilForm.h"

namespace pwmt {

const std::vector<std::string>& RetireeColumnTitles() {
    static const std::vector<std::string> titles{
        "单位名称", "单位编号", "姓名",         "个人编号",     "公民身份号码",
        "性别",     "出生日期", "参加工作时间", "退休审批年月", "待遇开始月份",
        "退休类别", "退休属性", "行政职务级别", "专业技术职称", "工人技术等级",
        "特殊备注", "待遇金额", "待遇调整金额", "发放机构",     "联系电话",
        "详细地址", "社区编号", "邮政编码",     "待遇发放状态"};
    return titles;
}

void PrepareRetireeList(TDataTable* list) {
    if (!list) return;
    TUtilForm::FormatDateField(list, "AAC006");
    TUtilForm::FormatDateField(list, "AAC007");
    using B = TUtilBasicData;
    const struct {
        const char* Field;
        TDataTable* (*Table)();
    } codes[] = {
        {"AAC004", &B::SystemStatu_AAC004}, {"AAC014", &B::SystemStatu_AAC014},
        {"AAC015", &B::SystemStatu_AAC015}, {"AAC020", &B::SystemStatu_AAC020},
        {"BAEAF1", &B::SystemStatu_BAEAF1}, {"AAE116", &B::SystemStatu_AAE116},
        {"BAEAN0", &B::SystemStatu_BAEAN0}, {"AIC161", &B::SystemStatu_AIC161},
        {"BAEAP1", &B::SystemStatu_BAEAF1}, {"BAEAP3", &B::SystemStatu_BAEAF1},
        {"BAEAP5", &B::SystemStatu_BAEAF1}, {"BAEAP7", &B::SystemStatu_BAEAF1},
    };
    for (const auto& c : codes)
        TUtilForm::TranslateCodes(c.Table(), list, "STATUS_DESC", "STATUS_CODE", c.Field);
}

}  // namespace pwmt

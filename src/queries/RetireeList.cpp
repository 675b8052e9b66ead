/*
 * Describes the unit's retiree list once, for the retiree query and for the roster, which share
 * it. RetireeColumns builds a static description on its first call. The titles and the row
 * preparation both come from that description, so the grid headers and the prepared cells stay
 * aligned.
 */
#include "queries/RetireeList.h"

namespace pwmt {

const ListDescription& RetireeColumns() {
    // Built on the first call and shared afterwards; the order of Columns is the grid's order from
    // column 2 on, with TranslateStatus off for this list.
    static const ListDescription d{
        .ListName = kRetireeList,
        .Columns = {{"单位名称"},
                    {"单位编号"},
                    {"姓名"},
                    {"个人编号"},
                    {"公民身份号码"},
                    CodeColumn("性别", "AAC004"),
                    DateColumn("出生日期", "AAC006"),
                    DateColumn("参加工作时间", "AAC007"),
                    {"退休审批年月"},
                    {"待遇开始月份"},
                    CodeColumn("退休类别", "AIC161"),
                    CodeColumn("退休属性", "BAEAN0"),
                    CodeColumn("行政职务级别", "AAC020"),
                    CodeColumn("专业技术职称", "AAC014"),
                    CodeColumn("工人技术等级", "AAC015"),
                    {"特殊备注"},
                    {"待遇金额"},
                    {"待遇调整金额"},
                    {"发放机构"},
                    {"联系电话"},
                    {"详细地址"},
                    {"社区编号"},
                    {"邮政编码"},
                    {"待遇发放状态"}},
        .TranslateStatus = false,
        .UnshownCodes = {"BAEAF1", "AAE116", "BAEAP1", "BAEAP3", "BAEAP5", "BAEAP7"}};
    return d;
}

const std::vector<std::string>& RetireeColumnTitles() {
    // Static, so it is computed once and every caller gets the same reference.
    static const std::vector<std::string> titles = DescribedTitles(RetireeColumns());
    return titles;
}

void PrepareRetireeList(TDataTable* list) { PrepareDescribedRows(RetireeColumns(), list); }

}  // namespace pwmt

/*
 * Builds, once, the grid description of the unit's active-staff reply, then hands out its titles
 * and its row preparation. ActiveStaffColumns assembles the list on its first call and keeps it
 * for the program's life. ActiveStaffColumnTitles and PrepareActiveStaffList both read that same
 * description, so a column added or moved there changes the titles and the preparation together.
 * Plain title columns carry no field, so preparation touches only the date and code columns.
 */
#include "business/ActiveStaffList.h"

namespace pwmt {

const ListDescription& ActiveStaffColumns() {
    // A function-local static set up by a lambda: C++ runs the lambda once, even when several
    // threads ask at the same time, and every caller then gets the same object.
    static const ListDescription d = [] {
        // The order here is the grid's order after the corner and "序号" columns. The unit number
        // must stay first and the identity number second, which places them in grid columns 2 and
        // 3 as the header states. TranslateStatus is off, so no BAEA88 codes are turned into texts
        // for this list.
        ListDescription d{.ListName = kActiveStaffList,
                          .Columns = {{"单位编号"},
                                      {"公民身份号码"},
                                      {"姓名"},
                                      CodeColumn("性别", "AAC004"),
                                      CodeColumn("民族", "AAC005"),
                                      DateColumn("出生日期", "AAC006"),
                                      CodeColumn("文化程度", "AAC011"),
                                      DateColumn("参加工作时间", "AAC007"),
                                      DateColumn("来单位时间", "BAEA78"),
                                      {"连续工龄"},
                                      CodeColumn("个人身份", "AAC012"),
                                      CodeColumn("职工岗位", "BAEAF7"),
                                      CodeColumn("用工形式", "AAC013"),
                                      CodeColumn("专业技术职称", "AAC014"),
                                      CodeColumn("工人技术等级", "AAC015"),
                                      CodeColumn("行政职务级别", "AAC020"),
                                      {"社保机构代码"},
                                      {"地区编号"},
                                      CodeColumn("户口性质", "AAC009"),
                                      {"户口所在地"},
                                      {"街道编码"},
                                      {"居委会编码"},
                                      {"通讯地址"},
                                      {"邮政编码"},
                                      {"联系电话"},
                                      CodeColumn("婚姻状态", "AAC017"),
                                      CodeColumn("养老参保标志", "BAEAF1"),
                                      DateColumn("养老参保日期", "BAEAF2"),
                                      {"养老缴费工资"},
                                      CodeColumn("失业参保标志", "BAEAP1"),
                                      CodeColumn("工伤参保标志", "BAEAP3"),
                                      CodeColumn("生育参保标志", "BAEAP5"),
                                      CodeColumn("医疗参保标志", "BAEAP7"),
                                      CodeColumn("工作状态", "AAC008"),
                                      CodeColumn("缴费方式", "AAB033"),
                                      {"从事特殊工种累计月数"},
                                      CodeColumn("特殊工种", "BAEAI3"),
                                      {"建立个人帐户年月"},
                                      {"建帐前累计缴费月数"},
                                      {"建帐前计算实际指数年限"},
                                      {"建帐前个人缴费部分"},
                                      {"个人编号"},
                                      {"建帐前视同缴费月数"},
                                      {"新增或修改标志"},
                                      {"保险手册号"}},
                          .TranslateStatus = false};
        // The yearly base and month columns are appended after the 45 above, all as plain text:
        // 1991 to 1997 bases, then 1991 to 1997 months, then the four 1989 and 1990 columns last.
        // That gives 45 + 7 + 7 + 4 = 63 columns.
        static const char* const kBases[] = {"1991年缴费基数", "1992年缴费基数", "1993年缴费基数",
                                             "1994年缴费基数", "1995年缴费基数", "1996年缴费基数",
                                             "1997年缴费基数"};
        static const char* const kMonths[] = {"1991年缴费月数", "1992年缴费月数", "1993年缴费月数",
                                              "1994年缴费月数", "1995年缴费月数", "1996年缴费月数",
                                              "1997年缴费月数"};
        for (const char* title : kBases) d.Columns.push_back({title});
        for (const char* title : kMonths) d.Columns.push_back({title});
        for (const char* title :
             {"1989年缴费基数", "1990年缴费基数", "1989年缴费月数", "1990年缴费月数"})
            d.Columns.push_back({title});
        return d;
    }();
    return d;
}

// Built from the description on the first call and kept, so the returned reference stays valid for
// the program's life.
const std::vector<std::string>& ActiveStaffColumnTitles() {
    static const std::vector<std::string> titles = DescribedTitles(ActiveStaffColumns());
    return titles;
}

// A null list is left alone. Otherwise the four date fields are reformatted and the code fields
// translated, with the flags BAEAP1 to BAEAP7 using BAEAF1's table.
void PrepareActiveStaffList(TDataTable* list) { PrepareDescribedRows(ActiveStaffColumns(), list); }

}  // namespace pwmt

// Test tooling, not part of PWMT.
#include "agency/Dictionary.h"

#include "foundation/TextUtil.h"

namespace pwmt::agency {

namespace {

// The regions of the region login: code, caption, and the short name the
// unit names carry.
struct Region {
    // The first character of a unit number, which selects the region.
    char Code;
    const char* Caption;
    const char* Short;
};
// Each code appears once. RegionOfficeOf falls back to index 1, so reordering the table changes
// the default region as well as the order of the BIAA05 entries in the reply.
const Region kRegions[] = {
    {'0', "岚江省", "岚江"},   {'1', "棠陵地区", "棠陵"}, {'4', "梧川地区", "梧川"},
    {'8', "岙北地区", "岙北"}, {'5', "汀湾地区", "汀湾"}, {'6', "屿青地区", "屿青"},
    {'9', "溪云地区", "溪云"}, {'7', "埠石地区", "埠石"}, {'3', "沙白地区", "沙白"},
    {'2', "澜港地区", "澜港"},
};

// Entries keep this order in the reply. The region entries are appended last, one per table row.
std::vector<DictionaryEntry> Build() {
    std::vector<DictionaryEntry> d = {
        {"AAC004", "1", "男"},
        {"AAC004", "2", "女"},
        {"AAC004", "9", "未说明性别"},
        {"AAC005", "01", "汉族"},
        {"AAC005", "02", "蒙古族"},
        {"AAC005", "03", "回族"},
        {"AAC005", "04", "藏族"},
        {"AAC005", "05", "维吾尔族"},
        {"AAC005", "06", "苗族"},
        {"AAC005", "08", "壮族"},
        {"AAC005", "10", "朝鲜族"},
        {"AAC005", "11", "满族"},
        {"AAC005", "97", "其他"},
        {"AAC011", "11", "研究生"},
        {"AAC011", "21", "大学本科"},
        {"AAC011", "31", "大学专科"},
        {"AAC011", "41", "中等专科"},
        {"AAC011", "61", "高中"},
        {"AAC011", "71", "初中"},
        {"AAC011", "81", "小学"},
        {"AAC011", "90", "其他"},
        // 农民 is "002": the batch import's farmer-worker rule checks it.
        {"AAC012", "001", "工人"},
        {"AAC012", "002", "农民"},
        {"AAC012", "003", "干部"},
        {"AAC012", "004", "个体劳动者"},
        // 农民工 is "004", likewise.
        {"BAEAF7", "001", "普通职工"},
        {"BAEAF7", "002", "管理人员"},
        {"BAEAF7", "003", "专业技术人员"},
        {"BAEAF7", "004", "农民工"},
        {"AAC013", "11", "城镇合同制职工"},
        {"AAC013", "12", "农民合同制职工"},
        {"AAC013", "13", "临时工"},
        {"AAC013", "14", "劳务派遣人员"},
        // "999" is what a first enrolment sends when nothing is chosen.
        {"AAC014", "001", "正高级"},
        {"AAC014", "002", "副高级"},
        {"AAC014", "003", "中级"},
        {"AAC014", "004", "初级"},
        {"AAC014", "999", "无"},
        {"AAC015", "001", "高级技师"},
        {"AAC015", "002", "技师"},
        {"AAC015", "003", "高级工"},
        {"AAC015", "004", "中级工"},
        {"AAC015", "005", "初级工"},
        {"AAC015", "999", "无"},
        {"AAC020", "001", "厅局级"},
        {"AAC020", "002", "县处级"},
        {"AAC020", "003", "乡科级"},
        {"AAC020", "004", "科员"},
        {"AAC020", "999", "无"},
        {"AAC009", "001", "城镇（非农业户口）"},
        {"AAC009", "002", "农村（农业户口）"},
        {"AAC017", "10", "未婚"},
        {"AAC017", "20", "已婚"},
        {"AAC017", "30", "丧偶"},
        {"AAC017", "40", "离婚"},
        {"AAC017", "90", "未说明婚姻状况"},
        // The insurance flags: the entry windows write "001" and "000".
        {"BAEAF1", "000", "未参保"},
        {"BAEAF1", "001", "参保缴费"},
        {"BAEAF1", "002", "暂停缴费"},
        {"BAEAF1", "003", "终止参保"},
        {"AAC008", "001", "在职"},
        {"AAC008", "002", "退休"},
        {"AAC008", "003", "离休"},
        {"AAC008", "004", "死亡"},
        {"AAB033", "001", "银行托收"},
        {"AAB033", "002", "自行缴纳"},
        {"AAB033", "003", "税务征收"},
        {"BAEAI3", "001", "井下作业"},
        {"BAEAI3", "002", "高空作业"},
        {"BAEAI3", "003", "高温作业"},
        {"BAEAI3", "004", "繁重体力劳动"},
        {"BAEAI3", "005", "其他有害身体健康的工种"},
        {"AAE161", "1", "调出"},
        {"AAE161", "2", "死亡"},
        {"AAE161", "3", "解除劳动关系(含调动)"},
        {"AIC161", "1", "正常退休"},
        {"AIC161", "2", "特殊工种提前退休"},
        {"AIC161", "3", "因病提前退休"},
        {"BAEAN0", "1", "企业退休人员"},
        {"BAEAN0", "2", "机关事业退休人员"},
        {"AAE116", "1", "正常发放"},
        {"AAE116", "2", "暂停发放"},
        {"AAE116", "3", "终止发放"},
        {"AAE143", "1", "正常缴费"},
        {"AAE143", "2", "补缴"},
    };
    // The regions: the agency code "857" and the region code, two zeros.
    for (const Region& r : kRegions)
        d.push_back({"BIAA05", std::string("857") + r.Code + "00", r.Caption});
    return d;
}

}  // namespace

// Built on the first call. A static local is initialised once even when several threads call at
// the same time.
const std::vector<DictionaryEntry>& AgencyDictionary() {
    static const std::vector<DictionaryEntry> entries = Build();
    return entries;
}

// Linear search returning the first match. An unknown type or code gives an empty text.
std::string DictionaryText(const std::string& type, const std::string& code) {
    for (const DictionaryEntry& e : AgencyDictionary())
        if (e.Type == type && e.Code == code) return e.Text;
    return {};
}

// Only the first character of the trimmed unit number counts. An empty number or an unknown first
// character falls back to the second table row.
RegionOffice RegionOfficeOf(const std::string& unit) {
    const std::string u = Trim(unit);
    const Region* region = &kRegions[1];  // no unit number: 棠陵, where the agency started
    for (const Region& r : kRegions)
        if (!u.empty() && u[0] == r.Code) region = &r;
    // For example, a unit starting with '6' gets code "857600".
    const std::string code = std::string("857") + region->Code + "00";
    // Two regions have fixed fields of their own; every other region is built from its short name
    // and digit.
    if (region->Code == '1')
        return {code,
                "棠陵市",
                "芙蓉区",
                "430100",
                "棠陵市社会保险管理服务局",
                "0731-88001234",
                "棠陵市人民中路1号",
                "410005",
                "0731"};
    if (region->Code == '6')
        return {code,
                "屿青市",
                "海湾区",
                "350200",
                "屿青市社会保险管理服务局",
                "0592-26001234",
                "屿青市滨海大道8号",
                "361005",
                "0592"};
    // The other regions: their own names on the same pattern.
    const std::string city = std::string(region->Short) + "市";
    // For example, a unit starting with '3' gets 沙白市, administrative code "353000", postcode
    // "353001" and dialing code "0593".
    const std::string digit(1, region->Code);
    return {code,
            city,
            "中心区",
            "35" + digit + "000",
            city + "社会保险管理服务局",
            "059" + digit + "-88001234",
            city + "人民中路1号",
            "35" + digit + "001",
            "059" + digit};
}

// The region's short name followed by 测试单位, for example 汀湾测试单位 for a unit starting with '5'. An
// empty or unknown number gets plain 测试单位.
std::string AgencyUnitName(const std::string& unit) {
    const std::string u = Trim(unit);
    for (const Region& r : kRegions)
        if (!u.empty() && u[0] == r.Code) return std::string(r.Short) + "测试单位";
    return "测试单位";
}

}  // namespace pwmt::agency

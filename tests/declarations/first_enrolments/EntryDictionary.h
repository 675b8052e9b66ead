#pragma once
// The texts the first-enrolment entry window picks by name, each with a code
// of its own, so a sent code tells which text was chosen.
#include "support/DictionaryTexts.h"

namespace pwmt::test {

inline void LoadEntryDictionary() {
    LoadDictionaryTexts({{"AAC004", "1", "男"},
                         {"AAC004", "2", "女"},
                         {"AAC005", "01", "汉族"},
                         {"AAC005", "02", "蒙古族"},
                         {"AAC011", "21", "大学本科"},
                         {"AAC012", "001", "工人"},
                         {"AAC012", "002", "农民"},
                         {"BAEAF7", "001", "普通职工"},
                         {"BAEAF7", "004", "农民工"},
                         {"AAC013", "11", "城镇合同制职工"},
                         {"AAC014", "1", "正高级"},
                         {"AAC015", "1", "高级技师"},
                         {"AAC020", "999", "无"},
                         {"AAC020", "1", "一般职务"},
                         {"AAC009", "001", "城镇（非农业户口）"},
                         {"AAC009", "002", "农村（农业户口）"},
                         {"AAC017", "10", "未婚"},
                         {"AAC008", "001", "在职"},
                         {"AAB033", "003", "税务征收"},
                         {"BIAA05", "857100", "棠陵市本级"},
                         {"BIAA05", "857200", "外区"},
                         {"BAEAI3", "1", "井下"},
                         {"BAEAF1", "001", "参保缴费"},
                         {"BAEAF1", "000", "未参保"}});
}

}  // namespace pwmt::test

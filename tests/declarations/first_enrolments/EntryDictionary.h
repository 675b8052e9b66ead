#pragma once
// The texts the first-enrolment entry window picks by name, each with a code
// of its own, so a sent code tells which text was chosen.
#include <memory>

#include "foundation/UnitUtilBasicData.h"

namespace pwmt::test {

inline void LoadEntryDictionary() {
    TDataTableList reply;
    auto table = std::make_unique<TDataTable>("SJZD_LIST");
    auto add = [&](const char* type, const char* code, const char* desc) {
        auto r = std::make_unique<TDataRecord>();
        r->SetValue("STATUS_TYPE", type);
        r->SetValue("STATUS_CODE", code);
        r->SetValue("STATUS_DESC", desc);
        table->AddRecord(std::move(r));
    };
    add("AAC004", "1", "男");
    add("AAC004", "2", "女");
    add("AAC005", "01", "汉族");
    add("AAC005", "02", "蒙古族");
    add("AAC011", "21", "大学本科");
    add("AAC012", "001", "工人");
    add("AAC012", "002", "农民");
    add("BAEAF7", "001", "普通职工");
    add("BAEAF7", "004", "农民工");
    add("AAC013", "11", "城镇合同制职工");
    add("AAC014", "1", "正高级");
    add("AAC015", "1", "高级技师");
    add("AAC020", "999", "无");
    add("AAC020", "1", "一般职务");
    add("AAC009", "001", "城镇（非农业户口）");
    add("AAC009", "002", "农村（农业户口）");
    add("AAC017", "10", "未婚");
    add("AAC008", "001", "在职");
    add("AAB033", "003", "税务征收");
    add("BIAA05", "857100", "棠陵市本级");
    add("BIAA05", "857200", "外区");
    add("BAEAI3", "1", "井下");
    add("BAEAF1", "001", "参保缴费");
    add("BAEAF1", "000", "未参保");
    reply.AddTable(std::move(table));
    TUtilBasicData::LoadDataDictionary(reply);
}

}  // namespace pwmt::test

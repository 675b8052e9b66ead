/*
 * Keeps the data dictionary as one table per status type listed in kTypes, filled from a reply's
 * SJZD_LIST rows and read back through the generated SystemStatu_ getters. Every read and write of
 * g_tables happens under g_mutex, while LoadDataDictionary builds its new tables in a local array
 * without the lock and swaps them in at the end. A getter hands out a raw pointer into a table
 * g_tables owns, so that pointer lasts only until the next load or free.
 */
#include "foundation/UnitUtilBasicData.h"

#include <array>
#include <memory>
#include <mutex>

#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"

namespace pwmt {

namespace {
// Position here is the slot in g_tables: "AAC004" lives in slot 0, "AAE143" in slot 20.
constexpr std::array<const char*, 21> kTypes = {
    "AAC004", "AAC005", "AAC011", "AAC012", "BAEAF7", "AAC013", "AAC014",
    "AAC015", "AAC020", "AAC009", "AAC017", "BAEAF1", "AAC008", "AAB033",
    "BIAA05", "BAEAI3", "AAE161", "AIC161", "BAEAN0", "AAE116", "AAE143",
};

std::mutex g_mutex;
std::array<std::unique_ptr<TDataTable>, kTypes.size()> g_tables;

// Exact, case-sensitive linear search; -1 for any type not listed.
int TypeIndex(const std::string& type) {
    for (size_t i = 0; i < kTypes.size(); ++i)
        if (type == kTypes[i]) return static_cast<int>(i);
    return -1;
}

// The same "1002" error covers a type outside kTypes and a listed type for which the last load
// brought no rows.
TDataTable* Table(const std::string& type) {
    int i = TypeIndex(type);
    std::lock_guard lock(g_mutex);
    if (i < 0 || !g_tables[static_cast<size_t>(i)])
        throw EASCException("The SystemStatu_" + type + " is nil", "1002");
    return g_tables[static_cast<size_t>(i)].get();
}
}  // namespace

void TUtilBasicData::FreeDataDictionary() {
    std::lock_guard lock(g_mutex);
    for (auto& table : g_tables) table.reset();
}

void TUtilBasicData::LoadDataDictionary(const TDataTableList& reply) {
    // Freeing first means a reply without SJZD_LIST leaves no dictionary at all, and getters
    // called before the final swap below raise "1002".
    FreeDataDictionary();
    const TDataTable* list = reply.FindTable("SJZD_LIST");
    if (!list) throw EASCException("数据字典为空");
    std::array<std::unique_ptr<TDataTable>, kTypes.size()> tables;
    for (int r = 0; r < list->Count(); ++r) {
        const TDataRecord& record = *list->GetRecord(r);
        // Rows of an unlisted type are skipped; a listed type gets a table only once a row carries
        // it, and its rows keep the reply's order.
        int i = TypeIndex(record.GetValue("STATUS_TYPE"));
        if (i < 0) continue;
        auto& table = tables[static_cast<size_t>(i)];
        if (!table) table = std::make_unique<TDataTable>();
        table->AddRecord(CloneRecord(record));
    }
    std::lock_guard lock(g_mutex);
    g_tables = std::move(tables);
}

// #Type turns the getter's suffix into the lookup key, so SystemStatu_BAEAF7 asks for "BAEAF7".
#define PWMT_DICTIONARY_GETTER(Type) \
    TDataTable* TUtilBasicData::SystemStatu_##Type() { return Table(#Type); }
PWMT_DICTIONARY_GETTER(AAC004)
PWMT_DICTIONARY_GETTER(AAC005)
PWMT_DICTIONARY_GETTER(AAC011)
PWMT_DICTIONARY_GETTER(AAC012)
PWMT_DICTIONARY_GETTER(BAEAF7)
PWMT_DICTIONARY_GETTER(AAC013)
PWMT_DICTIONARY_GETTER(AAC014)
PWMT_DICTIONARY_GETTER(AAC015)
PWMT_DICTIONARY_GETTER(AAC020)
PWMT_DICTIONARY_GETTER(AAC009)
PWMT_DICTIONARY_GETTER(AAC017)
PWMT_DICTIONARY_GETTER(BAEAF1)
PWMT_DICTIONARY_GETTER(AAC008)
PWMT_DICTIONARY_GETTER(AAB033)
PWMT_DICTIONARY_GETTER(BIAA05)
PWMT_DICTIONARY_GETTER(BAEAI3)
PWMT_DICTIONARY_GETTER(AAE161)
PWMT_DICTIONARY_GETTER(AIC161)
PWMT_DICTIONARY_GETTER(BAEAN0)
PWMT_DICTIONARY_GETTER(AAE116)
PWMT_DICTIONARY_GETTER(AAE143)
#undef PWMT_DICTIONARY_GETTER

bool TSystemIni::LoadSystemStatus() {
    const char kClass[] = "TSystemIni";
    const char kAction[] = "GET_SYSTEM_STATUS";
    try {
        // Only EASCException is caught below; any other exception leaves this method.
        auto reply = TASCUtilHttp::SendAndParseAction(kAction, rtPlain);
        TUtilBasicData::LoadDataDictionary(*reply);
        return true;
    } catch (const EASCException& e) {
        const std::string text = TUtilSystem::GetErrorMessage(e.Code());
        try {
            TASCUtilLog::LogException(kClass, kClass, e, text, kAction);
        } catch (const std::exception&) {
            // The box below still tells the user.
        }
        TUtilSystem::ShowInfo(e.Message() + " " + text);
        return false;
    }
}

}  // namespace pwmt

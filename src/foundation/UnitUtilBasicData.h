#pragma once
// The data dictionary: the agency's code tables (STATUS_CODE, STATUS_DESC per
// status type), fetched at each successful certificate login and kept for
// the life of the program.
#include <string>

#include "foundation/UnitDataModel.h"

namespace pwmt {

class TUtilBasicData {
public:
    // Replaces the dictionary from a "GET_SYSTEM_STATUS" reply. Without the
    // table SJZD_LIST it raises EASCException and the dictionary stays empty.
    static void LoadDataDictionary(const TDataTableList& reply);
    static void FreeDataDictionary();

    // Each returns its table, or raises EASCException with code "1002" when
    // the type was not loaded. The tables belong to the dictionary.
    static TDataTable* SystemStatu_AAC004();
    static TDataTable* SystemStatu_AAC005();
    static TDataTable* SystemStatu_AAC011();
    static TDataTable* SystemStatu_AAC012();
    static TDataTable* SystemStatu_BAEAF7();
    static TDataTable* SystemStatu_AAC013();
    static TDataTable* SystemStatu_AAC014();
    static TDataTable* SystemStatu_AAC015();
    static TDataTable* SystemStatu_AAC020();
    static TDataTable* SystemStatu_AAC009();
    static TDataTable* SystemStatu_AAC017();
    static TDataTable* SystemStatu_BAEAF1();
    static TDataTable* SystemStatu_AAC008();
    static TDataTable* SystemStatu_AAB033();
    static TDataTable* SystemStatu_BIAA05();
    static TDataTable* SystemStatu_BAEAI3();
    static TDataTable* SystemStatu_AAE161();
    static TDataTable* SystemStatu_AIC161();
    static TDataTable* SystemStatu_BAEAN0();
    static TDataTable* SystemStatu_AAE116();
    static TDataTable* SystemStatu_AAE143();
};

class TASCUtilBasicData : public TUtilBasicData {};

class TSystemIni {
public:
    // "GET_SYSTEM_STATUS" into the dictionary. A failure is logged and shown
    // in an information box; the result is then false.
    static bool LoadSystemStatus();
};

}  // namespace pwmt

#pragma once
// One staff addition as the entry window and the batch import build it, and
// its one conversion to the wire record.
#include <memory>
#include <string>

#include "business/AgencyCode.h"
#include "foundation/UnitDataModel.h"

namespace pwmt {

struct AdditionRecord {
    std::string UnitNo;            // AAB001
    std::string PersonalNo;        // AAC001
    std::string IdNumber;          // AAC002
    std::string Name;              // AAC003
    std::string PensionDate;       // BAEAF2, "yyyy-MM-dd"
    std::string PensionFlag;       // BAEAF1, a code
    std::string UnemploymentDate;  // BAEAP2
    std::string UnemploymentFlag;  // BAEAP1
    std::string InjuryDate;        // BAEAP4
    std::string InjuryFlag;        // BAEAP3: "001" declared, "000" not
    std::string MaternityDate;     // BAEAP6
    std::string MaternityFlag;     // BAEAP5: "001" declared, "000" not
    std::string MedicalDate;       // BAEAP8
    std::string MedicalFlag;       // BAEAP7
    std::string AddDate;           // BAEAD0
    std::string AgencyCode;        // AAB034
    std::string Serial;            // BAEBA7, empty for a new declaration
    std::string InjuryBase;        // BAEA87, as typed
    std::string MaternityBase;     // BAEA89, as typed
    std::string ChangeMark;        // XGBZ

    // The two roads send the same fields in their own orders; the batch
    // import sends no serial number.
    enum class Road { Entry, BatchImport };
    std::unique_ptr<TDataRecord> ToWire(Road road) const;
};

inline constexpr char kDeclaredFlag[] = "001";
inline constexpr char kNotDeclaredFlag[] = "000";

}  // namespace pwmt

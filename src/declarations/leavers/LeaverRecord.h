#pragma once
// One staff leaver as the entry window and the batch import build it, and its
// one conversion to the wire record.
#include <memory>
#include <string>

#include "foundation/UnitDataModel.h"

namespace pwmt {

struct LeaverRecord {
    std::string UnitNo;      // AAB001
    std::string PersonalNo;  // AAC001
    std::string IdNumber;    // AAC002
    std::string Name;        // AAC003
    std::string AgencyCode;  // AAB034
    std::string LeaveDate;   // BAEA26, "yyyy-MM-dd"
    std::string Reason;      // AAE161, a code
    std::string Serial;      // BAEBA8, empty for a new declaration
    bool Insured = false;    // injury or maternity insurance: XGBZ, and BAEA87 on the entry road

    // The two roads send the fields in their own orders; the batch import
    // sends no serial number and no BAEA87.
    enum class Road { Entry, BatchImport };
    std::unique_ptr<TDataRecord> ToWire(Road road) const;
};

}  // namespace pwmt

/*
 * Builds the wire record for one leaver. The road decides where AAB034 falls in the field order
 * and whether BAEBA8 and BAEA87 are sent. BAEA88 and BAEAQ6 take fixed values on both roads, and
 * XGBZ carries the insured mark on both.
 */
#include "declarations/leavers/LeaverRecord.h"

namespace pwmt {

std::unique_ptr<TDataRecord> LeaverRecord::ToWire(Road road) const {
    auto r = std::make_unique<TDataRecord>();
    auto set = [&r](const char* field, const std::string& value) { r->SetValue(field, value); };
    const std::string mark = Insured ? "1" : "0";
    set("AAB001", UnitNo);
    set("AAC001", PersonalNo);
    set("AAC002", IdNumber);
    set("AAC003", Name);
    if (road == Road::Entry) set("AAB034", AgencyCode);
    set("BAEA26", LeaveDate);
    set("AAE161", Reason);
    if (road == Road::BatchImport) set("AAB034", AgencyCode);
    set("BAEA88", "2");
    set("BAEAQ6", "0");
    if (road == Road::Entry) set("BAEBA8", Serial);
    set("XGBZ", mark);
    if (road == Road::Entry) set("BAEA87", mark);
    return r;
}

}  // namespace pwmt

/*
 * Turns one AdditionRecord into a newly allocated wire record, setting each member under its
 * server field code.
 */
#include "declarations/additions/AdditionRecord.h"

namespace pwmt {

std::unique_ptr<TDataRecord> AdditionRecord::ToWire(Road road) const {
    auto r = std::make_unique<TDataRecord>();
    auto set = [&r](const char* field, const std::string& value) { r->SetValue(field, value); };
    set("AAB001", UnitNo);
    set("AAC001", PersonalNo);
    set("AAC002", IdNumber);
    set("AAC003", Name);
    set("BAEAF2", PensionDate);
    set("BAEAF1", PensionFlag);
    set("BAEAP2", UnemploymentDate);
    set("BAEAP1", UnemploymentFlag);
    set("BAEAP4", InjuryDate);
    set("BAEAP3", InjuryFlag);
    set("BAEAP6", MaternityDate);
    set("BAEAP5", MaternityFlag);
    // Both roads send the same fixed values, BAEA88 "2" and BAEAQ6 "0", but set the fields in
    // different orders. Only the entry road sends the serial BAEBA7. Keep each order as it stands.
    if (road == Road::Entry) {
        set("BAEAP8", MedicalDate);
        set("BAEAP7", MedicalFlag);
        set("BAEAD0", AddDate);
        set("AAB034", AgencyCode);
        set("BAEA88", "2");
        set("BAEAQ6", "0");
        set("BAEBA7", Serial);
        set("BAEA87", InjuryBase);
        set("BAEA89", MaternityBase);
    } else {
        set("BAEAP7", MedicalFlag);
        set("BAEAP8", MedicalDate);
        set("BAEA87", InjuryBase);
        set("BAEA89", MaternityBase);
        set("BAEAD0", AddDate);
        set("AAB034", AgencyCode);
        set("BAEA88", "2");
        set("BAEAQ6", "0");
    }
    set("XGBZ", ChangeMark);
    // The caller owns the returned record.
    return r;
}

}  // namespace pwmt

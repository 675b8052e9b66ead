#pragma once
// The addition entry window opened for a new person of the unit, as the list
// opens it on 新增.
#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"

namespace pwmt::test {

// A new entry window for a person of the unit, shown; the caller deletes it.
inline TForm_EditAddEmpleyeeInfo* ShowNewEntry() {
    auto* entry = new TForm_EditAddEmpleyeeInfo();
    AdditionRecord seed;
    seed.UnitNo = kUnit;
    seed.AddDate = seed.PensionDate = "2026-03-05";
    seed.AgencyCode = "857100";
    entry->SetUpNew(seed);
    entry->show();
    return entry;
}

class NewEntryFixture : public AdditionsFixture {
protected:
    void SetUp() override {
        AdditionsFixture::SetUp();
        entry = ShowNewEntry();
    }
    void TearDown() override {
        delete entry;
        AdditionsFixture::TearDown();
    }
    TForm_EditAddEmpleyeeInfo* entry = nullptr;
};

}  // namespace pwmt::test

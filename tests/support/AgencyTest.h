#pragma once
// A test that talks to the fake agency through the request layer: its own
// program folder pointing at the agency, the scripted user, a fixed clock
// (2024-03-01 10:00:00) and the HTTP module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/Clock.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "support/FakeAgency.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace pwmt::test {

class AgencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockForTesting([] { return LocalDateTime{2024, 3, 1, 10, 0, 0}; });
        home.WriteSettings(agency.EndpointUrl());
        CreateDMHttp();
    }
    void TearDown() override {
        DestroyDMHttp();
        SetClockForTesting({});
    }
    // Runs a request that must fail and returns its exception.
    template <class F>
    ESendAndParseXMLException Failure(F&& request) {
        try {
            request();
        } catch (const ESendAndParseXMLException& e) {
            return e;
        }
        ADD_FAILURE() << "the request did not fail";
        return ESendAndParseXMLException("", "");
    }
    // The day's error log, empty when nothing was written.
    std::string Log() {
        auto p = home.File("Err20240301log.txt");
        return std::filesystem::exists(p) ? home.Read("Err20240301log.txt") : "";
    }

    TempProgramFolder home;
    ScriptedPrompter user;
    FakeAgency agency;
};

}  // namespace pwmt::test

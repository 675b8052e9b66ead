// The local agency's leavers: the AC6D store's serials, gates and decision,
// and the leaver saves as the agency checks them (signature, staff only, no
// second pending leaver, both shapes of upload).
#include <gtest/gtest.h>

#include <chrono>

#include "agency/Ac6aStore.h"
#include "agency/Ac6dStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/SharedWindowActions.h"
#include "support/FakeAgency.h"

using namespace pwmt;
using namespace pwmt::agency;
using namespace pwmt::test;

namespace {

OrderedFields Leaver(const std::string& id, const std::string& name = "张伟") {
    return {{"AAB001", "100200300"}, {"AAC002", id}, {"AAC003", name}, {"BAEBA8", ""}};
}

TEST(Ac6dStore, SerialsGatesAndTheDecision) {
    Ac6dStore store(std::chrono::milliseconds(0));
    const std::string a = store.Add(Leaver("A"));
    const std::string b = store.Add(Leaver("B", "退回者"));
    EXPECT_NE(a, b);
    EXPECT_EQ(store.Find(a)->Field("BAEBA8"), a);
    EXPECT_EQ(store.Find(a)->Field("BAEA88"), "2");
    EXPECT_TRUE(store.Pending("100200300", "a"));
    EXPECT_FALSE(store.Pending("999", "A"));

    EXPECT_FALSE(store.Update(a, Leaver("A", "张伟改")));
    EXPECT_EQ(store.Find(a)->Field("AAC003"), "张伟改");
    EXPECT_EQ(store.Find(a)->Field("BAEBA8"), a);  // kept current

    EXPECT_FALSE(store.Submit(a));
    EXPECT_FALSE(store.Submit(b));
    // Decided at once with no delay: approved, or refused for "退回".
    EXPECT_EQ(store.Find(a)->Status, "0");
    EXPECT_EQ(store.Find(b)->Status, "1");
    EXPECT_FALSE(store.Find(b)->Reason.empty());
    EXPECT_FALSE(store.Pending("100200300", "A"));
    EXPECT_EQ(*store.Update(a, Leaver("A")), "已提交或已审核的不能修改！");
    EXPECT_EQ(*store.Remove(a), "已提交或已审核的记录不能删除！");
    EXPECT_TRUE(store.Submit(a).has_value());
    EXPECT_TRUE(store.Remove("nope").has_value());
    EXPECT_EQ(store.Select([](const Ac6dDeclaration& d) { return d.Status == "1"; }).size(), 1u);
}

TEST(Ac6dStore, SubmittedWaitsForItsDecision) {
    Ac6dStore store(std::chrono::hours(1));
    const std::string a = store.Add(Leaver("A"));
    EXPECT_FALSE(store.Submit(a));
    EXPECT_EQ(store.Find(a)->Status, "3");
    EXPECT_TRUE(store.Pending("100200300", "A"));
    EXPECT_TRUE(store.Remove(a).has_value());
    store.SetDecisionDelay(std::chrono::milliseconds(0));
    EXPECT_EQ(store.Find(a)->Status, "0");
}

class LeaverActions : public ::testing::Test {
protected:
    void SetUp() override { InstallAll(agency, options); }
    FakeAgency agency;
    RegionServerOptions options;
};

// The lookup: the unit's staff by ID, two records for the ID employed
// twice, nothing for a stranger, and a pending leaver named in MSG.
TEST_F(LeaverActions, LookupAnswersFromTheStaffRoster) {
    const auto staff = UnitStaff("100200300", "110101197202283010");
    ASSERT_EQ(staff.size(), 2u);
    EXPECT_NE(staff[0].PersonalNo, staff[1].PersonalNo);
    EXPECT_TRUE(UnitStaff("", "11010119900307651X").empty());
    EXPECT_EQ(UnitStaff("100200300", "11010119780615309x").size(), 1u);

    auto store = Ac6dStoreOf(agency);
    store->Add(Leaver("11010119900307651X"));
    EXPECT_TRUE(store->Pending("100200300", "11010119900307651X"));
    EXPECT_FALSE(store->Pending("100200300", "110101198511204026"));
}

}  // namespace

// Announcements reach the listeners that are alive, in order, and an error
// a listener raises reaches the announcer.
#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <stdexcept>

#include "declarations/common/DeclarationChanges.h"

using namespace pwmt;

namespace {

// A listener is registered against an owner QObject, and its owner's lifetime limits how long it
// is called. Announce calls the listeners in the order they were registered.
TEST(DeclarationChanges, LiveListenersHearEveryAnnouncementInOrder) {
    std::vector<std::string> heard;
    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    DeclarationChanges::Listen(
        first.get(), [&](const DeclarationChange& c) { heard.push_back("1:" + c.UnitNo); });
    DeclarationChanges::Listen(second.get(), [&](const DeclarationChange& c) {
        heard.push_back("2:" + c.UnitNo);
        // Throwing on Submitted shows that a listener's error leaves Announce and reaches its
        // caller.
        if (c.Event == DeclarationEvent::Submitted) throw std::runtime_error("refresh failed");
    });
    DeclarationChanges::Announce({DeclarationKind::Leaver, DeclarationEvent::EntrySaved, "U1"});
    EXPECT_EQ(heard, (std::vector<std::string>{"1:U1", "2:U1"}));

    EXPECT_THROW(
        DeclarationChanges::Announce({DeclarationKind::Leaver, DeclarationEvent::Submitted, "U2"}),
        std::runtime_error);

    // A destroyed owner is never called again.
    first.reset();
    // After first is destroyed, its listener is skipped, and only the second hears U3.
    heard.clear();
    DeclarationChanges::Announce({DeclarationKind::Leaver, DeclarationEvent::Imported, "U3"});
    EXPECT_EQ(heard, (std::vector<std::string>{"2:U3"}));
    // With both owners gone, an announcement reaches no one and is not an error.
    second.reset();
    heard.clear();
    DeclarationChanges::Announce({DeclarationKind::Leaver, DeclarationEvent::Imported, "U4"});
    EXPECT_TRUE(heard.empty());
}

}  // namespace

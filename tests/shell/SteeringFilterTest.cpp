// Which pages may steer the client: only a page on the host of a trusted
// address, as a browser reads the page's address.
#include <gtest/gtest.h>

#include <QString>

#include "shell/SteeringFilter.h"

using namespace pwmt;

TEST(SteeringFilter, OnlyAPageOnATrustedHostSteers) {
    const struct {
        const char* what;
        const char* page;
        std::vector<std::string> trusted;
        bool steers;
    } cases[] = {
        {"the agency's page", "http://Agency.example/x?a=1", {"http://agency.example/"}, true},
        {"another host", "http://evil.example/agency.example", {"http://agency.example/"}, false},
        {"the agency as user name",
         "http://agency.example@evil.example/",
         {"http://agency.example/"},
         false},
        // QUrl guesses "eve" from an address it cannot read; a browser goes to "evil".
        {"an address QUrl cannot read", "http://agency@eve:pl2@evil/", {"http://eve/"}, false},
        {"a trusted address QUrl cannot read", "http://eve/", {"http://a@eve:pl2@evil/"}, false},
        {"no host", "about:blank", {"http://agency.example/"}, false},
        {"nothing trusted", "http://agency.example/", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTrustedSteeringHost(QString::fromUtf8(c.page), c.trusted), c.steers) << c.what;
}

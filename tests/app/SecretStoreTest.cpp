// The proxy password's store: the Secret Service when one answers, memory
// for the run otherwise; never the registry file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/Registry.h"
#include "platform/secret/LibsecretStore.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;

namespace {
// Saves one environment variable when built and restores it when destroyed, so a case's change to
// the bus address does not leak into later cases or tests.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // The comma expression keeps the old value and marks it present; a variable that is set
        // but empty still counts as present.
        if (const char* v = std::getenv(name)) old_ = v, had_ = true;
    }
    ~EnvGuard() {
        // A variable that was unset before is removed again, not set to an empty value.
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};
}  // namespace

TEST(SecretStore, WithoutAServiceThePasswordLivesInMemoryOnly) {
    struct Case {
        const char* bus;  // nullptr: no session bus at all
    } cases[] = {{nullptr}, {"unix:path=/nonexistent/bus"}};
    for (const auto& c : cases) {
        // Declared inside the loop so the address is restored at the end of each case, before the
        // next case sets it.
        EnvGuard guard("DBUS_SESSION_BUS_ADDRESS");
        if (c.bus)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", c.bus, 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

        test::TempProgramFolder home;
        LibsecretStore store;
        // The store is registered globally and unregistered at the end of the case, so no later
        // test reaches this local object after it is destroyed.
        SetSecretStore(&store);
        {
            Registry reg;
            ASSERT_TRUE(reg.OpenKey(
                "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
            // Writing and reading back the same text shows the password survives the round trip
            // with no service answering.
            reg.WriteString("ProxyUsrPwd", "p@ss word");
            EXPECT_EQ(reg.ReadString("ProxyUsrPwd"), "p@ss word");
            EXPECT_FALSE(store.ServiceAvailable());
            // The registry file's bytes must not contain any part of the password.
            EXPECT_EQ(test::ReadFileBytes(Registry::StoreFile()).find("p@ss"), std::string::npos);
            EXPECT_TRUE(reg.DeleteValue("ProxyUsrPwd"));
            // After deletion the in-memory copy is gone too, so the read gives an empty string.
            EXPECT_EQ(reg.ReadString("ProxyUsrPwd"), "");
        }
        SetSecretStore(nullptr);
    }
}

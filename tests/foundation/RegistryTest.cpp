/*
 * Checks the Registry store: keys are created only on request, and key paths and value names match
 * without regard to case. Values keep their type and survive a new Registry instance. The store
 * file is kept at mode 0600. SeedInstalledValues writes installed values once per profile. Each
 * test runs inside its own TempProgramFolder, so the store starts empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/IniFile.h"
#include "foundation/Registry.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using pwmt::test::TempProgramFolder;

TEST(Registry, OpenDoesNotCreateOpenOrCreateDoes) {
    TempProgramFolder home;
    Registry reg;
    // Opening with create set to false must fail and leave no key behind. The following KeyExists
    // check proves that nothing was written.
    EXPECT_FALSE(reg.OpenKey("\\Software\\PWMT\\Test", false));
    EXPECT_FALSE(reg.KeyExists("\\Software\\PWMT\\Test"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\PWMT\\Test", true));
    // A fresh instance sees the key through a path with no leading backslash and different case.
    EXPECT_TRUE(Registry().KeyExists("Software\\pwmt\\test"));  // paths without regard to case
    Registry machine(RegistryRoot::LocalMachine);
    EXPECT_FALSE(machine.KeyExists("\\Software\\PWMT\\Test"));  // roots are apart
}

TEST(Registry, ValuesKeepTheirTypeAndSurviveNewInstances) {
    TempProgramFolder home;
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\PWMT", true));
        // The string mixes non-ASCII text, a backslash, '=' and a newline. The store is an
        // INI-style file (its sections are edited through IniFile below), so these characters must
        // round-trip through it unchanged.
        reg.WriteString("Dir", "C:\\下载\\a=b\nline2");
        reg.WriteInteger("N", 42);
    }
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\PWMT"));
    EXPECT_EQ(reg.ReadString("dir"), "C:\\下载\\a=b\nline2");
    EXPECT_EQ(reg.ReadInteger("N"), 42);
    // ReadInteger throws both for a value stored as a string and for a missing value. ReadString
    // on a missing value returns an empty string instead.
    EXPECT_THROW(reg.ReadInteger("Dir"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_TRUE(reg.DeleteValue("N"));
    EXPECT_FALSE(reg.ValueExists("N"));
    EXPECT_TRUE(reg.ValueExists("Dir"));

    struct stat st {};
    ASSERT_EQ(::stat(Registry::StoreFile().c_str(), &st), 0);
    // Only the owner may read or write the store (0600).
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

// What an installation provides is written on the first run of a profile only:
// a value the user already has stays, and a key removed later stays removed.
TEST(Registry, InstalledValuesAreSeededOncePerProfile) {
    TempProgramFolder home;
    const std::string ie = "Software\\Microsoft\\Internet Explorer";
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Mine", true));
        reg.WriteString("Kept", "user's own");
    }
    const std::vector<InstalledValue> values = {
        {RegistryRoot::CurrentUser, ie, "DownLoad Directory", "/home/clerk/下载"},
        {RegistryRoot::CurrentUser, "Software\\Mine", "Kept", "installer's"},
    };
    // The user's existing "Kept" value must win over the installer's value, and the missing
    // Internet Explorer key gets created.
    ASSERT_TRUE(Registry::SeedInstalledValues(values));
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(ie));
    EXPECT_EQ(reg.ReadString("DownLoad Directory"), "/home/clerk/下载");
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Mine"));
    EXPECT_EQ(reg.ReadString("Kept"), "user's own");
    struct stat st {};
    ASSERT_EQ(::stat(Registry::StoreFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);

    // The key goes away later (removed by hand): a second run does not bring it back.
    IniFile(Registry::StoreFile()).EraseSection("HKEY_CURRENT_USER\\" + ie);
    ASSERT_FALSE(Registry().KeyExists(ie));
    // The second seeding still reports success, but the erased key is not recreated, because
    // seeding happens only on a profile's first run.
    EXPECT_TRUE(Registry::SeedInstalledValues(values));
    EXPECT_FALSE(Registry().KeyExists(ie));
}

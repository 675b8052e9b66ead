#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Registry.h"
#include "TempProgramFolder.h"

using namespace pwmt;
using pwmt::test::TempProgramFolder;

TEST(Registry, OpenDoesNotCreateOpenOrCreateDoes) {
    TempProgramFolder home;
    Registry reg;
    EXPECT_FALSE(reg.OpenKey("\\Software\\PWMT\\Test", false));
    EXPECT_FALSE(reg.KeyExists("\\Software\\PWMT\\Test"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\PWMT\\Test", true));
    EXPECT_TRUE(Registry().KeyExists("Software\\pwmt\\test"));  // paths without regard to case
    Registry machine(RegistryRoot::LocalMachine);
    EXPECT_FALSE(machine.KeyExists("\\Software\\PWMT\\Test"));  // roots are apart
}

TEST(Registry, ValuesKeepTheirTypeAndSurviveNewInstances) {
    TempProgramFolder home;
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\PWMT", true));
        reg.WriteString("Dir", "C:\\下载\\a=b\nline2");
        reg.WriteInteger("N", 42);
    }
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\PWMT"));
    EXPECT_EQ(reg.ReadString("dir"), "C:\\下载\\a=b\nline2");
    EXPECT_EQ(reg.ReadInteger("N"), 42);
    EXPECT_THROW(reg.ReadInteger("Dir"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_TRUE(reg.DeleteValue("N"));
    EXPECT_FALSE(reg.ValueExists("N"));
    EXPECT_TRUE(reg.ValueExists("Dir"));

    struct stat st {};
    ASSERT_EQ(::stat(Registry::StoreFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

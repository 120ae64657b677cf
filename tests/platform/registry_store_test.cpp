/*
 * RegistryStore keeps registry-style values in a folder. Key paths match without regard to case.
 * An empty value name is the key's default value. Hives are kept apart. Reading an absent value
 * returns "" and clears the found flag.
 */
#include "platform/registry_store.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using darvell::RegistryStore;
using Hive = darvell::RegistryStore::Hive;

TEST(RegistryStore, KeepsValuesPerHiveAndKey) {
    darvell::testing::TempFolder dir;
    RegistryStore reg(dir.path() + "reg");
    const QString key = QStringLiteral("\\SOFTWARE\\(주)Maroven\\darvell");
    EXPECT_FALSE(reg.key_exists(Hive::CurrentUser, key));
    ASSERT_TRUE(reg.write(Hive::CurrentUser, key, "tel", "0212345678"));
    ASSERT_TRUE(reg.write(Hive::CurrentUser, key, "", "default value"));
    EXPECT_TRUE(
        reg.key_exists(Hive::CurrentUser, QStringLiteral("software\\(주)maroven\\DARVELL")));
    EXPECT_EQ(reg.read(Hive::CurrentUser, key, "TEL"), "0212345678");
    EXPECT_EQ(reg.read(Hive::CurrentUser, key, ""), "default value");
    // found starts true, so the test shows that read sets it to false.
    bool found = true;
    EXPECT_EQ(reg.read(Hive::LocalMachine, key, "tel", &found), "");
    EXPECT_FALSE(found);
    ASSERT_TRUE(reg.remove_value(Hive::CurrentUser, key, "tel"));
    reg.read(Hive::CurrentUser, key, "tel", &found);
    EXPECT_FALSE(found);
}

// The entry's names; the store operations run against a real Secret Service in tests/e2e/vault.
#include "shared-signin/src/vault_entry.h"

#include <gtest/gtest.h>

namespace velka::signin {
namespace {

TEST(OpenVaultEntry, NamesTheSharedGenericCredential) {
  const auto entry = open_vault_entry(VaultNames{"velka.test.desktop", "shared"});
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->target_name, "shared.velka.test.desktop");
  EXPECT_EQ(entry->user_name, "shared");
  EXPECT_EQ(entry->service, "velka.test.desktop");
  EXPECT_EQ(entry->account, "shared");
}

TEST(OpenVaultEntry, FailsOnlyForNamesTheStoreCannotHold) {
  EXPECT_FALSE(open_vault_entry(VaultNames{"", "shared"}).ok());
  EXPECT_FALSE(write_vault_entry(VaultNames{"", "shared"}, "{}").ok());
  EXPECT_FALSE(delete_vault_entry(VaultNames{"velka.test.desktop", ""}).ok());
}

TEST(WriteVaultEntry, RefusesATooLongTextBeforeTheStoreIsCalled) {
  // No Secret Service is reachable here either way; the refusal must come first and say why.
  const auto written =
      write_vault_entry(VaultNames{"velka.test.desktop", "shared"}, std::string(1281, 'x'));
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().text.find("too long"), std::string::npos) << written.error().text;
}

}  // namespace
}  // namespace velka::signin

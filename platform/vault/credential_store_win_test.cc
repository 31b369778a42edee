// The credential store on Windows Credential Manager, run under Wine in CI. Other programs read
// and write the same generic credential, so the layout is read back with the Win32 API itself.
#include <windows.h>

#include <wincred.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os/process.h"
#include "platform/os/wide.h"
#include "platform/vault/credential_store.h"

namespace velka::platform {
namespace {

class CredentialStoreWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // A service of the test's own, so that no real entry is touched.
    auto entry =
        open_credential("velka.test.vault-" + std::to_string(current_process_id()), "shared");
    ASSERT_TRUE(entry.ok());
    entry_ = *entry;
    target_ = to_wide(entry_.target_name);
  }
  void TearDown() override { CredDeleteW(target_.c_str(), CRED_TYPE_GENERIC, 0); }

  // Writes a blob of raw bytes under the entry's name, as another program might.
  void plant_blob(const std::string& bytes) {
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target_.data();
    credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
  }

  CredentialEntry entry_;
  std::wstring target_;
};

TEST_F(CredentialStoreWin, WritesTheSharedLayout) {
  const std::string text = "{\"v\":1,\"user_id\":\"u-1\",\"x\":\"\xD8\xA7\"}";
  ASSERT_TRUE(write_credential(entry_, text).ok());

  PCREDENTIALW stored = nullptr;
  ASSERT_TRUE(CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &stored)) << GetLastError();
  EXPECT_EQ(stored->Flags, 0u);
  EXPECT_EQ(stored->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(std::wstring(stored->TargetName), L"shared." + to_wide(entry_.service));
  EXPECT_EQ(std::wstring(stored->UserName), L"shared");
  EXPECT_EQ(stored->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(stored->AttributeCount, 0u);
  EXPECT_TRUE(stored->TargetAlias == nullptr || stored->TargetAlias[0] == L'\0');
  ASSERT_NE(stored->Comment, nullptr);
  EXPECT_FALSE(std::wstring(stored->Comment).empty());
  // UTF-16LE, no byte-order mark, no terminator: two bytes per unit of the text, nothing else.
  const std::wstring units = to_wide(text);
  ASSERT_EQ(stored->CredentialBlobSize, units.size() * 2);
  std::string expected;
  for (wchar_t unit : units) {
    expected.push_back(static_cast<char>(unit & 0xFF));
    expected.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->CredentialBlob),
                        stored->CredentialBlobSize),
            expected);
  CredFree(stored);

  auto read = read_credential(entry_);
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(read->value_or(""), text);
}

TEST_F(CredentialStoreWin, MissingEntryIsNoEntryAndDeletingTwiceSucceeds) {
  auto missing = read_credential(entry_);
  ASSERT_TRUE(missing.ok()) << missing.error().text;
  EXPECT_FALSE(missing->has_value());
  ASSERT_TRUE(write_credential(entry_, "x").ok());
  EXPECT_EQ(remove_credential(entry_).value(), true);
  auto again = remove_credential(entry_);
  ASSERT_TRUE(again.ok()) << again.error().text;
  EXPECT_EQ(*again, false);
}

TEST_F(CredentialStoreWin, RefusesMoreThan2560BytesAndKeepsTheEntry) {
  ASSERT_TRUE(write_credential(entry_, "before").ok());
  EXPECT_FALSE(write_credential(entry_, std::string(1281, 'a')).ok());
  EXPECT_EQ(read_credential(entry_)->value_or(""), "before");
  // 1280 units of two bytes: exactly the limit.
  ASSERT_TRUE(write_credential(entry_, std::string(1280, 'a')).ok());
  EXPECT_EQ(read_credential(entry_)->value_or("").size(), 1280u);
  // A character outside the BMP takes four bytes: 639 of them and two units more do not fit.
  std::string wide;
  for (int i = 0; i < 640; ++i) wide += "\xF0\x9F\x98\x80";
  EXPECT_FALSE(write_credential(entry_, wide + "a").ok());
  EXPECT_TRUE(write_credential(entry_, wide).ok());
}

TEST_F(CredentialStoreWin, ABlobThatIsNoTextIsAnErrorNotAMissingEntry) {
  plant_blob("abc");  // odd length
  auto odd = read_credential(entry_);
  ASSERT_FALSE(odd.ok());
  plant_blob(std::string("\x00\xD8", 2));  // a lone high surrogate
  EXPECT_FALSE(read_credential(entry_).ok());
  plant_blob("");  // an empty secret is the empty text
  auto empty = read_credential(entry_);
  ASSERT_TRUE(empty.ok()) << empty.error().text;
  EXPECT_EQ(empty->value_or("x"), "");
}

}  // namespace
}  // namespace velka::platform

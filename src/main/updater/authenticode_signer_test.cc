#include "src/main/updater/authenticode_signer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/sha256.h"
#include "src/main/updater/update_texts.h"

namespace velka::updater {
namespace {

using platform::AuthenticodeCheck;
using platform::AuthenticodeVerdict;

std::string sha256_upper(const std::string& bytes) {
  platform::Sha256 sha;
  sha.update(bytes);
  return normalize_certificate_hash(platform::Sha256::hex(*sha.finish()));
}

TEST(AuthenticodeSignerTest, NormalizesTheWaysACertificateHashIsWritten) {
  const std::string hex = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
  std::string colons;
  for (size_t i = 0; i < hex.size(); i += 2) colons += (i ? ":" : "") + hex.substr(i, 2);
  EXPECT_EQ(normalize_certificate_hash(hex), upper);
  EXPECT_EQ(normalize_certificate_hash(colons), upper);
  EXPECT_EQ(normalize_certificate_hash(" " + hex.substr(0, 32) + " " + hex.substr(32)), upper);
  EXPECT_EQ(normalize_certificate_hash(""), "");
  EXPECT_EQ(normalize_certificate_hash(hex.substr(0, 40)), "") << "a SHA-1 thumbprint";
  EXPECT_EQ(normalize_certificate_hash(hex + "00"), "");
  EXPECT_EQ(normalize_certificate_hash("0x" + hex.substr(2)), "");
  EXPECT_EQ(normalize_certificate_hash(hex.substr(1) + "g"), "");
}

TEST(AuthenticodeSignerTest, OnlyATrustedSignatureByThePublisherCertificateIsAccepted) {
  const std::string publisher = "publisher certificate DER";
  const std::string publisher_hash = sha256_upper(publisher);

  AuthenticodeCheck trusted{AuthenticodeVerdict::kTrusted, 0, publisher, "CN=Velka"};
  EXPECT_TRUE(authenticode_accepts(trusted, publisher_hash));

  struct Case {
    AuthenticodeCheck check;
    std::string expected_hash;
    std::string_view refusal;
    const char* what;
  };
  const Case cases[] = {
      {{AuthenticodeVerdict::kTrusted, 0, "another certificate", "CN=Velka"},
       publisher_hash,
       kSignatureInvalid,
       "a trusted signer with the publisher's name but another certificate"},
      {trusted, "", kSignatureInvalid, "no certificate to hold it to"},
      {{AuthenticodeVerdict::kTrusted, 0, "", ""},
       sha256_upper(""),
       kSignatureInvalid,
       "no signer certificate, even if the hash of nothing is asked for"},
      {{AuthenticodeVerdict::kUntrusted, long(0x80096010), publisher, "CN=Velka"},
       publisher_hash,
       kSignatureInvalid,
       "a wrong digest with the publisher's certificate"},
      {{AuthenticodeVerdict::kNotSigned, long(0x800B0100), "", ""},
       publisher_hash,
       kSignatureMissing,
       "unsigned"},
      {{AuthenticodeVerdict::kUnreadable, 2, "", ""},
       publisher_hash,
       kSignatureUnreadable,
       "unreadable"},
      {{AuthenticodeVerdict::kUnsupported, 0, "", ""},
       publisher_hash,
       kSignatureWindowsOnly,
       "a system that cannot judge Authenticode"},
  };
  for (const Case& c : cases) {
    const auto answer = authenticode_accepts(c.check, c.expected_hash);
    ASSERT_FALSE(answer) << c.what;
    EXPECT_EQ(answer.error().text, c.refusal) << c.what;
  }
}

}  // namespace
}  // namespace velka::updater

#include "config/authorize.h"

#include <gtest/gtest.h>

#include "config/framework_commands.h"
#include "config/shell_permissions.h"
#include "platform/url/url.h"

namespace velka::config {
namespace {

class AuthorizeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto built = build_command_authority(framework_command_groups());
    ASSERT_TRUE(built) << built.error().text;
    authority_ = new CommandAuthority(std::move(built.value()));
  }
  static void TearDownTestSuite() { delete authority_; }
  static CommandAuthority* authority_;
};
CommandAuthority* AuthorizeTest::authority_ = nullptr;

using platform::CallOrigin;

// The origin of `url` as the window service reports it for the page showing `url`; a URL of an
// opaque origin never reaches the table, so it is not asked about here.
CallOrigin remote(std::string_view url) {
  auto parsed = platform::url_parse(url);
  EXPECT_TRUE(parsed) << url;
  const platform::UrlOrigin origin = platform::url_origin(*parsed);
  EXPECT_FALSE(origin.opaque) << url;
  return CallOrigin{false, origin.scheme, origin.host, origin.port};
}
const CallOrigin kLocal{true, "", "", std::nullopt};

std::string describe(const CallOrigin& o) {
  if (o.local) return "local";
  return o.scheme + "://" + o.host + (o.port ? ":" + std::to_string(*o.port) : "");
}

TEST_F(AuthorizeTest, TableOfWindowLabelsAndOrigins) {
  struct Origin {
    CallOrigin origin;
    bool allowed;
  } origins[] = {
      {remote("https://" VELKA_PLATFORM_HOST), true},
      {remote("https://" VELKA_PLATFORM_HOST ":443"), true},  // the default port, spelt out
      {remote("https://" VELKA_PLATFORM_HOST "/app/inventory?x=1#y"), true},
      {remote("https://" VELKA_SECOND_HOST), true},
      {remote("https://x." VELKA_MAKER_DOMAIN), true},
      {remote("https://a.b." VELKA_MAKER_DOMAIN), true},
      {remote("https://X." VELKA_MAKER_DOMAIN), true},  // the parser lower-cases hosts
      {kLocal, true},
      {remote("https://" VELKA_MAKER_DOMAIN), false},  // the bare maker domain
      {remote("http://" VELKA_PLATFORM_HOST), false},
      {remote("https://" VELKA_PLATFORM_HOST ":8443"), false},
      {remote("wss://" VELKA_PLATFORM_HOST), false},
      {remote("https://foreign.test"), false},
      {remote("https://evil" VELKA_MAKER_DOMAIN), false},
      {remote("https://" VELKA_PLATFORM_HOST ".foreign.test"), false},
      {remote("https://127.0.0.1"), false},
      // The local scheme's address seen as a remote page is not the local origin.
      {CallOrigin{false, "velka", "localhost", std::nullopt}, false},
  };
  struct Window {
    const char* label;
    bool allowed;
  } windows[] = {
      {"main", true},  {"velka-battle-1", true}, {"private-x", true}, {"velka-game", false},
      {"Main", false}, {"velka-battle", false},  {"", false},
  };
  for (const char* command : {"velka_gate_open", "velka_signin_mint", "plugin:event|listen"}) {
    for (const auto& o : origins) {
      for (const auto& w : windows) {
        const bool want = o.allowed && w.allowed;
        auto got = authorize(*authority_, command, w.label, w.label, o.origin);
        EXPECT_EQ(got.ok(), want) << command << " from window " << w.label << " at "
                                  << describe(o.origin);
        if (!got.ok()) {
          EXPECT_EQ(got.error().text, std::string("Command ") + command + " not allowed by ACL");
        }
      }
    }
  }
}

TEST_F(AuthorizeTest, LumoCommandsPassTheTable) {
  for (const char* command : {"lumo_devtools", "lumo_private_window", "lumo_set_options"}) {
    EXPECT_TRUE(
        authorize(*authority_, command, "main", "main", remote("https://" VELKA_PLATFORM_HOST)))
        << command;
  }
}

TEST_F(AuthorizeTest, NamesInNoManifestAreNotAllowed) {
  for (const char* command : {"velka_gate_opn", "VELKA_GATE_OPEN", "velka_gate_open ", "velka_", "",
                              "plugin:event|emit_everything", "listen"}) {
    auto got = authorize(*authority_, command, "main", "main", kLocal);
    ASSERT_FALSE(got.ok()) << command;
    EXPECT_EQ(got.error().text, std::string("Command ") + command + " not allowed by ACL");
  }
}

TEST_F(AuthorizeTest, MatchingGrantsNameTheGrantThatLetACallThrough) {
  const auto& grants = authority_->allowed_commands.at("velka_app_ready");
  auto local = matching_grants(grants, "main", "main", kLocal);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_TRUE(local[0]->local);
  auto sub =
      matching_grants(grants, "private-x", "private-x", remote("https://q." VELKA_MAKER_DOMAIN));
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0]->remote->text, "https://*." VELKA_MAKER_DOMAIN);
  // The platform host is also a subdomain of the maker's domain: two grants match.
  EXPECT_EQ(matching_grants(grants, "main", "main", remote("https://" VELKA_PLATFORM_HOST)).size(),
            2u);
}

TEST(AuthorizeDenyTest, ADenyGrantWinsOverEveryAllowGrant) {
  auto manifests = framework_manifests({{"event", {"listen"}}});
  manifests.emplace(std::string(kAppManifestKey), one_command_manifest({"velka_app_ready"}, false));
  Capability allow;
  allow.windows = {"*"};
  allow.local = true;
  allow.permissions = {"allow-velka-app-ready"};
  Capability deny;
  deny.windows = {"main"};
  deny.local = true;
  deny.permissions = {"deny-velka-app-ready"};
  auto authority = resolve_command_authority(manifests, {allow, deny});
  ASSERT_TRUE(authority) << authority.error().text;
  EXPECT_FALSE(authorize(*authority, "velka_app_ready", "main", "main", kLocal));
  EXPECT_TRUE(authorize(*authority, "velka_app_ready", "other", "other", kLocal));
}

}  // namespace
}  // namespace velka::config

#include "config/permission_table.h"

#include <gtest/gtest.h>

#include "config/framework_commands.h"
#include "config/shell_permissions.h"

namespace velka::config {
namespace {

TEST(GlobPatternTest, StarStandsForAnyRun) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  } cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"velka-battle-*", "velka-battle-", true},
      {"velka-battle-*", "velka-battle-1", true},
      {"velka-battle-*", "velka-battle", false},
      {"velka-battle-*", "xvelka-battle-1", false},
      {"private-*", "private-x", true},
      {"private-*", "private", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*", "", true},
      {"**", "anything", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GlobPattern{c.pattern}.matches(c.label), c.match) << c.pattern << " ~ " << c.label;
  }
}

TEST(RemotePatternTest, CompilesOriginsAndSubdomainPatterns) {
  auto plain = RemotePattern::compile("https://panel.velka.test");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->scheme, "https");
  EXPECT_EQ(plain->host, "panel.velka.test");
  EXPECT_FALSE(plain->any_subdomain);
  EXPECT_FALSE(plain->port);

  auto wild = RemotePattern::compile("https://*.velka.test");
  ASSERT_TRUE(wild);
  EXPECT_TRUE(wild->any_subdomain);
  EXPECT_EQ(wild->host, "velka.test");

  for (const char* bad : {"not a url", "https://", "https://*.", "https://a.*.b", "mailto:x"}) {
    EXPECT_FALSE(RemotePattern::compile(bad)) << bad;
  }
}

TEST(PermissionTableTest, OneAllowAndOneDenyPermissionPerCommand) {
  EXPECT_EQ(permission_identifier("allow-", "velka_open_app_window"),
            "allow-velka-open-app-window");
  EXPECT_EQ(permission_identifier("deny-", "tts_stop"), "deny-tts-stop");

  auto authority = build_command_authority(framework_command_groups());
  ASSERT_TRUE(authority) << authority.error().text;
  const PermissionManifest& app = authority->manifests.at(std::string(kAppManifestKey));
  EXPECT_FALSE(app.default_set);
  EXPECT_EQ(app.permissions.size(), 40u);
  for (const auto& [id, permission] : app.permissions) {
    EXPECT_EQ(id, permission.identifier);
    if (id.starts_with("allow-")) {
      ASSERT_EQ(permission.commands_allow.size(), 1u) << id;
      EXPECT_TRUE(permission.commands_deny.empty()) << id;
      EXPECT_EQ(permission_identifier("allow-", permission.commands_allow[0]), id);
    } else {
      ASSERT_TRUE(id.starts_with("deny-")) << id;
      ASSERT_EQ(permission.commands_deny.size(), 1u) << id;
      EXPECT_TRUE(permission.commands_allow.empty()) << id;
    }
  }
}

TEST(PermissionTableTest, EveryGrantedCommandCarriesTheSameFourGrants) {
  auto authority = build_command_authority(framework_command_groups());
  ASSERT_TRUE(authority);
  size_t framework = 0;
  for (const auto& group : framework_command_groups()) framework += group.commands.size();
  EXPECT_EQ(authority->allowed_commands.size(), app_acl_commands().size() + framework);
  EXPECT_TRUE(authority->denied_commands.empty());
  EXPECT_TRUE(authority->allowed_commands.contains("velka_gate_open"));
  EXPECT_TRUE(authority->allowed_commands.contains("lumo_devtools"));
  EXPECT_TRUE(authority->allowed_commands.contains("plugin:event|listen"));

  for (const auto& [command, grants] : authority->allowed_commands) {
    ASSERT_EQ(grants.size(), 4u) << command;
    EXPECT_TRUE(grants[0].local) << command;
    const char* remotes[] = {"https://" VELKA_PLATFORM_HOST, "https://" VELKA_SECOND_HOST,
                             "https://*." VELKA_MAKER_DOMAIN};
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_FALSE(grants[i].local);
      ASSERT_TRUE(grants[i].remote);
      EXPECT_EQ(grants[i].remote->text, remotes[i - 1]);
    }
    for (const auto& grant : grants) {
      ASSERT_EQ(grant.windows.size(), 3u);
      EXPECT_EQ(grant.windows[0].text, "main");
      EXPECT_EQ(grant.windows[1].text, "velka-battle-*");
      EXPECT_EQ(grant.windows[2].text, "private-*");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_FALSE(grant.scope_id);
    }
  }
}

TEST(PermissionTableTest, CoreDefaultGathersEveryGroupsDefaultSet) {
  const std::vector<CommandGroup> groups = {{"path", {"resolve"}}, {"event", {"listen", "emit"}}};
  auto manifests = framework_manifests(groups);
  ASSERT_TRUE(manifests.contains("core"));
  const auto& core = manifests.at("core");
  EXPECT_TRUE(core.permissions.empty());
  ASSERT_TRUE(core.default_set);
  EXPECT_EQ(core.default_set->permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default"}));
  const auto& event = manifests.at("core:event");
  EXPECT_EQ(event.permissions.size(), 4u);
  ASSERT_TRUE(event.default_set);
  EXPECT_EQ(event.default_set->permissions,
            (std::vector<std::string>{"allow-listen", "allow-emit"}));
}

TEST(PermissionTableTest, UnknownPermissionFailsTheBuild) {
  auto manifests = framework_manifests({{"event", {"listen"}}});
  Capability capability = shell_capability();
  capability.permissions.push_back("allow-velka-no-such-command");
  EXPECT_FALSE(resolve_command_authority(manifests, {capability}));
  capability = shell_capability();
  capability.permissions = {"core:nothing:default"};
  EXPECT_FALSE(resolve_command_authority(manifests, {capability}));
  capability = shell_capability();
  capability.permissions = {"core:default"};
  capability.remote_urls = {"not a pattern"};
  EXPECT_FALSE(resolve_command_authority(manifests, {capability}));
}

TEST(PermissionTableTest, ACommandReachedTwiceIsGrantedOnce) {
  auto manifests = framework_manifests({{"event", {"listen"}}});
  Capability capability;
  capability.windows = {"main"};
  capability.local = true;
  capability.permissions = {"core:default", "core:event:default", "core:event:allow-listen"};
  auto authority = resolve_command_authority(manifests, {capability});
  ASSERT_TRUE(authority) << authority.error().text;
  EXPECT_EQ(authority->allowed_commands.at("plugin:event|listen").size(), 1u);
}

}  // namespace
}  // namespace velka::config

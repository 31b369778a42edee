// The permission table: which windows and page origins may call which commands. Built once at
// start from the permission manifests and the shell's one capability, then only read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/json.h"
#include "platform/os/result.h"

namespace velka::config {

// The key of the shell's own manifest among the manifests.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

struct Permission {
  std::optional<uint64_t> version;
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::vector<platform::Json>> scope_allow;
  std::optional<std::vector<platform::Json>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  // A bare identifier names a permission of the same manifest; "key:identifier" names a set or
  // permission of the manifest with that key.
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> permission_sets;
  std::optional<platform::Json> global_scope_schema;
};

// The written form of a grant; only its resolved form is kept.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local = false;
  std::vector<std::string> remote_urls;
  std::vector<std::string> permissions;
};

// A label pattern: "*" stands for any run of characters, the empty one included.
struct GlobPattern {
  std::string text;
  bool matches(std::string_view label) const;
};

// An https origin pattern such as "https://panel.example" or "https://*.example"; "*." stands for
// one or more leading labels. Scheme, host and port are compared; path, query and fragment not.
struct RemotePattern {
  std::string text;
  std::string scheme;
  std::string host;  // without the "*." when `any_subdomain`
  bool any_subdomain = false;
  std::optional<uint16_t> port;  // none: the scheme's default port

  static platform::Result<RemotePattern> compile(std::string_view text);
};

struct CommandGrant {
  bool local = false;                   // local pages, or else the remote pattern
  std::optional<RemotePattern> remote;  // set exactly when not local
  std::vector<GlobPattern> windows;
  std::vector<GlobPattern> webviews;
  std::optional<uint64_t> scope_id;
};

using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct CommandAuthority {
  std::map<std::string, PermissionManifest, std::less<>> manifests;
  bool has_app_manifest = false;
  GrantTable allowed_commands;
  GrantTable denied_commands;
  std::map<uint64_t, platform::Json> command_scopes;
  std::map<std::string, platform::Json, std::less<>> global_scopes;
};

// A framework command group that the window service serves: its manifest is "core:<group>" and
// its commands are called as "plugin:<group>|<command>".
struct CommandGroup {
  std::string group;
  std::vector<std::string> commands;
};

// The permission identifier of a command: "allow-" or "deny-" and the name with "-" for "_".
std::string permission_identifier(std::string_view prefix, std::string_view command);

// A manifest of one-command "allow-"/"deny-" permissions for `commands`, with a default set of
// every allow permission when `with_default_set`.
PermissionManifest one_command_manifest(const std::vector<std::string>& commands,
                                        bool with_default_set);

// The manifests of the framework's groups and the "core" manifest whose default set gathers
// their default sets (in `groups` order).
std::map<std::string, PermissionManifest, std::less<>> framework_manifests(
    const std::vector<CommandGroup>& groups);

// Works the capabilities out into the allowed and denied tables. An identifier that names no
// permission or set, or a pattern that does not compile, fails.
platform::Result<CommandAuthority> resolve_command_authority(
    std::map<std::string, PermissionManifest, std::less<>> manifests,
    const std::vector<Capability>& capabilities);

}  // namespace velka::config

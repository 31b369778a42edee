#include "config/permission_table.h"

#include <set>
#include <utility>

#include "platform/url/url.h"

namespace velka::config {
namespace {

constexpr std::string_view kAnySubdomain = "*.";

struct Resolver {
  const std::map<std::string, PermissionManifest, std::less<>>& manifests;
  // Commands reached by the capability being resolved, so that one reached twice is granted once.
  std::set<std::string> allowed;
  std::set<std::string> denied;
  int depth = 0;

  static std::string qualified(std::string_view manifest_key, std::string_view command) {
    if (manifest_key == kAppManifestKey) return std::string(command);
    // "core:window" serves "plugin:window|<command>".
    const size_t colon = manifest_key.find(':');
    const std::string_view group =
        colon == std::string_view::npos ? manifest_key : manifest_key.substr(colon + 1);
    return "plugin:" + std::string(group) + "|" + std::string(command);
  }

  platform::Result<void> resolve(std::string_view reference, std::string_view context_key) {
    std::string_view key = context_key;
    std::string_view identifier = reference;
    const size_t colon = reference.rfind(':');
    if (colon != std::string_view::npos) {
      key = reference.substr(0, colon);
      identifier = reference.substr(colon + 1);
    }
    const auto unknown = [&] {
      return platform::Error::message("unknown permission " + std::string(reference));
    };
    const auto manifest = manifests.find(key);
    if (manifest == manifests.end()) return unknown();
    if (++depth > 16) return platform::Error::message("permission sets nest too deeply");
    platform::Result<void> result;
    const PermissionSet* set = nullptr;
    if (identifier == "default" && manifest->second.default_set) {
      set = &*manifest->second.default_set;
    } else if (auto it = manifest->second.permission_sets.find(identifier);
               it != manifest->second.permission_sets.end()) {
      set = &it->second;
    }
    if (set) {
      for (const auto& member : set->permissions) {
        result = resolve(member, manifest->first);
        if (!result) break;
      }
    } else if (auto it = manifest->second.permissions.find(identifier);
               it != manifest->second.permissions.end()) {
      for (const auto& command : it->second.commands_allow) {
        allowed.insert(qualified(manifest->first, command));
      }
      for (const auto& command : it->second.commands_deny) {
        denied.insert(qualified(manifest->first, command));
      }
    } else {
      result = unknown();
    }
    --depth;
    return result;
  }
};

platform::Result<std::vector<CommandGrant>> grants_of(const Capability& capability) {
  std::vector<GlobPattern> windows;
  for (const auto& w : capability.windows) windows.push_back(GlobPattern{w});
  std::vector<GlobPattern> webviews;
  for (const auto& w : capability.webviews) webviews.push_back(GlobPattern{w});
  std::vector<CommandGrant> grants;
  if (capability.local) grants.push_back(CommandGrant{true, std::nullopt, windows, webviews, {}});
  for (const auto& url : capability.remote_urls) {
    auto pattern = RemotePattern::compile(url);
    if (!pattern) return pattern.error();
    grants.push_back(CommandGrant{false, std::move(pattern.value()), windows, webviews, {}});
  }
  return grants;
}

}  // namespace

bool GlobPattern::matches(std::string_view label) const {
  // Greedy match with one back-tracking point: the last "*" seen.
  size_t p = 0, l = 0;
  size_t star = std::string::npos, star_l = 0;
  while (l < label.size()) {
    if (p < text.size() && text[p] == '*') {
      star = p++;
      star_l = l;
    } else if (p < text.size() && text[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string::npos) {
      p = star + 1;
      l = ++star_l;
    } else {
      return false;
    }
  }
  while (p < text.size() && text[p] == '*') ++p;
  return p == text.size();
}

platform::Result<RemotePattern> RemotePattern::compile(std::string_view text) {
  const auto fail = [&] {
    return platform::Error::message("invalid remote pattern " + std::string(text));
  };
  auto url = platform::url_parse(text);
  if (!url) return fail();
  auto host = platform::url_host(*url);
  if (!host || host->empty()) return fail();
  RemotePattern pattern;
  pattern.text = std::string(text);
  pattern.scheme = platform::url_scheme(*url);
  pattern.port = platform::url_port(*url);
  if (host->starts_with(kAnySubdomain)) {
    pattern.any_subdomain = true;
    pattern.host = host->substr(kAnySubdomain.size());
    if (pattern.host.empty()) return fail();
  } else {
    pattern.host = *host;
  }
  if (pattern.host.find('*') != std::string::npos) return fail();
  return pattern;
}

std::string permission_identifier(std::string_view prefix, std::string_view command) {
  std::string identifier(prefix);
  for (char c : command) identifier += c == '_' ? '-' : c;
  return identifier;
}

PermissionManifest one_command_manifest(const std::vector<std::string>& commands,
                                        bool with_default_set) {
  PermissionManifest manifest;
  PermissionSet defaults{"default", "", {}};
  for (const auto& command : commands) {
    Permission allow;
    allow.identifier = permission_identifier("allow-", command);
    allow.commands_allow = {command};
    Permission deny;
    deny.identifier = permission_identifier("deny-", command);
    deny.commands_deny = {command};
    defaults.permissions.push_back(allow.identifier);
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  if (with_default_set) manifest.default_set = std::move(defaults);
  return manifest;
}

std::map<std::string, PermissionManifest, std::less<>> framework_manifests(
    const std::vector<CommandGroup>& groups) {
  std::map<std::string, PermissionManifest, std::less<>> manifests;
  PermissionManifest core;
  core.default_set = PermissionSet{"default", "", {}};
  for (const auto& group : groups) {
    const std::string key = "core:" + group.group;
    manifests.emplace(key, one_command_manifest(group.commands, true));
    core.default_set->permissions.push_back(key + ":default");
  }
  manifests.emplace("core", std::move(core));
  return manifests;
}

platform::Result<CommandAuthority> resolve_command_authority(
    std::map<std::string, PermissionManifest, std::less<>> manifests,
    const std::vector<Capability>& capabilities) {
  CommandAuthority authority;
  authority.has_app_manifest = manifests.contains(kAppManifestKey);
  for (const auto& capability : capabilities) {
    auto grants = grants_of(capability);
    if (!grants) return grants.error();
    Resolver resolver{manifests, {}, {}, 0};
    for (const auto& reference : capability.permissions) {
      // A bare identifier in a capability names a permission of the shell's own manifest.
      auto resolved = resolver.resolve(reference, kAppManifestKey);
      if (!resolved) return resolved.error();
    }
    for (const auto& command : resolver.allowed) {
      auto& list = authority.allowed_commands[command];
      list.insert(list.end(), grants->begin(), grants->end());
    }
    for (const auto& command : resolver.denied) {
      auto& list = authority.denied_commands[command];
      list.insert(list.end(), grants->begin(), grants->end());
    }
  }
  authority.manifests = std::move(manifests);
  return authority;
}

}  // namespace velka::config

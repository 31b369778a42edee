#include "config/authorize.h"

#include "config/config_texts.h"

namespace velka::config {
namespace {

bool host_matches(const RemotePattern& pattern, std::string_view host) {
  if (!pattern.any_subdomain) return host == pattern.host;
  // One or more labels before ".host": the bare host itself is not a subdomain.
  const size_t suffix = pattern.host.size() + 1;
  return host.size() > suffix && host.ends_with(pattern.host) && host[host.size() - suffix] == '.';
}

bool context_matches(const CommandGrant& grant, const platform::CallOrigin& origin) {
  if (grant.local || origin.local) return grant.local && origin.local;
  if (!grant.remote) return false;
  const RemotePattern& pattern = *grant.remote;
  return origin.scheme == pattern.scheme && origin.port == pattern.port &&
         host_matches(pattern, origin.host);
}

bool label_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label) {
  for (const auto& pattern : grant.windows) {
    if (pattern.matches(window_label)) return true;
  }
  for (const auto& pattern : grant.webviews) {
    if (pattern.matches(webview_label)) return true;
  }
  return false;
}

bool grant_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const platform::CallOrigin& origin) {
  return context_matches(grant, origin) && label_matches(grant, window_label, webview_label);
}

// Judged on every call: stops at the first matching grant and allocates nothing.
bool any_match(const GrantTable& table, std::string_view command, std::string_view window_label,
               std::string_view webview_label, const platform::CallOrigin& origin) {
  const auto it = table.find(command);
  if (it == table.end()) return false;
  for (const auto& grant : it->second) {
    if (grant_matches(grant, window_label, webview_label, origin)) return true;
  }
  return false;
}

}  // namespace

std::vector<const CommandGrant*> matching_grants(const std::vector<CommandGrant>& grants,
                                                 std::string_view window_label,
                                                 std::string_view webview_label,
                                                 const platform::CallOrigin& origin) {
  std::vector<const CommandGrant*> found;
  for (const auto& grant : grants) {
    if (grant_matches(grant, window_label, webview_label, origin)) found.push_back(&grant);
  }
  return found;
}

bool is_authorized(const CommandAuthority& authority, std::string_view command,
                   std::string_view window_label, std::string_view webview_label,
                   const platform::CallOrigin& origin) {
  return !any_match(authority.denied_commands, command, window_label, webview_label, origin) &&
         any_match(authority.allowed_commands, command, window_label, webview_label, origin);
}

platform::Result<void> authorize(const CommandAuthority& authority, std::string_view command,
                                 std::string_view window_label, std::string_view webview_label,
                                 const platform::CallOrigin& origin) {
  if (!is_authorized(authority, command, window_label, webview_label, origin)) {
    return platform::Error::message(command_not_allowed_text(command));
  }
  return {};
}

}  // namespace velka::config

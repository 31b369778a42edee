// Judging one command call against the permission table, before any handler sees it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/permission_table.h"
#include "platform/os/result.h"
#include "platform/webview/webview.h"

namespace velka::config {

// The grants of `grants` that match the calling window, webview and page origin.
std::vector<const CommandGrant*> matching_grants(const std::vector<CommandGrant>& grants,
                                                 std::string_view window_label,
                                                 std::string_view webview_label,
                                                 const platform::CallOrigin& origin);

// Whether an allow grant matches and no deny grant does: the test the channel makes for every
// call, without building the refusal's text.
bool is_authorized(const CommandAuthority& authority, std::string_view command,
                   std::string_view window_label, std::string_view webview_label,
                   const platform::CallOrigin& origin);

// Success when is_authorized holds; else "Command {} not allowed by ACL" with the command's name.
platform::Result<void> authorize(const CommandAuthority& authority, std::string_view command,
                                 std::string_view window_label, std::string_view webview_label,
                                 const platform::CallOrigin& origin);

}  // namespace velka::config

#include "config/shell_permissions.h"

namespace velka::config {

const std::vector<std::string>& app_acl_commands() {
  static const std::vector<std::string> commands = {
      "lumo_devtools",
      "lumo_private_window",
      "lumo_set_options",
      "tts_available",
      "tts_speak",
      "tts_stop",
      "velka_app_ready",
      "velka_gate_open",
      "velka_gate_show",
      "velka_open_app_window",
      "velka_open_window",
      "velka_signin_forget",
      "velka_signin_forget_here",
      "velka_signin_mint",
      "velka_signin_share",
      "velka_signin_state",
      "velka_update_begin",
      "velka_update_chunk",
      "velka_update_install",
      "velka_window_ctl",
  };
  return commands;
}

const std::vector<std::string>& shell_window_patterns() {
  static const std::vector<std::string> patterns = {"main", "velka-battle-*", "private-*"};
  return patterns;
}

const std::vector<std::string>& shell_remote_origins() {
  static const std::vector<std::string> origins = {
      "https://" VELKA_PLATFORM_HOST,
      "https://" VELKA_SECOND_HOST,
      "https://*." VELKA_MAKER_DOMAIN,
  };
  return origins;
}

Capability shell_capability() {
  Capability capability;
  capability.identifier = "shell-capability";
  capability.windows = shell_window_patterns();
  capability.local = true;
  capability.remote_urls = shell_remote_origins();
  capability.permissions.push_back("core:default");
  for (const auto& command : app_acl_commands()) {
    capability.permissions.push_back(permission_identifier("allow-", command));
  }
  return capability;
}

platform::Result<CommandAuthority> build_command_authority(
    const std::vector<CommandGroup>& framework_groups) {
  auto manifests = framework_manifests(framework_groups);
  // The shell's own permissions are granted one by one, so its manifest has no default set.
  manifests.emplace(std::string(kAppManifestKey), one_command_manifest(app_acl_commands(), false));
  return resolve_command_authority(std::move(manifests), {shell_capability()});
}

}  // namespace velka::config

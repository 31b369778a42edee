#include "src/main/dispatcher.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "config/shell_permissions.h"

namespace velka::shell {
namespace {

std::set<std::string> served_names() {
  std::set<std::string> names;
  for (const auto& command : served_commands()) {
    EXPECT_TRUE(names.insert(std::string(command.name)).second) << "served twice: " << command.name;
    EXPECT_NE(command.sync == nullptr, command.task == nullptr) << command.name;
  }
  return names;
}

// What the permission table grants to the shell's pages and this program serves must be the same
// names, but for the three the table knows and no handler serves.
TEST(DispatcherTest, EveryServedNameIsGrantedAndEveryGrantedNameIsServed) {
#if !(defined(VELKA_WITH_SPEECH) && defined(VELKA_WITH_UPDATER) && \
      defined(VELKA_WITH_WINDOW_COMMANDS) && defined(VELKA_WITH_SIGNIN))
  GTEST_SKIP() << "a feature is left out of this build";
#endif
  std::set<std::string> granted;
  for (const auto& name : config::app_acl_commands()) {
    if (!name.starts_with("lumo_")) granted.insert(name);
  }
  EXPECT_EQ(served_names(), granted);
}

TEST(DispatcherTest, EveryServedNameFindsItselfOnly) {
  for (const auto& command : served_commands()) {
    EXPECT_EQ(find_command(command.name), &command) << command.name;
  }
}

TEST(DispatcherTest, NearMissesAreNotFound) {
  for (const auto& command : served_commands()) {
    const std::string name(command.name);
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& miss :
         {upper, name + " ", " " + name, name.substr(0, name.size() - 1), name + "_",
          name + std::string(1, '\0'), std::string(1, name[0] ^ 0x20) + name.substr(1)}) {
      EXPECT_FALSE(find_command(miss)) << "[" << miss << "]";
    }
  }
  for (const char* name : {"", "lumo_devtools", "lumo_private_window", "lumo_set_options",
                           "plugin:event|listen", "velka_", "tts_"}) {
    EXPECT_FALSE(find_command(name)) << name;
  }
}

}  // namespace
}  // namespace velka::shell

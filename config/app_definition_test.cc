#include "config/app_definition.h"

#include <gtest/gtest.h>

namespace velka::config {
namespace {

TEST(AppDefinitionTest, HandsTheServiceTheStoredPageIconScriptsAndVerdict) {
  auto built = build_app_context(embedded_assets());
  ASSERT_TRUE(built) << built.error().text;
  auto context = std::make_shared<const AppContext>(std::move(built.value()));
  platform::AppDefinition definition = app_definition(context);

  ASSERT_EQ(definition.assets.size(), 1u);
  // Still compressed: the service decodes when it serves.
  EXPECT_EQ(definition.assets.at("/index.html"), std::string(stub_page_brotli()));
  EXPECT_EQ(definition.window_icon_rgba.size(), 1024u);
  EXPECT_EQ(definition.window_icon_size, 16);
  ASSERT_EQ(definition.global_api_scripts.size(), 1u);
  EXPECT_EQ(definition.global_api_scripts[0], platform::global_api_script());
  EXPECT_EQ(definition.identifier, context->config.identifier);

  ASSERT_TRUE(definition.authorize);
  const platform::CallOrigin panel{false, "https", VELKA_PLATFORM_HOST, std::nullopt};
  EXPECT_TRUE(definition.authorize("velka_app_ready", "main", "main", panel));
  EXPECT_FALSE(definition.authorize("velka_app_ready", "velka-game", "velka-game", panel));
  for (const auto& name : platform::builtin_command_names()) {
    EXPECT_TRUE(definition.authorize(name, "main", "main", panel)) << name;
  }
}

}  // namespace
}  // namespace velka::config

/*
 * Pins the values compiled into the application context. One test builds the whole context and
 * compares its configuration and package fields, and the others check the identifier's form and
 * the icon's pixels directly. A deliberate change to one of these values has to be made here as
 * well.
 */
#include "config/app_context.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velka::config {
namespace {

TEST(AppContextTest, CarriesTheShellsConfigurationAndPackage) {
  auto context = build_app_context(embedded_assets());
  // An ASSERT, because everything below reads through `context`, which holds no value after a
  // failure.
  ASSERT_TRUE(context) << context.error().text;
  const ShellConfig& config = context->config;
  EXPECT_EQ(config.product_name, "Velka-inventory");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.identifier, VELKA_IDENTIFIER);
  EXPECT_FALSE(config.publisher);
  EXPECT_TRUE(config.expose_global_api);
  EXPECT_FALSE(config.csp);
  EXPECT_FALSE(config.freeze_prototype);
  EXPECT_EQ(config.frontend_dir, "../dist-stub");
  EXPECT_EQ(config.bundle_icons.size(), 5u);

  const PackageInfo& package = context->package_info;
  EXPECT_EQ(package.name, "Velka-inventory");
  EXPECT_EQ(package.version, (SemVer{1, 0, 0, "", ""}));
  EXPECT_EQ(package.authors, "Velka");
  EXPECT_EQ(package.description, "Velka desktop standalone \u2014 inventory");
  // Counts bytes, not characters: the dash takes three in UTF-8, so 25 before it, 3, and 10 after
  // it make 38. A wrongly encoded dash would change the sum.
  EXPECT_EQ(package.description.size(), 38u);
  EXPECT_EQ(package.internal_name, "velka_inventory");

  EXPECT_TRUE(context->assets.page("/index.html"));
  EXPECT_TRUE(context->authority.has_app_manifest);
}

TEST(AppContextTest, IdentifierIsFourLowerCaseLabelsWithTheMakersWordSecond) {
  const std::string id = shell_config().identifier;
  std::vector<std::string> labels;
  for (size_t start = 0;;) {
    const size_t dot = id.find('.', start);
    // For the last label `dot` is npos, and the huge length that results is cut by substr to the
    // end of the string.
    labels.push_back(id.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  ASSERT_EQ(labels.size(), 4u) << id;
  EXPECT_EQ(labels[0].size(), 2u);
  // Compares only as many characters as the label has, so the label must be a leading part of the
  // maker's domain.
  EXPECT_EQ(labels[1], std::string(VELKA_MAKER_DOMAIN).substr(0, labels[1].size()));
  EXPECT_EQ(labels[2], "desktop");
  EXPECT_EQ(labels[3], "inventory");
  for (char c : id) EXPECT_FALSE(c >= 'A' && c <= 'Z') << id;
}

TEST(AppContextTest, WindowIconIsSixteenBySixteenRgbaAndNotBlank) {
  const WindowIconPixels& icon = window_icon();
  // 16 * 16 pixels of 4 bytes each. The loop steps by 4 and reads the alpha value at offset 3.
  EXPECT_EQ(icon.size(), 1024u);
  size_t opaque = 0, white = 0;
  for (size_t i = 0; i < icon.size(); i += 4) {
    if (icon[i + 3] == 0xFF) ++opaque;
    if (icon[i] == 0xFF && icon[i + 1] == 0xFF && icon[i + 2] == 0xFF) ++white;
  }
  // More than 200 of the 256 pixels must be fully opaque, which still leaves room for the
  // transparent corners.
  EXPECT_GT(opaque, 200u);
  EXPECT_GT(white, 10u);
  // Byte 3 is the alpha of the first pixel, which lies in a corner.
  EXPECT_EQ(icon[3], 0) << "rounded corners are transparent";
}

}  // namespace
}  // namespace velka::config

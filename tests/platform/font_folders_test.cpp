// SPDX-License-Identifier: Apache-2.0
#include "platform/font_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Platform {
namespace {

bool IsFontconfigLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libfontconfig") != std::string::npos;
}

// Loading the library does not load fontconfig: only asking for the registry's list does.
TEST(FontRegistry, LoadsFontconfigWhenFirstAsked) {
  EXPECT_FALSE(IsFontconfigLoaded());
  const CFontRegistryListing listing = ListRegisteredFontFiles();
  EXPECT_TRUE(IsFontconfigLoaded());
  EXPECT_FALSE(listing.files.empty());
  EXPECT_FALSE(listing.sources.empty());
}

}  // namespace
}  // namespace Platform

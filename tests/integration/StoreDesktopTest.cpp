// The map store as a user meets it on a phone: on a fresh storage, with no
// map installed, `orvane`'s window opens on the catalogue of downloadable
// maps; clicks walk to Portugal and to Porto's detail. Screenshots in
// build/test-output/desktop/store/.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

TEST(StoreDesktopTest, AFreshStorageOpensOnTheCatalogue) {
  auto server = orvtest::XvfbServer::start(1400, 1400);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  ASSERT_TRUE(base::files::createDirectories(storage + "/Documents"));
  std::string problem;
  auto program = orvtest::DesktopProgram::start(
      **server, "orvane", orvtest::orvaneArguments(storage), dir.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane")) << program->log();
  const gfx::Image shot = program->captureWhenSteady();
  ASSERT_FALSE(shot.isNull());
  orvtest::saveScreenshot(shot, "store/phone-1-catalogue");
  // Portugal, the fifth country row, opens the country's level.
  ASSERT_TRUE(
      orvtest::clickAndWaitForChange(*program, shot.width() / 3, 524 * shot.height() / 1136));
  const gfx::Image country = program->captureWhenSteady();
  ASSERT_FALSE(country.isNull());
  orvtest::saveScreenshot(country, "store/phone-2-portugal");
  // Porto, its one map, opens the map's detail.
  ASSERT_TRUE(
      orvtest::clickAndWaitForChange(*program, shot.width() / 3, 172 * shot.height() / 1136));
  const gfx::Image detail = program->captureWhenSteady();
  ASSERT_FALSE(detail.isNull());
  orvtest::saveScreenshot(detail, "store/phone-3-porto-detail");
  program->close();
  EXPECT_EQ(program->waitForExit(), 0) << program->log();
}

}  // namespace

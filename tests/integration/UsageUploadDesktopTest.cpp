// The usage upload in the running program (it shows nothing on screen):
// Porto imported and installed on a fresh storage, the Palácio da Bolsa
// pinned with orvane-hub (the saved places need a place to pull down), then
// orvane in its window under
// a virtual X server against the scripted Hub, with an application package
// whose information file holds the upload's pass phrase. The first sync at
// start uploads the day of use; the user then picks a search result (a place
// tap) and pulls the saved places down: that sync uploads the tap, and while
// the Hub holds its answer another tap is written. Afterwards the sent tap is
// gone from the Hub store and the other stays for the next upload. The test
// drives the program by view identifier through its control channel.
// Screenshots in build/test-output/desktop/usage/.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/PasswordContainer.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"

namespace {

const std::string kUsageSource = ORV_SOURCE_DIR;
const std::string kUsageExtract = orvtest::portoExtract();
constexpr const char* kUsagePhrase = "d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9";

// The rows the first sync answers, and the row of the second upload.
constexpr std::size_t kUsageFirstSyncRows = 17;
constexpr std::size_t kUsageFirstUploadRow = 11;
constexpr std::size_t kUsageSecondUploadRow = 21;

class UsageUploadDesktopTest : public orvtest::DesktopFixture {
 protected:
  UsageUploadDesktopTest() : DesktopFixture("usage") {}

  void SetUp() override {
    if (!base::files::exists(kUsageExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kUsageExtract;
    }
    DesktopFixture::SetUp();
  }

  // The application package with the pass phrase added to its information
  // file: every other entry links to the build's package.
  std::string resourcesWithPassphrase() {
    const std::string package = orvtest::packageResources();
    const std::string resources = dir_.file("resources");
    EXPECT_TRUE(base::files::createDirectories(resources));
    for (const std::string& name : base::files::listDirectory(package)) {
      if (name == "Info.json") continue;
      EXPECT_EQ(symlink((package + "/" + name).c_str(), (resources + "/" + name).c_str()), 0)
          << name;
    }
    auto info = nlohmann::json::parse(base::files::readFile(package + "/Info.json").value_or("{}"));
    info["USAGE_UPLOAD_PASSPHRASE"] = kUsagePhrase;
    EXPECT_TRUE(base::files::writeFileAtomically(resources + "/Info.json", info.dump(2)));
    return resources;
  }

  std::optional<std::int64_t> hubCount(const std::string& sql) {
    return orvtest::hubValue(storage_, sql);
  }

  // The document of a kept upload body.
  nlohmann::json keptDocument(std::size_t row) {
    const auto body =
        base::files::readFile(dir_.file("kept") + "/row-" + std::to_string(row) + ".body");
    EXPECT_TRUE(body) << "no body kept for row " << row;
    const auto container = base::base64Decode(body.value_or(""));
    EXPECT_TRUE(container);
    const auto document = crypto::readPasswordContainer(kUsagePhrase, container.value_or(""));
    EXPECT_TRUE(document) << "the upload does not decrypt";
    return nlohmann::json::parse(document.value_or("{}"));
  }
};

TEST_F(UsageUploadDesktopTest, ASyncUploadsAPlaceTapAndClearsOnlyWhatItSent) {
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  const orvtest::ToolRun pinned =
      orvtest::runProgram("orvane-hub",
                          {"--storage", storage_, "--resources", orvtest::packageResources(),
                           "--map", "9001", "pin", "900100360"},
                          dir_.file("pin.log"), orvtest::Captured::OutputAndErrors);
  ASSERT_EQ(pinned.exitStatus, 0) << pinned.output;
  auto peer = orvtest::HubPeerProgram::start(kUsageSource + "/tests/data/hub/usage-desktop.json",
                                             15, dir_.file("kept"));
  ASSERT_TRUE(peer) << peer.error();
  resources_ = resourcesWithPassphrase();
  network_ = "wifi";
  // The Hub answers the first sync while the program starts: it is not
  // waited idle for before that sync is through.
  auto program = startProgram("orvane.log", {"--hub-url", (*peer)->url()}, {}, false);
  ASSERT_TRUE(program);
  auto& control = program->control();

  // The first sync at start uploads the day of use, without taps.
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kUsageFirstSyncRows; }))
      << (*peer)->output() << program->log();
  const nlohmann::json first = keptDocument(kUsageFirstUploadRow);
  EXPECT_EQ(first.size(), 8u) << first.dump();
  EXPECT_EQ(first.value("m", nlohmann::json()), nlohmann::json::array()) << first.dump();
  screenshot(*program, "1-porto");

  // A place tap: the first search result for "Bolsa".
  ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
  screenshot(*program, "2-results");
  ASSERT_TRUE(control.tap("search.result.0")) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(20, [&] { return hubCount("select count(*) from MDC") == 1; }))
      << "the picked result wrote no place tap";
  screenshot(*program, "3-result-on-map");

  // The pull-down of the saved places syncs; the Hub holds the upload's answer
  // while another tap is written. The user pulls the list down by 240
  // points (two pixels a point) from its upper part.
  ASSERT_TRUE(control.tapWhenShown("map.bookmarks")) << control.error();
  ASSERT_TRUE(control.waitForView("savedPlaces.list")) << control.error();
  screenshot(*program, "4-saved-places");
  const auto list = control.frame("savedPlaces.list");
  ASSERT_TRUE(list) << control.error();
  const int x = list->x + list->width / 2, y = list->y + list->height / 4;
  program->drag(x, y, x, y + 480);
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kUsageSecondUploadRow; }))
      << (*peer)->output() << program->log();
  {
    base::Database hub;
    ASSERT_TRUE(hub.open(storage_ + "/Documents/hub.sqlite", base::OpenMode::ReadWrite));
    ASSERT_TRUE(hub.update("insert into MDC (t, persistState, ts) values (6, 1, 1700000500)"));
  }
  (*peer)->release();
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(60)) << (*peer)->output() << program->log();

  const nlohmann::json second = keptDocument(kUsageSecondUploadRow);
  ASSERT_EQ(second.value("m", nlohmann::json()).size(), 1u) << second.dump();
  const auto tap = nlohmann::json::parse(second["m"][0].get<std::string>());
  EXPECT_EQ(tap.value("t", 0), 4) << tap.dump();
  EXPECT_EQ(tap.value("st", ""), "Bolsa") << tap.dump();
  EXPECT_EQ(second.value("apf", ""), std::string(41, '0'));
  EXPECT_TRUE(orvtest::pollUntil(20, [&] {
    return hubCount("select count(*) from MDC where t=4") == 0;
  })) << "the sent tap is still stored";
  EXPECT_EQ(hubCount("select count(*) from MDC where t=6"), 1)
      << "the tap written during the upload was cleared unsent";
  screenshot(*program, "5-after-sync");

  stopProgram(*program);
  (*peer)->stop();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

}  // namespace

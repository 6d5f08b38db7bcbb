// The program's start-up as a user meets it on a desktop: Porto imported onto
// a fresh storage and installed as the active map (as `make run` does), a
// note made on a place with `orvane-hub note`; then `orvane`'s window under a
// virtual X server against the scripted Hub on an account's first sync. The
// sync runs once the window shows and sends the note; a click on the map
// shows the nearest place's info marker; the catalogue lies in the storage
// with the backup mark; closing the window stores no usage of the run (the
// package has no usage upload pass phrase). With
// consent and the Hub's event-analytics feature, the analytics events leave
// for a loopback stand-in of the analytics service. Screenshots in
// build/test-output/desktop/startup/.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/net/support/TestHttpServer.h"
#include "shell/ORVDocumentStorage.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSource = ORV_SOURCE_DIR;
const std::string kExtract = orvtest::portoExtract();
// The Palácio da Bolsa, Porto's place 360.
constexpr const char* kNotedPlace = "900100360";
constexpr const char* kNote = "closed on Mondays";

std::string firstSyncTable() {
  return kSource + "/tests/data/hub/startup-first-sync.json";
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One number the Hub store answers now, read without disturbing the
// program that may be writing it; nothing when it cannot be read.
std::optional<std::int64_t> hubValue(const std::string& storage, const std::string& sql,
                                     const base::SqlArgs& args = {}) {
  base::Database db;
  if (!db.open(storage + "/Documents/hub.sqlite", base::OpenMode::ReadOnly)) return std::nullopt;
  auto rows = db.query(sql, args);
  if (!rows.next() || rows.isNull(0)) return std::nullopt;
  return rows.getInt64(0);
}

class StartupDesktopTest : public orvtest::DesktopFixture {
 protected:
  StartupDesktopTest() : DesktopFixture("startup") {}

  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    DesktopFixture::SetUp();
  }

  // What `make run` does on a fresh storage: Porto imported into its maps
  // directory and installed as the active map; then `orvane-hub` puts a note
  // on the Palácio da Bolsa. Neither reaches a Hub.
  void installPortoWithANote() {
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    const orvtest::ToolRun noted =
        orvtest::runProgram("orvane-hub",
                            {"--storage", storage_, "--resources", orvtest::packageResources(),
                             "--map", "9001", "note", kNotedPlace, kNote},
                            dir_.file("note.log"), orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(noted.exitStatus, 0) << noted.output;
    ASSERT_EQ(hubValue(storage_, "select persistState from mapObjAttribute"), 3) << noted.output;
  }

  // `orvane` in its window against the Hub at `hubUrl`.
  std::unique_ptr<orvtest::DesktopProgram> startAgainst(const std::string& hubUrl) {
    network_ = "wifi";
    return startProgram("orvane.log", {"--hub-url", hubUrl});
  }
};

TEST_F(StartupDesktopTest, AFirstStartSyncsTheNoteShowsThePlaceTappedAndStoresTheRunsUsage) {
  ASSERT_NO_FATAL_FAILURE(installPortoWithANote());
  auto events = [&](const std::string& name) {
    return hubValue(storage_, "select count(*) from EventName where ev_name=?", {name})
        .value_or(-1);
  };
  const std::int64_t startsBefore = events("HUB_USER_USAGE_EVENT_APP_START");
  const std::int64_t stopsBefore = events("HUB_USER_USAGE_EVENT_APP_STOP");
  const std::int64_t usageBefore =
      hubValue(storage_, "select coalesce(sum(duration), 0) from usage_user2").value_or(0);

  auto peer = orvtest::HubPeerProgram::start(firstSyncTable());
  ASSERT_TRUE(peer) << peer.error();
  auto program = startAgainst((*peer)->url());
  ASSERT_TRUE(program);
  auto& control = program->control();
  const auto shown = Clock::now();

  // Within 10 s of the program showing its window and coming to rest, the
  // first sync went through: the pull, then the pass that pushes the new
  // place and sends the note, which is in sync afterwards.
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(10))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  const bool noteInSync = orvtest::pollUntil(std::max(0.0, 10 - secondsSince(shown)), [&] {
    return hubValue(storage_, "select persistState from mapObjAttribute") == 0;
  });
  EXPECT_TRUE(noteInSync)
      << "the note is in state "
      << hubValue(storage_, "select persistState from mapObjAttribute").value_or(-1) << " "
      << secondsSince(shown) << " s after the window showed";
  EXPECT_EQ(hubValue(storage_, "select Hub_MapObj_ID from MapObject"), 473);

  screenshot(*program, "porto-after-start");

  // The map opens on the whole city, and a tap shows the nearest place only
  // closer in: the user first zooms in with three double clicks (a double
  // tap each). Then a click on the map, where no marker is, shows the
  // nearest place's info marker.
  const auto mapFrame = control.frame("map");
  ASSERT_TRUE(mapFrame) << control.error();
  // The point the user zooms into and taps, above the river.
  const int tapX = mapFrame->x + mapFrame->width / 2;
  const int tapY = mapFrame->y + mapFrame->height * 3 / 7;
  for (int i = 0; i < 3; ++i) {
    program->click(tapX, tapY);
    program->click(tapX, tapY);
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    screenshot(*program, "porto-zoomed-" + std::to_string(i + 1));
  }
  EXPECT_FALSE(control.frame("map.marker.info")) << "an info marker before the click";
  program->click(tapX, tapY);
  // The tap waits out a possible second one, then the nearest place is
  // looked up off the main thread.
  ASSERT_TRUE(control.waitForView("map.marker.info"))
      << "no info marker after the click: " << control.error();
  screenshot(*program, "porto-map-tap");
  const auto marker = control.frame("map.marker.info");
  ASSERT_TRUE(marker) << control.error();
  // Within the 300 pixels square around the click (more of it above, where
  // the marker stands over its place).
  const int markerX = marker->x + marker->width / 2, markerY = marker->y + marker->height / 2;
  EXPECT_TRUE(markerX >= tapX - 150 && markerX <= tapX + 150 && markerY >= tapY - 200 &&
              markerY <= tapY + 100)
      << "the info marker is at " << markerX << "," << markerY << ", the click at " << tapX << ","
      << tapY;

  // The catalogue was copied into the storage at the first start, marked as
  // excluded from backup.
  const std::string catalogue = storage_ + "/Documents/LumivoDownloadList_60.sqlite";
  EXPECT_TRUE(base::files::exists(catalogue));
  EXPECT_TRUE(
      base::files::isExcludedFromBackup(catalogue, ORVDocumentStorage::kBackupAttributeName));

  // Closing the window ends the usage session. The package has no usage
  // upload pass phrase, so none of it is recorded: neither the run's start
  // and stop as Hub events nor its time in the day's usage.
  stopProgram(*program);
  EXPECT_EQ(events("HUB_USER_USAGE_EVENT_APP_START") - startsBefore, 0);
  EXPECT_EQ(events("HUB_USER_USAGE_EVENT_APP_STOP") - stopsBefore, 0);
  EXPECT_EQ(hubValue(storage_, "select coalesce(sum(duration), 0) from usage_user2").value_or(0),
            usageBefore);

  // No call beyond the table's: closing asked the Hub for nothing more.
  EXPECT_EQ((*peer)->stop(), 0) << (*peer)->output();
}

TEST_F(StartupDesktopTest, WithConsentAndTheHubsFeatureTheEventsReachTheAnalyticsService) {
  ASSERT_NO_FATAL_FAILURE(installPortoWithANote());
  // The user agreed to usage tracking, and the Hub gave the account the
  // feature that lets its events leave (the flag the profile reply brings,
  // stored in the Hub store as an earlier run keeps it).
  const std::string defaultsPath = storage_ + "/Preferences/com.orvane.citymaps.json";
  const auto defaultsText = base::files::readFile(defaultsPath);
  ASSERT_TRUE(defaultsText) << defaultsPath;
  nlohmann::json defaults = nlohmann::json::parse(*defaultsText, nullptr, false);
  ASSERT_TRUE(defaults.is_object()) << *defaultsText;
  defaults["usagetrnew"] = true;
  ASSERT_TRUE(base::files::writeFileAtomically(defaultsPath, defaults.dump(1)));
  {
    base::Database hub;
    ASSERT_TRUE(hub.open(storage_ + "/Documents/hub.sqlite", base::OpenMode::ReadWrite));
    ASSERT_TRUE(hub.update("insert into Feature (key, numberValue) values ('eventAnalytics', 1)"));
  }

  // The analytics services on the loopback: the application package names
  // them in its settings.
  orvtest::TestHttpServer analytics;
  ASSERT_TRUE(analytics.isRunning());
  for (const char* path : {"/events", "/hits"}) {
    analytics.handle("POST", path, [](const orvtest::TestHttpServer::Request&) {
      orvtest::TestHttpServer::Response response;
      response.body = "{}";
      response.contentType = "application/json";
      return response;
    });
  }
  const std::string package = dir_.file("resources");
  ASSERT_TRUE(base::files::createDirectories(package));
  for (const auto& entry : std::filesystem::directory_iterator(orvtest::packageResources())) {
    if (entry.path().filename() == "Info.json") continue;
    std::filesystem::create_symlink(entry.path(), package + "/" + entry.path().filename().string());
  }
  const auto infoText = base::files::readFile(orvtest::packageResources() + "/Info.json");
  ASSERT_TRUE(infoText);
  nlohmann::json info = nlohmann::json::parse(*infoText, nullptr, false);
  ASSERT_TRUE(info.is_object()) << *infoText;
  info["EVENT_ANALYTICS_URL"] = analytics.url("/events");
  info["WEB_ANALYTICS_URL"] = analytics.url("/hits");
  ASSERT_TRUE(base::files::writeFileAtomically(package + "/Info.json", info.dump(1)));

  auto peer = orvtest::HubPeerProgram::start(firstSyncTable());
  ASSERT_TRUE(peer) << peer.error();
  const double started =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  resources_ = package;
  auto program = startAgainst((*peer)->url());
  ASSERT_TRUE(program);
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(10)) << (*peer)->output() << program->log();

  // The analytics thread flushes 15 s after start: the cold start's event
  // goes to the event service, its page view to the web service.
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return !analytics.requestsFor("/events").empty(); }))
      << "no events arrived: " << program->log();
  const auto sent = analytics.requestsFor("/events");
  const nlohmann::json document = nlohmann::json::parse(sent.front().body, nullptr, false);
  ASSERT_TRUE(document.is_object()) << sent.front().body;
  EXPECT_TRUE(document.contains("token")) << document.dump();
  bool coldStart = false;
  for (const auto& event : document.value("events", nlohmann::json::array())) {
    coldStart = coldStart || (event.value("event", "") == "app: start" &&
                              event.value("time", 0.0) >= std::floor(started) &&
                              event["properties"].value("Orvane app cold start", false));
  }
  EXPECT_TRUE(coldStart) << "no cold start of this run among the events: " << document.dump(1);
  ASSERT_TRUE(orvtest::pollUntil(10, [&] { return !analytics.requestsFor("/hits").empty(); }));
  const nlohmann::json hits =
      nlohmann::json::parse(analytics.requestsFor("/hits").front().body, nullptr, false);
  bool coldStartView = false;
  for (const auto& hit : hits.value("hits", nlohmann::json::array())) {
    coldStartView = coldStartView || hit.value("cd", "") == "app_cold_start";
  }
  EXPECT_TRUE(coldStartView) << hits.dump(1);

  stopProgram(*program);
  EXPECT_EQ((*peer)->stop(), 0) << (*peer)->output();
}

}  // namespace

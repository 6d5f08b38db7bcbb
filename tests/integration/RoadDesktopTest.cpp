// The traveller's road in orvane's window over Porto, against the local Hub
// (orvane-hubstand, every new address verified at once) and the local map
// server (orvane-mapserve), both started by the test on free loopback ports
// as `make run` starts them: the first start shows the tutorial, paged and
// skipped to the map over Porto; a search by name lists the place, a picked
// result is shown on the map, its bubble opens the place screen, and the
// abstract there opens the place's article (Porto's English article set is
// installed). Back on the place screen, Save pins it, a colour is picked
// and a note added (its accessory bar's Save); the side menu's profile
// leads to the e-mail sign-up, verified at once; the profile editor takes
// a longer name and a picture from the pictures folder, which goes to the
// Hub. The place, found again, gets a rating (a mark and a text) and a
// photo from the pictures folder, which the sync uploads; the side menu
// opens the settings; the profile logs out after its warning and asks to
// sign up again. Screenshots in build/test-output/desktop/road/.
//
// Still to walk: a list; an agreement with another user's rating; a follow
// with its notification and the menu badge; the map store (Monaco
// downloaded, opened, and back to Porto); a hotel's availability and
// booking link; a restart with a log-in, and a second storage of the same
// user after its sync; then the same on a tablet.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/multidevice/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/PhotoLibraryFixture.h"
#include "support/ProgramRun.h"

namespace {

const std::string kRoadExtract = orvtest::portoExtract();
constexpr const char* kRoadUser = "Marta Silva";
constexpr const char* kRoadEmail = "marta@example.org";
constexpr const char* kRoadPassword = "ribeira2026";

// A server of this build started as a child process; its address is the
// second word of the first line of its output that starts with `label`.
class LocalServer {
 public:
  // Started and its address read, or nothing with the reason in `problem`.
  static std::unique_ptr<LocalServer> start(const std::string& program,
                                            const std::vector<std::string>& arguments,
                                            const std::string& label, const std::string& logPath,
                                            std::string* problem) {
    auto server = std::unique_ptr<LocalServer>(new LocalServer(logPath));
    if (!server->child_.start(program, arguments, logPath)) {
      *problem = program + " did not start";
      return nullptr;
    }
    // Generous: a start under AddressSanitizer on a loaded machine.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
      for (const std::string& line : orvtest::fileLines(logPath)) {
        if (line.rfind(label + ": ", 0) != 0) continue;
        const auto end = line.find(' ', label.size() + 2);
        server->url_ =
            line.substr(label.size() + 2,
                        end == std::string::npos ? std::string::npos : end - label.size() - 2);
        return server;
      }
      if (server->child_.waitFor(std::chrono::milliseconds(0))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *problem = program + " gave no address: " + server->output();
    return nullptr;
  }

  ~LocalServer() {
    if (child_.running()) child_.kill();
  }

  const std::string& url() const { return url_; }
  std::string output() const { return base::files::readFile(logPath_).value_or(""); }

 private:
  explicit LocalServer(std::string logPath) : logPath_(std::move(logPath)) {}

  multidevice::ChildProcess child_;
  std::string logPath_;
  std::string url_;
};

class RoadDesktopTest : public orvtest::DesktopFixture {
 protected:
  RoadDesktopTest() : DesktopFixture("road") {}

  void SetUp() override {
    if (!base::files::exists(kRoadExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kRoadExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    // The road begins with the first start: nothing stores that the
    // tutorial ran.
    orvtest::setTutorialRunBeforeOrvaneStarts(false);
    ASSERT_EQ(orvtest::importAndInstallPortoWithArticles(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    // The pictures folder: a camera roll photo, and a Porto album with a red
    // photo of the river front (the profile's picture).
    library_ = dir_.file("Pictures");
    phototest::writePhotoLibrary(library_, {{"Camera Roll", "street.jpg", 1200, 900}});
    const std::string red = orvtest::colourPhoto(1200, 900, 200, 40, 40);
    ASSERT_FALSE(red.empty());
    ASSERT_TRUE(base::files::createDirectories(library_ + "/Porto"));
    ASSERT_TRUE(base::files::writeFileAtomically(library_ + "/Porto/ribeira.jpg", red));
    startServers();
    if (HasFatalFailure()) return;
    makeResources();
    network_ = "wifi";
  }
  void TearDown() override { orvtest::setTutorialRunBeforeOrvaneStarts(true); }

  // The local Hub, every device a user of its own until it logs in, and the
  // map server on a folder of its own.
  void startServers() {
    std::string problem;
    hub_ = LocalServer::start(
        "orvane-hubstand",
        {"--db", dir_.file("hub.sqlite"), "--account-per-device", "--verify-all"}, "hub",
        dir_.file("hub.log"), &problem);
    ASSERT_TRUE(hub_) << problem;
    const std::string mapRoot = dir_.file("mapserver");
    ASSERT_TRUE(base::files::createDirectories(mapRoot));
    maps_ = LocalServer::start("orvane-mapserve", {"--root", mapRoot}, "maps",
                               dir_.file("mapserve.log"), &problem);
    ASSERT_TRUE(maps_) << problem;
  }

  // This build's package with the servers' addresses and an upload pass
  // phrase in its information file, as make run writes it.
  void makeResources() {
    resources_ = dir_.file("resources");
    const std::string package = orvtest::packageResources();
    ASSERT_TRUE(base::files::createDirectories(resources_));
    for (const auto& entry : std::filesystem::directory_iterator(package)) {
      const std::string name = entry.path().filename().string();
      if (name == "Info.json") continue;
      std::error_code error;
      // The help pages open as file: pages, which must lie inside the package.
      if (name == "help") {
        std::filesystem::copy(entry.path(), resources_ + "/help",
                              std::filesystem::copy_options::recursive, error);
      } else {
        std::filesystem::create_symlink(entry.path(), resources_ + "/" + name, error);
      }
      ASSERT_FALSE(error) << name << ": " << error.message();
    }
    const auto info = base::files::readFile(package + "/Info.json");
    ASSERT_TRUE(info);
    auto json = nlohmann::json::parse(*info);
    json["HUB_URL"] = hub_->url();
    json["USAGE_UPLOAD_PASSPHRASE"] = "0123456789abcdef0123456789abcdef";
    json["MAP_BASE_URL"] = maps_->url() + "/maps";
    json["INDEXED_MAP_BASE_URL"] = maps_->url() + "/indexed";
    json["ARTICLE_BASE_URL"] = maps_->url() + "/articles";
    ASSERT_TRUE(base::files::writeFileAtomically(resources_ + "/Info.json", json.dump(2)));
  }

  std::unique_ptr<LocalServer> hub_;
  std::unique_ptr<LocalServer> maps_;
  std::string library_;
};

TEST_F(RoadDesktopTest, OnAPhoneTheTravellersRoadFromTheFirstStart) {
  auto program = startProgram("orvane-1.log", {"--photos", library_});
  ASSERT_TRUE(program);
  auto& control = program->control();
  // The place found by name and opened from its bubble on the map, as the
  // road's first search does.
  const auto openPlace = [&] {
    ASSERT_TRUE(control.type("map.search", "Palacio da Bolsa")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program->click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    ASSERT_TRUE(control.waitForView("place.save")) << "no place screen: " << control.error();
  };

  // First start: the tutorial, paged on, then skipped to the map.
  ASSERT_TRUE(control.waitForView("tutorial.next")) << "no tutorial on the first start";
  EXPECT_TRUE(control.showsText("skip introduction"));
  screenshot(*program, "phone-01-tutorial");
  const std::vector<std::string> welcome = control.texts();
  ASSERT_TRUE(control.tap("tutorial.next")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_NE(control.texts(), welcome) << "the next button did not page";
  screenshot(*program, "phone-02-tutorial-page");
  ASSERT_TRUE(control.tap("tutorial.skip")) << control.error();
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  EXPECT_FALSE(control.frame("tutorial.next")) << "the tutorial stayed";
  screenshot(*program, "phone-03-porto");

  // At the widest zoom Porto fills the window and a place near its edge
  // cannot be centred, nor its bubble shown whole: the user zooms in first
  // with double clicks at the map's middle.
  const auto map = control.frame("map");
  ASSERT_TRUE(map) << control.error();
  for (int level = 0; level < 3; ++level) {
    program->click(map->x + map->width / 2, map->y + map->height / 2);
    program->click(map->x + map->width / 2, map->y + map->height / 2);
    ASSERT_TRUE(control.waitForIdle()) << control.error();
  }

  // Search: the place by name, picked from the list and shown on the map.
  ASSERT_TRUE(control.type("map.search", "Palacio da Bolsa")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
  screenshot(*program, "phone-04-search");
  ASSERT_TRUE(control.tap("search.result.0")) << control.error();
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  EXPECT_FALSE(control.frame("search.result.0")) << "the list stayed over the map";
  screenshot(*program, "phone-05-place-on-map");

  // The place screen from the bubble over the place. The map takes the
  // clicks on its bubbles itself: the user clicks the bubble's body, its
  // upper half (the pointer hangs below it).
  ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
  const auto bubble = control.frame("map.callout");
  ASSERT_TRUE(bubble) << control.error();
  program->click(bubble->x + bubble->width / 2, bubble->y + bubble->height / 4);
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("map.callout")) << "the bubble stayed: no place screen";
  // The place screen: its name, kind and quarter, the article's abstract,
  // and the actions.
  for (const char* text :
       {"Palácio da Bolsa", "Museum", "São Nicolau", "Save", "Add Photo", "Rate", "Add a Note"}) {
    EXPECT_TRUE(control.showsText(text)) << text;
  }
  screenshot(*program, "phone-06-place-screen");

  // Its article, from the abstract.
  ASSERT_TRUE(control.tap("place.abstract")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("place.abstract")) << "the article did not open";
  EXPECT_TRUE(control.showsText("Done")) << "no article viewer";
  screenshot(*program, "phone-07-article");

  // Back on the place screen, Save pins the place and offers the colours;
  // a colour is picked, and a note added.
  ASSERT_TRUE(control.tap("article.done")) << control.error();
  ASSERT_TRUE(control.waitForView("place.save")) << control.error();
  ASSERT_TRUE(control.tap("place.save")) << control.error();
  ASSERT_TRUE(control.waitForView("pinColor.3")) << "no colours after Save: " << control.error();
  EXPECT_TRUE(control.showsText("Saved"));
  ASSERT_TRUE(control.tap("pinColor.3")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  screenshot(*program, "phone-08-saved");
  ASSERT_TRUE(control.scroll("place.save", 0, 120)) << control.error();
  ASSERT_TRUE(control.tapWhenShown("place.note")) << control.error();
  ASSERT_TRUE(control.type("place.note", "Closed on Mondays")) << control.error();
  screenshot(*program, "phone-09-note-typed");
  ASSERT_TRUE(control.tap("note.save")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_TRUE(control.showsText("Closed on Mondays")) << "the note is not shown";
  screenshot(*program, "phone-10-note-saved");

  // Sign-up from the side menu's profile; the local Hub counts every new
  // address as verified.
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.profile")) << control.error();
  ASSERT_TRUE(control.waitForView("profile.loginState")) << control.error();
  EXPECT_TRUE(control.showsText("Sign up and share your ratings"));
  screenshot(*program, "phone-11-own-profile");
  ASSERT_TRUE(control.tap("profile.loginState")) << control.error();
  ASSERT_TRUE(control.waitForView("loginOverview.email")) << control.error();
  ASSERT_TRUE(control.tap("loginOverview.email")) << control.error();
  ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
  ASSERT_TRUE(control.waitForView("signUp.userName")) << control.error();
  ASSERT_TRUE(control.type("signUp.userName", kRoadUser)) << control.error();
  ASSERT_TRUE(control.type("signUp.email", kRoadEmail)) << control.error();
  ASSERT_TRUE(control.type("signUp.password", kRoadPassword)) << control.error();
  screenshot(*program, "phone-12-sign-up");
  ASSERT_TRUE(control.tap("signUp.join")) << control.error();
  EXPECT_TRUE(control.waitForText("Logged in with Email", 180)) << control.error() << "\n"
                                                                << hub_->output();
  screenshot(*program, "phone-13-signed-up");

  // The profile: a longer name and a picture from the pictures folder's
  // Porto album, cut square on the scaling screen; Save sends both.
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.profile")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("profile.edit")) << control.error();
  ASSERT_TRUE(control.waitForView("profileEditor.name")) << control.error();
  ASSERT_TRUE(control.type("profileEditor.name", " Costa")) << control.error();
  ASSERT_TRUE(control.tap("profileEditor.avatar")) << control.error();
  ASSERT_TRUE(control.tapTitled("sheet.button.", "Choose Photo")) << control.error();
  ASSERT_TRUE(control.waitForView("picker.album.0")) << control.error();
  std::optional<std::string> album;
  for (int i = 0; control.frame("picker.album." + std::to_string(i)); ++i) {
    const std::string id = "picker.album." + std::to_string(i);
    if (::testing::Matches(::testing::Contains("Porto"))(control.texts(id))) album = id;
  }
  ASSERT_TRUE(album) << "no Porto album in the pictures folder";
  ASSERT_TRUE(control.tap(*album)) << control.error();
  ASSERT_TRUE(control.tapWhenShown("picker.photo.0")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("scaleAvatar.choose")) << control.error();
  ASSERT_TRUE(control.waitForView("profileEditor.save")) << control.error();
  screenshot(*program, "phone-16-profile-editor");
  ASSERT_TRUE(control.tap("profileEditor.save")) << control.error();
  EXPECT_TRUE(control.waitForText(std::string(kRoadUser) + " Costa")) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(
      120, [&] { return hub_->output().find("user/profile/picture") != std::string::npos; }))
      << "no picture went to the Hub\n"
      << hub_->output();
  screenshot(*program, "phone-17-profile");

  // Back on the map (Porto, from the menu's guides) and on the place, found
  // again by name: a rating with a mark and a text, which Save sends.
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.map.0")) << control.error();
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  ASSERT_NO_FATAL_FAILURE(openPlace());
  ASSERT_TRUE(control.tap("place.rate")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("rating.mark")) << control.error();
  ASSERT_TRUE(control.type("rating.text", "The Arab Room is worth the tour.")) << control.error();
  screenshot(*program, "phone-18-rating");
  ASSERT_TRUE(control.tap("rating.save")) << control.error();
  ASSERT_TRUE(control.waitForView("place.save")) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(120, [&] {
    return orvtest::hubValue(storage_, "select count(*) from Recommendation") >= 1;
  })) << "the rating was not stored";
  screenshot(*program, "phone-19-rated");

  // A photo of the place from the pictures folder: the uploader opens on
  // the camera roll; its photo, then "Use"; the sync uploads it.
  ASSERT_TRUE(control.tap("place.addPhoto")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("photoAlbum.photo.0")) << control.error();
  ASSERT_TRUE(control.waitForView("photoUpload.use")) << control.error();
  screenshot(*program, "phone-20-photo-preview");
  ASSERT_TRUE(control.tap("photoUpload.use")) << control.error();
  ASSERT_TRUE(control.waitForView("place.save")) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(
      180, [&] { return hub_->output().find("user/upload/poiImage") != std::string::npos; }))
      << "no photo went to the Hub\n"
      << hub_->output();
  screenshot(*program, "phone-21-photo");

  // The settings, from the side menu's foot.
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.waitForView("menu.profile")) << control.error();
  ASSERT_TRUE(control.scroll("menu.profile", 0, 1000)) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.settings")) << control.error();
  ASSERT_TRUE(control.waitForView("settings")) << control.error();
  for (const char* text : {"Help", "Settings"}) EXPECT_TRUE(control.showsText(text)) << text;
  screenshot(*program, "phone-22-settings");

  // Log out from the profile: the sheet, then the warning that the data on
  // this device goes; the profile asks to sign up again.
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.scroll("menu.settings", 0, -1000)) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.profile")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("profile.logout")) << control.error();
  ASSERT_TRUE(control.tapTitled("sheet.button.", "Log out")) << control.error();
  ASSERT_TRUE(control.waitForView("alert.button.0")) << control.error();
  if (control.waitForText("Unsynced Data Found", 1)) {
    ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
  }
  ASSERT_TRUE(control.waitForText("Attention!", 120)) << control.error();
  screenshot(*program, "phone-23-log-out-warning");
  ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
  EXPECT_TRUE(control.waitForText("Sign up and share your ratings", 120)) << control.error();
  screenshot(*program, "phone-24-logged-out");

  // The Hub took the device as a user of its own at the first sync.
  EXPECT_NE(hub_->output().find("user/"), std::string::npos) << hub_->output();

  stopProgram(*program);
}

}  // namespace

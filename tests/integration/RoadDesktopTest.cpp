// The traveller's road in orvane's window over Porto, against the local Hub
// (orvane-hubstand, every new address verified at once) and the local map
// server (orvane-mapserve, offering Monaco beside Porto), both started by the
// test on free loopback ports as `make run` starts them: the first start
// shows the tutorial, paged and skipped to the map over Porto; a search by
// name lists the place, a picked result is shown on the map, its bubble
// opens the place screen, and the abstract there opens the place's article
// (Porto's English article set is installed), whose lists button creates a
// list of the user's own (its name typed and saved) and puts the place in
// it, which pins it. Back on the place screen, it shows as saved, a colour
// is picked and a note added (its accessory bar's Save); the map's lists
// button shows the list with the place, beside Saved Places and Notes; the
// side menu's profile leads to the e-mail sign-up, verified at once;
// another traveller, Ana, signs up on the Hub and follows the new user. The
// profile editor takes a longer name and a picture from the pictures
// folder, which goes to the Hub. The place, found again, gets a rating (a
// mark and a text) and a photo from the pictures folder, which the sync
// uploads. The menu button and the menu's notification button carry a
// badge; the notification list shows Ana's follow, whose button follows her
// back. Ana has rated the place too: the sync after the follow brings her
// rating, which the place screen shows beside the own one; its detail
// agrees with it, and the Hub tells Ana. The map store downloads Monaco
// from the catalogue, the map screen shows it, and the menu's rows switch
// back to Porto. The star's Top Places leads to the hotel search, whose
// availability the local Hub answers as the booking partner; the Hotel da
// Bolsa's place screen shows its photo and price, and its booking row opens
// the partner's page of the local Hub with the stay. The side menu opens the
// settings; the profile logs out
// after its warning and asks to sign up again, and Ana hears of the follow.
// A restart on the same storage, and a second storage, each log in and find
// the pin, the rating, the agreement, the note and the list after their
// sync. The tablet walks the same road from its toolbar, with the place in
// a popover beside its pin, the lists, Top Places and its hotel search in
// popovers of their buttons, and the map store's catalogue in the popover
// of My Maps, each screen inside the window. Screenshots in
// build/test-output/desktop/road/.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "catalogue/ZipTestArchive.h"
#include "hub/multidevice/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/crypto/Digest.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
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
constexpr const char* kOtherUser = "Ana Ribeiro";
constexpr const char* kOtherRating = "Go up the Noble Staircase.";
constexpr const char* kRoadList = "Ribeira walk";
// The local Hub's booking partner: its pages below the Hub's address.
constexpr const char* kPartnerAffiliate = "local";
// The Hotel da Bolsa in Porto's add-on database, by its unique id.
constexpr const char* kBolsaHotel = "900102022";
// The tablet's options: its window at one pixel a point (768 x 1024).
const std::vector<std::string> kRoadTablet{"--idiom", "tablet", "--window-scale", "1"};

// The row of the lists screen ("lists.list.<row>") that shows the road's
// list; nothing when none does.
std::optional<std::string> roadListRow(orvtest::ControlChannel& control) {
  for (int row = 0; control.frame("lists.list." + std::to_string(row)); ++row) {
    const std::string id = "lists.list." + std::to_string(row);
    const auto texts = control.texts(id);
    if (std::find(texts.begin(), texts.end(), kRoadList) != texts.end()) return id;
  }
  return std::nullopt;
}

// Whether the road's list is on the lists screen with `count` ("1 item").
bool showsRoadList(orvtest::ControlChannel& control, const std::string& count) {
  const auto row = roadListRow(control);
  if (!row) return false;
  const auto texts = control.texts(*row);
  return std::find(texts.begin(), texts.end(), count) != texts.end();
}

// The first row of the map lists on screen ("maps.row.<section>.<row>")
// that shows `text`; nothing when none does.
std::optional<std::string> rowShowing(orvtest::ControlChannel& control, const std::string& text) {
  for (int section = 0; section < 30; ++section) {
    for (int row = 0; row < 40; ++row) {
      const std::string id = "maps.row." + std::to_string(section) + "." + std::to_string(row);
      if (!control.frame(id)) break;
      const auto texts = control.texts(id);
      if (std::find(texts.begin(), texts.end(), text) != texts.end()) return id;
    }
  }
  return std::nullopt;
}

// Another traveller on the local Hub, speaking to it as her own device does:
// her requests carry her device's access token.
class OtherTraveller {
 public:
  OtherTraveller(const std::string& hubUrl, std::string token) : token_(std::move(token)) {
    // "http://127.0.0.1:PORT/"
    const auto colon = hubUrl.rfind(':');
    port_ = std::stoi(hubUrl.substr(colon + 1));
  }

  // The Hub's answer ("return") to a POST, or nothing with the reason in
  // `problem`.
  std::optional<nlohmann::json> post(const std::string& path, const nlohmann::json& body,
                                     std::string* problem) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    const std::string target =
        "/" + path + "?access_token=" + token_ + "&installation_uuid=inst" + token_;
    const auto result = client.Post(target, body.dump(), "application/json");
    if (!result) {
      *problem = path + ": no answer";
      return std::nullopt;
    }
    const auto reply = nlohmann::json::parse(result->body, nullptr, false);
    if (result->status != 200 || !reply.is_object() || !reply.value("success", false)) {
      *problem = path + ": " + result->body;
      return std::nullopt;
    }
    return reply.contains("return") ? reply.at("return") : nlohmann::json::object();
  }

  // Signs up with a name and address; her Hub id.
  std::optional<std::int64_t> signUp(const std::string& name, const std::string& email,
                                     std::string* problem) const {
    const auto reply = post("user/profile",
                            {{"email", email},
                             {"password", crypto::toHex(crypto::sha1("douro2026"))},
                             {"name", name},
                             {"language", "en"},
                             {"orvaneMsgNr", 1},
                             {"switchuser", false}},
                            problem);
    if (!reply) return std::nullopt;
    return whoami(problem);
  }

  std::optional<std::int64_t> whoami(std::string* problem) const {
    httplib::Client client("127.0.0.1", port_);
    const auto result = client.Get("/user/whoami?access_token=" + token_);
    const auto reply =
        result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
    if (!reply.is_object() || !reply.contains("whoami")) {
      *problem = "user/whoami: " + (result ? result->body : std::string("no answer"));
      return std::nullopt;
    }
    return reply.value("whoami", std::int64_t{0});
  }

  // The Hub id of the user with this address.
  std::optional<std::int64_t> userWithAddress(const std::string& email,
                                              std::string* problem) const {
    const auto reply = post("find/friends/email", {{"emails", email}}, problem);
    if (!reply) return std::nullopt;
    const auto& users = reply->value("users", nlohmann::json::array());
    if (users.size() != 1) {
      *problem = "no one signed up as " + email + ": " + reply->dump();
      return std::nullopt;
    }
    return users.at(0).value("id", std::int64_t{0});
  }

  // Follows a user, as her sync's change set does.
  bool follow(std::int64_t user, std::string* problem) const {
    return post("user/push", {{"following", {{{"userId", user}, {"deleted", false}}}}}, problem)
        .has_value();
  }

  // Pins a map place and rates it with a mark and a text, as her device's
  // change sets do; the rating's Hub id and its place's.
  struct Rated {
    std::int64_t rating = 0;
    std::int64_t place = 0;
  };
  std::optional<Rated> rate(std::optional<std::int64_t> uniqueId,
                            std::optional<std::int64_t> catalogueId, int mark,
                            const std::string& text, std::string* problem) const {
    nlohmann::json place = {{"clientId", 1},
                            {"objType", 0},
                            {"publish", true},
                            {"latitude", 41.1413},
                            {"longitude", -8.6155}};
    if (uniqueId) place["uniqueId"] = *uniqueId;
    if (catalogueId) place["orvaneId"] = *catalogueId;
    const auto pinned = post("user/push", {{"mapobjs", {place}}}, problem);
    if (!pinned) return std::nullopt;
    Rated rated;
    rated.place = pinned->at("mapobjs").at(0).value("id", std::int64_t{0});
    const auto written = post("user/push",
                              {{"recommendations",
                                {{{"clientId", 2},
                                  {"mapobjId", rated.place},
                                  {"rating", mark},
                                  {"message", text},
                                  {"language", "en"},
                                  {"date", 1797000000}}}}},
                              problem);
    if (!written) return std::nullopt;
    rated.rating = written->at("recommendations").at(0).value("id", std::int64_t{0});
    return rated;
  }

  // The texts of the notifications posted to her.
  std::vector<std::string> notifications(std::string* problem) const {
    std::vector<std::string> messages;
    const auto reply = post("user/notification/get", {{"timestamp", 0}}, problem);
    if (!reply) return messages;
    for (const auto& note : reply->value("notifications", nlohmann::json::array())) {
      messages.push_back(note.value("message", ""));
    }
    return messages;
  }

 private:
  std::string token_;
  int port_ = 0;
};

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

  // Takes the screenshot `name` and returns it; on the tablet it also
  // checks that the view `next` (when named), tapped after it, lies inside
  // the window.
  using Look = std::function<gfx::Image(const std::string& name, const char* next)>;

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
    // The map server indexes its folder when it starts.
    ASSERT_NO_FATAL_FAILURE(offerMonaco());
    startServers();
    if (HasFatalFailure()) return;
    makeResources();
    network_ = "wifi";
  }
  void TearDown() override { orvtest::setTutorialRunBeforeOrvaneStarts(true); }

  // The local Hub, every device a user of its own until it logs in, and the
  // map server on a folder of its own.
  // The Hub is also the hotel-booking partner of Porto's hotels (its
  // add-on database), with two photos of the Hotel da Bolsa: its red front
  // and a blue room (leaving a gallery of several pages must not upset the
  // place screen).
  void startServers() {
    std::string problem;
    const std::string hotels = dir_.file("porto-hotels.orvdbAddon");
    std::error_code error;
    std::filesystem::copy_file(storage_ + "/Documents/porto.orvdbAddon", hotels, error);
    ASSERT_FALSE(error) << error.message();
    const std::string photos = dir_.file("hub.sqlite.files/hotels/") + kBolsaHotel;
    ASSERT_TRUE(base::files::createDirectories(photos));
    const std::string front = orvtest::colourPhoto(800, 600, 190, 50, 40);
    ASSERT_FALSE(front.empty());
    ASSERT_TRUE(base::files::writeFileAtomically(photos + "/1-front.jpg", front));
    const std::string room = orvtest::colourPhoto(800, 600, 60, 90, 170);
    ASSERT_FALSE(room.empty());
    ASSERT_TRUE(base::files::writeFileAtomically(photos + "/2-room.jpg", room));
    hub_ = LocalServer::start("orvane-hubstand",
                              {"--db", dir_.file("hub.sqlite"), "--account-per-device",
                               "--verify-all", "--hotels", "9001=" + hotels},
                              "hub", dir_.file("hub.log"), &problem);
    ASSERT_TRUE(hub_) << problem;
    const std::string mapRoot = dir_.file("mapserver");
    maps_ = LocalServer::start("orvane-mapserve", {"--root", mapRoot}, "maps",
                               dir_.file("mapserve.log"), &problem);
    ASSERT_TRUE(maps_) << problem;
  }

  // The map server's catalogue lists Porto (as installed) and Monaco,
  // imported from its extract and zipped as the server offers a map
  // (database, add-ons, binary map, indexes) with the style sheet; the
  // storage holds the same catalogue, as after a refresh, as make run's
  // does.
  void offerMonaco() {
    const std::string source = ORV_SOURCE_DIR;
    const std::string v6 = dir_.file("mapserver") + "/indexed/v6";
    ASSERT_TRUE(base::files::createDirectories(v6));
    const auto demo = base::files::readFile(source + "/data/osm/demo-catalogue.json");
    ASSERT_TRUE(demo);
    auto catalogue = nlohmann::json::parse(*demo);
    nlohmann::json maps = nlohmann::json::array();
    for (auto map : catalogue.at("maps")) {
      const auto id = map.value("id", 0);
      if (id == 9001) {
        // Porto as the storage has it: no update offered.
        map["version"] = 44;
        map["file"] = "porto.v44.zip";
      }
      if (id == 9001 || id == 9003) maps.push_back(map);
    }
    catalogue["maps"] = maps;
    const std::string json = dir_.file("catalogue.json");
    ASSERT_TRUE(base::files::writeFileAtomically(json, catalogue.dump()));
    const std::string list = v6 + "/LumivoDownloadList_60.sqlite";
    const orvtest::ToolRun made =
        orvtest::runProgram("citygen", {"catalogue", "--in", json, "--out", list},
                            dir_.file("citygen-catalogue.log"), orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    std::error_code error;
    std::filesystem::copy_file(list, storage_ + "/Documents/LumivoDownloadList_60.sqlite",
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();

    const std::string monaco = dir_.file("monaco-import");
    ASSERT_TRUE(base::files::createDirectories(monaco));
    std::vector<std::string> arguments{
        "osm",
        "--in",
        kRoadExtract.substr(0, kRoadExtract.rfind('/') + 1) + "monaco.osm.pbf",
        "--out",
        monaco,
        "--name",
        "Monaco",
        "--base",
        "monaco",
        "--map-id",
        "9003",
        "--country",
        "MC"};
    for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
      arguments.push_back(std::string("--") + input);
      arguments.push_back(source + "/data/osm/" + input + ".json");
    }
    const orvtest::ToolRun imported = orvtest::runProgram(
        "citygen", arguments, dir_.file("citygen-monaco.log"), orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(imported.exitStatus, 0) << imported.output;
    std::vector<cataloguetest::ZipEntry> entries;
    for (const char* name :
         {"monaco.orvdb", "monaco.orvdbAddon", "monaco.orvbin", "monaco.idx", "monaco.bidx"}) {
      const auto bytes = base::files::readFile(monaco + "/" + name);
      ASSERT_TRUE(bytes) << name;
      entries.push_back({name, *bytes, false, false});
    }
    ASSERT_TRUE(cataloguetest::writeZip(v6 + "/monaco.v44.zip", entries));
    std::vector<cataloguetest::ZipEntry> style;
    for (const auto& item :
         std::filesystem::recursive_directory_iterator(monaco + "/orvane_1373637631")) {
      if (!item.is_regular_file()) continue;
      const auto bytes = base::files::readFile(item.path().string());
      ASSERT_TRUE(bytes) << item.path();
      style.push_back(
          {std::filesystem::relative(item.path(), monaco).string(), *bytes, false, false});
    }
    ASSERT_TRUE(cataloguetest::writeZip(v6 + "/orvane_1373637631.zip", style));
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
    json["BOOKING_PARTNER_MOBILE_URL"] = hub_->url() + "booking";
    json["BOOKING_PARTNER_DESKTOP_URL"] = hub_->url() + "booking";
    json["BOOKING_PARTNER_AFFILIATE_ID"] = kPartnerAffiliate;
    json["BOOKING_PARTNER_NAME"] = "Local Booking";
    ASSERT_TRUE(base::files::writeFileAtomically(resources_ + "/Info.json", json.dump(2)));
    // The desktop's opener records the pages the program opens outside.
    const auto opener = orvtest::makeRecordingOpener(dir_.path());
    ASSERT_TRUE(opener);
    opened_ = opener->record;
    path_ = opener->path;
  }

  // orvane with the pictures folder and the recording opener.
  std::unique_ptr<orvtest::DesktopProgram> startRoadProgram(const std::string& logName,
                                                            std::vector<std::string> more = {}) {
    more.insert(more.end(), {"--photos", library_});
    return startProgram(logName, more, {{"PATH", path_}});
  }

  // orvane started again on storage_ (a restart, or a storage whose first
  // start is behind it): the tutorial skipped if it shows, the map on screen.
  void startRoadProgramAtTheMap(const std::string& logName, std::vector<std::string> more,
                                std::unique_ptr<orvtest::DesktopProgram>* program) {
    *program = startRoadProgram(logName, std::move(more));
    ASSERT_TRUE(*program);
    auto& control = (*program)->control();
    if (control.waitForView("tutorial.skip", 5)) {
      ASSERT_TRUE(control.tap("tutorial.skip")) << control.error();
    }
    ASSERT_TRUE(control.waitForView("map")) << control.error();
  }

  // On Porto's map, Top Places (the phone's star, the tablet's Browse), its
  // Hotels row and the hotel search for a night from today, which the Hub
  // answers as the booking partner; back on the map, the Hotel da Bolsa
  // found by name: its place screen (the tablet's popover) shows the
  // partner's photo and its price; the booking row opens the partner's page
  // of the hotel with the stay, which says both.
  void bookHotel(orvtest::DesktopProgram& program, const Look& look, bool tablet,
                 const std::string& shots) {
    auto& control = program.control();
    ASSERT_TRUE(control.tapWhenShown(tablet ? "map.browse" : "map.topPlaces")) << control.error();
    ASSERT_TRUE(control.waitForView("discovery.hotels", 120)) << control.error();
    look(shots + "-top-places", "discovery.hotels");
    ASSERT_TRUE(control.tap("discovery.hotels")) << control.error();
    ASSERT_TRUE(control.waitForView("hotelSearch.check")) << control.error();
    look(shots + "-hotel-search", "hotelSearch.check");
    ASSERT_TRUE(control.tap("hotelSearch.check")) << control.error();
    const auto answered = [&] {
      return hub_->output().find("POST /user/booking/checkavailability -> 200 success") !=
             std::string::npos;
    };
    ASSERT_TRUE(orvtest::pollUntil(120, answered)) << "no availability\n" << hub_->output();
    // The results list the hotels with rooms.
    EXPECT_TRUE(
        orvtest::pollUntil(60,
                           [&] {
                             if (!control.waitForIdle()) return false;
                             for (int section = 0; section < 10; ++section) {
                               if (control.frame("places.row." + std::to_string(section) + ".0"))
                                 return true;
                             }
                             return false;
                           }))
        << "no hotel among the results: " << ::testing::PrintToString(control.texts());
    look(shots + "-hotel-results", nullptr);
    ASSERT_TRUE(control.tap("nav.back")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("discovery.done")) << control.error();
    ASSERT_TRUE(control.waitForView("map.search")) << control.error();
    EXPECT_FALSE(control.frame("discovery.done")) << "Top Places stayed";

    ASSERT_TRUE(control.type("map.search", "Hotel da Bolsa")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program.click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    ASSERT_TRUE(control.waitForView("place.booking")) << control.error() << "\n"
                                                      << ::testing::PrintToString(control.texts());
    EXPECT_TRUE(orvtest::pollUntil(
        120,
        [&] {
          return hub_->output().find("POST /user/booking/hoteldescriptionPhotos -> 200 success") !=
                 std::string::npos;
        }))
        << "no photos asked for\n"
        << hub_->output();
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    EXPECT_TRUE(control.showsText("Hotel da Bolsa")) << ::testing::PrintToString(control.texts());
    const auto booking = control.texts("place.booking");
    EXPECT_TRUE(!booking.empty() && booking.front().starts_with("Rooms from EUR"))
        << ::testing::PrintToString(booking);
    // The gallery shows the partner's photo: the red front.
    const auto gallery = control.frame("place.hotelGallery");
    ASSERT_TRUE(gallery) << "no gallery: " << control.error();
    EXPECT_TRUE(orvtest::pollUntil(60, [&] {
      const gfx::Image shot = look(shots + "-hotel", "place.booking");
      int red = 0, all = 0;
      for (int y = gallery->y; y < gallery->y + gallery->height && y < shot.height(); y += 4) {
        for (int x = gallery->x; x < gallery->x + gallery->width && x < shot.width();
             x += 4, ++all) {
          const gfx::Rgba8 p = shot.pixel(x, y);
          if (p.r > 150 && p.g < 100 && p.b < 100) ++red;
        }
      }
      return all > 0 && red * 2 >= all;
    })) << "the gallery does not show the hotel's photo";
    EXPECT_TRUE(control.showsText("1 / 2")) << ::testing::PrintToString(control.texts());

    // The page opens outside: the partner's page of the hotel, after a
    // search, with its stay; the screen stays.
    ASSERT_TRUE(control.tap("place.booking")) << control.error();
    ASSERT_TRUE(orvtest::pollUntil(60, [&] { return !orvtest::fileLines(opened_).empty(); }))
        << "no page opened\n"
        << program.log();
    const auto opened = orvtest::fileLines(opened_);
    ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(opened);
    const std::string& link = opened.front();
    look(shots + "-after-booking-tap", nullptr);
    EXPECT_TRUE(control.frame("place.booking")) << "the place screen went";
    const std::string partner = hub_->url() + "booking/hotel/";
    ASSERT_EQ(link.rfind(partner, 0), 0u) << link;
    EXPECT_NE(link.find(std::string("?aid=") + kPartnerAffiliate + "&label="), std::string::npos)
        << link;
    EXPECT_NE(link.find(std::string("-uniq") + kBolsaHotel +
                        "-show_prices_availability_checked&checkin_monthday="),
              std::string::npos)
        << link;
    // The page a browser gets there.
    const auto colon = hub_->url().rfind(':');
    httplib::Client client("127.0.0.1", std::stoi(hub_->url().substr(colon + 1)));
    const auto page = client.Get(link.substr(hub_->url().size() - 1));
    ASSERT_TRUE(page) << link;
    EXPECT_EQ(page->status, 200) << page->body;
    EXPECT_NE(page->body.find("<h1>Hotel da Bolsa</h1>"), std::string::npos) << page->body;
    EXPECT_NE(page->body.find("Check-in: "), std::string::npos) << page->body;
    if (tablet) {
      // Escape closes the place's popover.
      program.pressKey("Escape");
    } else {
      ASSERT_TRUE(control.tap("nav.back")) << control.error();
    }
    ASSERT_TRUE(control.waitForView("map.search")) << control.error();
    EXPECT_TRUE(orvtest::pollUntil(30, [&] {
      return control.waitForIdle() && !control.frame("place.booking");
    })) << "the hotel's place screen stayed";
  }

  // orvane on storage_, logged in from the profile with the road's address
  // and password: after its sync the rating is stored and the place shows
  // as saved, with its note and the rating. Screenshots named from `shots`.
  void logInAndFindEverything(const std::string& shots, const std::string& logName) {
    std::unique_ptr<orvtest::DesktopProgram> program;
    ASSERT_NO_FATAL_FAILURE(startRoadProgramAtTheMap(logName, {}, &program));
    auto& control = program->control();
    ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("menu.profile")) << control.error();
    ASSERT_NO_FATAL_FAILURE(logInFromTheProfile(*program, shots));

    // On Porto's map (the menu lists the maps by name), the place, found
    // by name, with its note.
    ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
    ASSERT_NO_FATAL_FAILURE(tapMenuMap(control, "Porto"));
    ASSERT_TRUE(control.waitForView("map")) << control.error();
    ASSERT_NO_FATAL_FAILURE(openPlaceFromSearch(*program));
    ASSERT_NO_FATAL_FAILURE(findPinNoteAndRating(*program, shots));
    ASSERT_NO_FATAL_FAILURE(findTheListAndTheAgreement(*program));
    screenshot(*program, shots + "-place-list");
    stopProgram(*program);
  }

  // The tablet's orvane on storage_, logged in from the toolbar's user
  // button with the road's address and password: after its sync the place,
  // found by name, shows in its popover as saved, with its note and the
  // rating. Screenshots named from `shots`.
  void logInAndFindEverythingOnATablet(const std::string& shots, const std::string& logName) {
    std::unique_ptr<orvtest::DesktopProgram> program;
    ASSERT_NO_FATAL_FAILURE(startRoadProgramAtTheMap(logName, kRoadTablet, &program));
    auto& control = program->control();
    ASSERT_TRUE(control.tapWhenShown("map.user")) << control.error();
    ASSERT_NO_FATAL_FAILURE(logInFromTheProfile(*program, shots));
    // Escape closes the profile's popover.
    for (int tries = 0; tries < 3 && control.frame("profile.loginState"); ++tries) {
      program->pressKey("Escape");
      ASSERT_TRUE(control.waitForIdle()) << control.error();
    }
    ASSERT_FALSE(control.frame("profile.loginState")) << "the profile's popover stayed";

    ASSERT_NO_FATAL_FAILURE(openPlaceFromSearch(*program));
    ASSERT_NO_FATAL_FAILURE(findPinNoteAndRating(*program, shots));
    ASSERT_NO_FATAL_FAILURE(findTheListAndTheAgreement(*program));
    screenshot(*program, shots + "-place-list");
    stopProgram(*program);
  }

  // From the own profile on screen: the e-mail log-in with the road's
  // address and password, until the sync has brought the rating back.
  void logInFromTheProfile(orvtest::DesktopProgram& program, const std::string& shots) {
    auto& control = program.control();
    ASSERT_TRUE(control.tapWhenShown("profile.loginState")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("loginOverview.logIn")) << control.error();
    ASSERT_TRUE(control.waitForView("emailLogin.email")) << control.error();
    ASSERT_TRUE(control.type("emailLogin.email", kRoadEmail)) << control.error();
    ASSERT_TRUE(control.type("emailLogin.password", kRoadPassword)) << control.error();
    screenshot(program, shots + "-log-in");
    ASSERT_TRUE(control.tap("emailLogin.logIn")) << control.error();
    EXPECT_TRUE(control.waitForText("Logged in with Email", 180)) << control.error() << "\n"
                                                                  << hub_->output();
    screenshot(program, shots + "-logged-in");
    EXPECT_TRUE(orvtest::pollUntil(180, [&] {
      return orvtest::hubValue(storage_, "select count(*) from Recommendation") >= 1;
    })) << "the rating did not come back";
    // The agreement with Ana's rating comes back too with her rating, on its
    // place.
    EXPECT_TRUE(orvtest::pollUntil(180, [&] {
      return orvtest::hubValue(storage_,
                               "select count(*) from Recommendation where recommendationID is not "
                               "null and mapobj_id is not null") >= 1;
    })) << "the agreement did not come back";
  }

  // On the place screen (or popover) of the road's place after a log-in:
  // the pin, the note and the own rating are back.
  void findPinNoteAndRating(orvtest::DesktopProgram& program, const std::string& shots) {
    auto& control = program.control();
    EXPECT_TRUE(control.waitForText("Saved", 30)) << "the pin did not come back";
    screenshot(program, shots + "-place");
    ASSERT_TRUE(control.scroll("place.save", 0, 120)) << control.error();
    EXPECT_TRUE(control.waitForText("Closed on Mondays", 30)) << "the note did not come back";
    EXPECT_TRUE(control.waitForView("place.rating.0", 30)) << "the rating is not shown";
    screenshot(program, shots + "-place-note");
  }

  // Further down the place screen after a log-in, below the ratings: the
  // row of its list names the road's list, and Ana's rating shows once, as
  // before the log-out: as the own agreement ("Me" with her text).
  static void findTheListAndTheAgreement(orvtest::DesktopProgram& program) {
    auto& control = program.control();
    // The screen is scrolled by a row still on it.
    for (int step = 0; step < 8 && !control.frame("place.lists"); ++step) {
      std::string row = "place.save";
      for (const char* shown : {"place.rating.1", "place.rating.0", "place.note"}) {
        if (control.frame(shown)) {
          row = shown;
          break;
        }
      }
      ASSERT_TRUE(control.scroll(row, 0, 150)) << control.error();
      ASSERT_TRUE(control.waitForIdle()) << control.error();
    }
    ASSERT_TRUE(control.frame("place.lists")) << "no list row: " << control.error();
    EXPECT_THAT(control.texts("place.lists"), ::testing::Contains(kRoadList))
        << "the list did not come back";
    std::vector<std::vector<std::string>> anasRows;
    for (int row = 0; control.frame("place.rating." + std::to_string(row)); ++row) {
      const auto texts = control.texts("place.rating." + std::to_string(row));
      for (const std::string& text : texts) {
        if (text.find(kOtherRating) != std::string::npos) anasRows.push_back(texts);
      }
    }
    ASSERT_EQ(anasRows.size(), 1u) << ::testing::PrintToString(control.texts());
    EXPECT_THAT(anasRows[0], ::testing::Contains("Me")) << "the agreement is not the own one";
    EXPECT_THAT(anasRows[0], ::testing::Not(::testing::Contains(kOtherUser)));
  }

  // On the map: the place found by name and opened from its bubble, as the
  // road's first search does.
  static void openPlaceFromSearch(orvtest::DesktopProgram& program) {
    auto& control = program.control();
    ASSERT_TRUE(control.type("map.search", "Palacio da Bolsa")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program.click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    ASSERT_TRUE(control.waitForView("place.save")) << "no place screen: " << control.error();
  }

  // From the open article's lists button: "Add to List" offers "Create a
  // List", whose name is typed and saved; back on "Add to List" the new
  // list, empty, is tapped and holds the place.
  static void putThePlaceInANewList(orvtest::ControlChannel& control, const Look& look,
                                    const std::string& shots) {
    ASSERT_TRUE(control.tap("article.lists")) << control.error();
    ASSERT_TRUE(control.waitForView("lists.create")) << control.error();
    EXPECT_TRUE(control.showsText("Add to List"));
    EXPECT_TRUE(control.showsText("Create a List"));
    EXPECT_FALSE(control.frame("lists.savedPlaces")) << "Saved Places is not a list to add to";
    look(shots + "a-add-to-list", "lists.create");
    ASSERT_TRUE(control.tap("lists.create")) << control.error();
    ASSERT_TRUE(control.waitForView("listName.name")) << control.error();
    ASSERT_TRUE(control.type("listName.name", kRoadList)) << control.error();
    look(shots + "b-list-name", "listName.save");
    ASSERT_TRUE(control.tap("listName.save")) << control.error();
    ASSERT_TRUE(control.waitForView("lists.create")) << control.error();
    EXPECT_FALSE(control.frame("listName.name")) << "the name screen stayed";
    ASSERT_TRUE(orvtest::pollUntil(30, [&] { return showsRoadList(control, "0 items"); }))
        << "the new list is not offered: " << ::testing::PrintToString(control.texts());
    ASSERT_TRUE(control.tap(*roadListRow(control))) << control.error();
    EXPECT_TRUE(orvtest::pollUntil(30, [&] { return showsRoadList(control, "1 item"); }))
        << "the place did not go into the list: " << ::testing::PrintToString(control.texts());
    look(shots + "c-in-the-list", nullptr);
  }

  // From the map's lists button: the new list holds the place, which Saved
  // Places and Notes count too; the list's own screen shows it. Done closes
  // the lists.
  static void findThePlaceInTheLists(orvtest::ControlChannel& control, const Look& look,
                                     const std::string& shots) {
    ASSERT_TRUE(control.tapWhenShown("map.bookmarks")) << control.error();
    ASSERT_TRUE(control.waitForView("lists.savedPlaces")) << control.error();
    EXPECT_TRUE(showsRoadList(control, "1 item")) << ::testing::PrintToString(control.texts());
    EXPECT_THAT(control.texts("lists.savedPlaces"), ::testing::Contains("1 item"));
    EXPECT_THAT(control.texts("lists.notes"), ::testing::Contains("1 item"));
    look(shots + "a-lists", "lists.done");
    ASSERT_TRUE(roadListRow(control)) << ::testing::PrintToString(control.texts());
    ASSERT_TRUE(control.tap(*roadListRow(control))) << control.error();
    ASSERT_TRUE(control.waitForView("places.row.0.0")) << control.error();
    EXPECT_TRUE(control.showsText(kRoadList)) << "the list's screen is not titled by its name";
    EXPECT_THAT(control.texts("places.row.0.0"), ::testing::Contains("Palácio da Bolsa"));
    EXPECT_FALSE(control.frame("places.row.0.1")) << "the list holds more than the place";
    look(shots + "b-list", "places.row.0.0");
    ASSERT_TRUE(control.tap("nav.back")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("lists.done")) << control.error();
    ASSERT_TRUE(control.waitForView("map.bookmarks")) << control.error();
    EXPECT_FALSE(control.frame("lists.savedPlaces")) << "the lists stayed";
  }

  // She pins the place the road's user saved (the one place in the store,
  // with the map ids its device sends; the store may be laid anew by the
  // sign-up's sync, which brings it back) and rates it with her text; the
  // rating's Hub id.
  void rateTheSavedPlaceAs(const OtherTraveller& ana, std::int64_t* rating) {
    std::optional<std::int64_t> bolsaUnique;
    std::optional<std::int64_t> bolsaCatalogue;
    ASSERT_TRUE(orvtest::pollUntil(120, [&] {
      bolsaUnique = orvtest::hubValue(storage_, "select uniqueID from MapObject");
      bolsaCatalogue = orvtest::hubValue(storage_, "select Orvane_ID from MapObject");
      return bolsaUnique || bolsaCatalogue;
    })) << "the saved place is not in the store";
    std::string problem;
    const auto rated = ana.rate(bolsaUnique, bolsaCatalogue, 1, kOtherRating, &problem);
    ASSERT_TRUE(rated) << problem;
    *rating = rated->rating;
  }

  // A sync brought the rating with this Hub id into the store.
  void waitForTheRating(std::int64_t rating) {
    EXPECT_TRUE(orvtest::pollUntil(
        180,
        [&] {
          return orvtest::hubValue(storage_, "select count(*) from Recommendation where hub_id=" +
                                                 std::to_string(rating)) >= 1;
        }))
        << "Ana's rating did not come with the sync\n"
        << hub_->output();
  }

  // On the open place screen: Ana's rating below the own one; its detail
  // agrees with it, and back on the place screen the own agreement stands
  // for her rating; the Hub tells Ana.
  void agreeWithAnasRating(orvtest::ControlChannel& control, const Look& look,
                           const OtherTraveller& ana, const std::string& shots) {
    ASSERT_TRUE(control.scroll("place.rate", 0, 400)) << control.error();
    const auto anasRow = [&]() -> std::optional<std::string> {
      for (int row = 0; control.frame("place.rating." + std::to_string(row)); ++row) {
        const std::string id = "place.rating." + std::to_string(row);
        for (const std::string& text : control.texts(id)) {
          if (text.find(kOtherRating) != std::string::npos) return id;
        }
      }
      return std::nullopt;
    };
    ASSERT_TRUE(orvtest::pollUntil(60, [&] { return anasRow().has_value(); }))
        << "Ana's rating is not on the place screen: " << ::testing::PrintToString(control.texts());
    EXPECT_TRUE(control.waitForView("place.rating.1")) << "the own rating is not shown beside it";
    look(shots + "k-place-with-anas-rating", nullptr);
    ASSERT_TRUE(control.tap(*anasRow())) << control.error();
    ASSERT_TRUE(control.waitForView("ratingDetail.agree")) << control.error();
    EXPECT_TRUE(control.showsText(kOtherUser));
    EXPECT_THAT(control.texts("ratingDetail.agree"), ::testing::Contains("Agree"));
    look(shots + "l-anas-rating", "ratingDetail.agree");
    ASSERT_TRUE(control.tap("ratingDetail.agree")) << control.error();
    if (control.waitForText("Go online", 1)) {
      ASSERT_TRUE(control.tapTitled("sheet.button.", "Go online")) << control.error();
    }
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    EXPECT_THAT(control.texts("ratingDetail.agree"), ::testing::Contains("You have agreed"));
    EXPECT_TRUE(control.showsText(kOtherUser)) << "the agreed rating lost its author";
    look(shots + "m-agreed", nullptr);
    // Back on the place screen, where it was scrolled to, the own agreement
    // stands for Ana's rating: a row of "Me" with her text and mark (under the
    // agreed mark), once, beside the own rating.
    ASSERT_TRUE(control.tap("nav.back")) << control.error();
    ASSERT_TRUE(control.waitForView("place.rating.0")) << control.error();
    EXPECT_TRUE(orvtest::pollUntil(30,
                                   [&] {
                                     const auto row = anasRow();
                                     return row && ::testing::Matches(::testing::Contains("Me"))(
                                                       control.texts(*row));
                                   }))
        << "no agreement in Ana's place: " << ::testing::PrintToString(control.texts());
    int anasRows = 0;
    for (int row = 0; control.frame("place.rating." + std::to_string(row)); ++row) {
      for (const std::string& text : control.texts("place.rating." + std::to_string(row))) {
        if (text.find(kOtherRating) != std::string::npos) ++anasRows;
      }
    }
    EXPECT_EQ(anasRows, 1) << ::testing::PrintToString(control.texts());
    look(shots + "n-place-after-agreeing", nullptr);
    EXPECT_TRUE(orvtest::pollUntil(
        180,
        [&] {
          std::string ignored;
          for (const std::string& message : ana.notifications(&ignored)) {
            if (message == std::string(kRoadUser) + " Costa agrees with your rating.") return true;
          }
          return false;
        }))
        << "the agreement did not reach the Hub\n"
        << hub_->output();
  }

  // From the own profile's sign-up row: the e-mail sign-up, until the
  // profile says so.
  void signUpWithEmail(orvtest::ControlChannel& control, const Look& look,
                       const std::string& formShot) {
    ASSERT_TRUE(control.tap("profile.loginState")) << control.error();
    ASSERT_TRUE(control.waitForView("loginOverview.email")) << control.error();
    ASSERT_TRUE(control.tap("loginOverview.email")) << control.error();
    ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
    ASSERT_TRUE(control.waitForView("signUp.userName")) << control.error();
    ASSERT_TRUE(control.type("signUp.userName", kRoadUser)) << control.error();
    ASSERT_TRUE(control.type("signUp.email", kRoadEmail)) << control.error();
    ASSERT_TRUE(control.type("signUp.password", kRoadPassword)) << control.error();
    look(formShot, "signUp.join");
    ASSERT_TRUE(control.tap("signUp.join")) << control.error();
    EXPECT_TRUE(control.waitForText("Logged in with Email", 180)) << control.error() << "\n"
                                                                  << hub_->output();
  }

  // The open profile editor: a longer name and a picture from the pictures
  // folder's Porto album, cut square on the scaling screen; Save sends both.
  void editProfile(orvtest::ControlChannel& control, const Look& look,
                   const std::string& editorShot, const std::string& profileShot) {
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
    look(editorShot, "profileEditor.save");
    ASSERT_TRUE(control.tap("profileEditor.save")) << control.error();
    EXPECT_TRUE(control.waitForText(std::string(kRoadUser) + " Costa")) << control.error();
    EXPECT_TRUE(orvtest::pollUntil(
        120, [&] { return hub_->output().find("user/profile/picture") != std::string::npos; }))
        << "no picture went to the Hub\n"
        << hub_->output();
    look(profileShot, nullptr);
  }

  // On the open place screen: a rating with a mark and a text, which Save
  // stores.
  void ratePlace(orvtest::ControlChannel& control, const Look& look, const std::string& ratingShot,
                 const std::string& ratedShot) {
    ASSERT_TRUE(control.tap("place.rate")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("rating.mark")) << control.error();
    ASSERT_TRUE(control.type("rating.text", "The Arab Room is worth the tour.")) << control.error();
    look(ratingShot, "rating.save");
    ASSERT_TRUE(control.tap("rating.save")) << control.error();
    ASSERT_TRUE(control.waitForView("place.save")) << control.error();
    EXPECT_TRUE(orvtest::pollUntil(120, [&] {
      return orvtest::hubValue(storage_, "select count(*) from Recommendation") >= 1;
    })) << "the rating was not stored";
    look(ratedShot, nullptr);
  }

  // On the open place screen: a photo from the pictures folder; the uploader
  // opens on the camera roll, its photo, then "Use"; the sync uploads it.
  void addPhoto(orvtest::ControlChannel& control, const Look& look, const std::string& previewShot,
                const std::string& photoShot) {
    ASSERT_TRUE(control.tap("place.addPhoto")) << control.error();
    ASSERT_TRUE(control.tapWhenShown("photoAlbum.photo.0")) << control.error();
    ASSERT_TRUE(control.waitForView("photoUpload.use")) << control.error();
    look(previewShot, "photoUpload.use");
    ASSERT_TRUE(control.tap("photoUpload.use")) << control.error();
    ASSERT_TRUE(control.waitForView("place.save")) << control.error();
    EXPECT_TRUE(orvtest::pollUntil(
        180, [&] { return hub_->output().find("user/upload/poiImage") != std::string::npos; }))
        << "no photo went to the Hub\n"
        << hub_->output();
    look(photoShot, nullptr);
  }

  // From the map store's catalogue: Monaco's detail, the download, its
  // question, the installation, and the map screen on Monaco.
  void downloadMonaco(orvtest::DesktopProgram& program, const Look& look,
                      const std::string& shots) {
    auto& control = program.control();
    const auto monacoCountry = rowShowing(control, "Monaco");
    ASSERT_TRUE(monacoCountry) << "no row of Monaco in the catalogue";
    ASSERT_TRUE(control.tap(*monacoCountry)) << control.error();
    if (!control.waitForView("store.download", 10)) {
      // A country's level lists its maps: Monaco's one map opens its detail.
      const auto monacoMap = rowShowing(control, "Monaco");
      ASSERT_TRUE(monacoMap) << "no row of the Monaco map";
      ASSERT_TRUE(control.tap(*monacoMap)) << control.error();
    }
    ASSERT_TRUE(control.waitForView("store.download")) << control.error();
    look(shots + "-monaco-detail", "store.download");
    ASSERT_TRUE(control.tap("store.download")) << control.error();
    const auto asked = [&] {
      const auto texts = control.texts("alert.button.0");
      return std::find(texts.begin(), texts.end(), "No") != texts.end();
    };
    ASSERT_TRUE(orvtest::pollUntil(300, [&] { return control.waitForIdle() && asked(); }))
        << "no question after the download: " << control.error() << program.log();
    look(shots + "-monaco-downloaded", nullptr);
    ASSERT_TRUE(control.tap("alert.button.0")) << control.error();
    EXPECT_TRUE(orvtest::pollUntil(60, [&] {
      return program.log().find("installed map 9003 (monaco)") != std::string::npos;
    })) << program.log();
    ASSERT_TRUE(control.waitForView("map")) << control.error();
    const gfx::Image monacoMap = look(shots + "-monaco-map", nullptr);
    EXPECT_LT(orvtest::greyMapShare(monacoMap), 0.2) << "Monaco's map stays grey";
  }

  // From the own profile: log out, the sheet, then the warning that the data
  // on this device goes; the profile asks to sign up again. The follow went
  // with a sync before: the Hub told Ana.
  void logOut(orvtest::ControlChannel& control, const Look& look, const OtherTraveller& ana,
              const std::string& warningShot, const std::string& loggedOutShot) {
    ASSERT_TRUE(control.tapWhenShown("profile.logout")) << control.error();
    ASSERT_TRUE(control.tapTitled("sheet.button.", "Log out")) << control.error();
    // The question about unsynced data comes first when there is some,
    // otherwise the warning at once.
    ASSERT_TRUE(orvtest::pollUntil(60,
                                   [&] {
                                     return control.showsText("Unsynced Data Found") ||
                                            control.showsText("Attention!");
                                   }))
        << "neither the unsynced data question nor the deletion warning: " << control.error();
    if (control.showsText("Unsynced Data Found")) {
      ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
    }
    ASSERT_TRUE(control.waitForText("Attention!", 120)) << control.error();
    look(warningShot, nullptr);
    ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
    EXPECT_TRUE(control.waitForText("Sign up and share your ratings", 120)) << control.error();
    look(loggedOutShot, nullptr);
    EXPECT_TRUE(orvtest::pollUntil(120, [&] {
      std::string ignored;
      for (const std::string& message : ana.notifications(&ignored)) {
        if (message.find("follows you now.") != std::string::npos) return true;
      }
      return false;
    })) << "the follow did not reach the Hub";
  }

  // Taps the side menu's row of the map named `name`.
  static void tapMenuMap(orvtest::ControlChannel& control, const std::string& name) {
    ASSERT_TRUE(control.waitForView("menu.map.0")) << control.error();
    std::optional<std::string> found;
    for (int row = 0; control.frame("menu.map." + std::to_string(row)); ++row) {
      const std::string id = "menu.map." + std::to_string(row);
      if (::testing::Matches(::testing::Contains(name))(control.texts(id))) found = id;
    }
    ASSERT_TRUE(found) << "no row of " << name << " in the menu";
    ASSERT_TRUE(control.tap(*found)) << control.error();
  }

  std::unique_ptr<LocalServer> hub_;
  std::unique_ptr<LocalServer> maps_;
  std::string library_;
  // The opener's record of opened pages and the PATH that finds it.
  std::string opened_;
  std::string path_;
};

TEST_F(RoadDesktopTest, OnAPhoneTheTravellersRoadFromTheFirstStart) {
  auto program = startRoadProgram("orvane-1.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  const Look look = [&](const std::string& name, const char*) {
    return screenshot(*program, name);
  };
  const auto openPlace = [&] { openPlaceFromSearch(*program); };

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

  // A list of the user's own, from the article's lists button: "Add to
  // List" offers "Create a List", whose name is typed and saved; back on
  // "Add to List" the new list, empty, is tapped and holds the place.
  ASSERT_NO_FATAL_FAILURE(putThePlaceInANewList(control, look, "phone-07"));
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.waitForView("article.done")) << control.error();

  // Back on the place screen, the place is saved: a place put in a list of
  // the user's own is pinned with it (a tap on Save now would unpin it and
  // take it out of the list). The colours are offered; one is picked, and a
  // note added.
  ASSERT_TRUE(control.tap("article.done")) << control.error();
  ASSERT_TRUE(control.waitForView("place.save")) << control.error();
  ASSERT_TRUE(control.waitForView("pinColor.3"))
      << "no colours for the listed place: " << control.error();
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

  // The lists, from the map's lists button: the new list holds the place,
  // which Saved Places and Notes count too; the list's own screen shows it.
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_NO_FATAL_FAILURE(findThePlaceInTheLists(control, look, "phone-10"));

  // Sign-up from the side menu's profile; the local Hub counts every new
  // address as verified.
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.profile")) << control.error();
  ASSERT_TRUE(control.waitForView("profile.loginState")) << control.error();
  EXPECT_TRUE(control.showsText("Sign up and share your ratings"));
  screenshot(*program, "phone-11-own-profile");
  ASSERT_NO_FATAL_FAILURE(signUpWithEmail(control, look, "phone-12-sign-up"));
  screenshot(*program, "phone-13-signed-up");

  // Another traveller signs up on the same Hub and follows the new user;
  // the Hub posts the new user a notification of it.
  const OtherTraveller ana(hub_->url(), "ANA00000000000000000000000000001");
  std::string problem;
  const auto anaId = ana.signUp(kOtherUser, "ana@example.org", &problem);
  ASSERT_TRUE(anaId) << problem;
  const auto roadId = ana.userWithAddress(kRoadEmail, &problem);
  ASSERT_TRUE(roadId) << problem;
  ASSERT_TRUE(ana.follow(*roadId, &problem)) << problem;
  // She has been to the Palácio da Bolsa too: she pins and rates it from
  // her device.
  std::int64_t anasRating = 0;
  ASSERT_NO_FATAL_FAILURE(rateTheSavedPlaceAs(ana, &anasRating));

  // The profile: a longer name and a picture.
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.profile")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("profile.edit")) << control.error();
  ASSERT_NO_FATAL_FAILURE(
      editProfile(control, look, "phone-16-profile-editor", "phone-17-profile"));

  // Back on the map (Porto, from the menu's guides) and on the place, found
  // again by name: a rating with a mark and a text, which Save sends.
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.map.0")) << control.error();
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  ASSERT_NO_FATAL_FAILURE(openPlace());
  ASSERT_NO_FATAL_FAILURE(ratePlace(control, look, "phone-18-rating", "phone-19-rated"));

  // A photo of the place from the pictures folder.
  ASSERT_NO_FATAL_FAILURE(addPhoto(control, look, "phone-20-photo-preview", "phone-21-photo"));

  // The syncs since brought the notification: the menu button carries a
  // badge, and so does the menu's notification button. The list shows who
  // follows; its button follows her back, which a later sync sends and the
  // Hub tells her of.
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  EXPECT_TRUE(control.waitForView("menu.badge", 180)) << "no badge on the menu button";
  screenshot(*program, "phone-21a-menu-badge");
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  EXPECT_TRUE(control.waitForView("menu.notifications.badge")) << control.error();
  screenshot(*program, "phone-21b-menu-with-notification");
  ASSERT_TRUE(control.tap("menu.notifications")) << control.error();
  EXPECT_TRUE(control.waitForText(std::string(kOtherUser) + " follows you now.", 120))
      << control.error();
  screenshot(*program, "phone-21c-notifications");
  ASSERT_TRUE(control.tapWhenShown("notifications.follow.0")) << control.error();
  if (control.waitForText("Go online", 1)) {
    ASSERT_TRUE(control.tapTitled("sheet.button.", "Go online")) << control.error();
  }
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  screenshot(*program, "phone-21d-followed-back");
  if (control.frame("notifications.done")) {
    ASSERT_TRUE(control.tap("notifications.done")) << control.error();
  }
  ASSERT_TRUE(control.waitForView("nav.menu")) << control.error();

  // Following Ana brought her rating of the Palácio da Bolsa with the next
  // sync: the place screen shows it below the own one. Its detail agrees
  // with it; the Hub tells Ana.
  ASSERT_NO_FATAL_FAILURE(waitForTheRating(anasRating));
  // Back on Porto's map from the menu, the place found by name.
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_NO_FATAL_FAILURE(tapMenuMap(control, "Porto"));
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  ASSERT_NO_FATAL_FAILURE(openPlace());
  ASSERT_NO_FATAL_FAILURE(agreeWithAnasRating(control, look, ana, "phone-21"));
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.waitForView("nav.menu")) << control.error();

  // The map store: Monaco from the catalogue's countries, downloaded from
  // the local map server and installed; no further download; the map
  // screen shows Monaco. The menu's map rows then switch back to Porto.
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("menu.browseGuides")) << control.error();
  ASSERT_TRUE(control.waitForView("maps.row.0.0")) << control.error();
  screenshot(*program, "phone-21e-catalogue");
  ASSERT_NO_FATAL_FAILURE(downloadMonaco(*program, look, "phone-21f"));
  ASSERT_TRUE(control.tapWhenShown("nav.menu")) << control.error();
  ASSERT_TRUE(control.waitForView("menu.map.1")) << control.error();
  screenshot(*program, "phone-21i-menu-two-maps");
  ASSERT_NO_FATAL_FAILURE(tapMenuMap(control, "Porto"));
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(60, [&] {
    return program->log().rfind("showing map 9001") != std::string::npos &&
           program->log().rfind("showing map 9001") > program->log().rfind("showing map 9003");
  })) << "Porto is not shown again";
  screenshot(*program, "phone-21j-back-in-porto");

  // A hotel: its availability for a night from today, its place screen and
  // its booking link.
  ASSERT_NO_FATAL_FAILURE(bookHotel(*program, look, false, "phone-21o"));

  // The settings, from the side menu's foot.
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
  ASSERT_NO_FATAL_FAILURE(
      logOut(control, look, ana, "phone-23-log-out-warning", "phone-24-logged-out"));

  // The Hub took the device as a user of its own at the first sync.
  EXPECT_NE(hub_->output().find("user/"), std::string::npos) << hub_->output();

  stopProgram(*program);
  program.reset();

  // A restart on the same storage, and a second storage of its own: each
  // logs in as the same user and its sync brings back the note and the
  // rating.
  ASSERT_NO_FATAL_FAILURE(logInAndFindEverything("phone-25-restart", "orvane-2.log"));
  storage_ = dir_.file("second-storage");
  ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  ASSERT_EQ(orvtest::importAndInstallPortoWithArticles(storage_, dir_.path()), "");
  ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  orvtest::setTutorialRunBeforeOrvaneStarts(true);
  ASSERT_NO_FATAL_FAILURE(logInAndFindEverything("phone-30-second-storage", "orvane-3.log"));
}

// The same road on a tablet at one pixel a point (768 x 1024): the map
// screen's toolbar instead of the side menu, the place in a popover beside
// its pin, the lists, the own profile, the notifications and Top Places
// from the toolbar, the map store's catalogue in the popover of My Maps
// beside the map. Each screen lies inside the window. A suite of its own,
// so that it runs beside the phone's.
class TabletRoadDesktopTest : public RoadDesktopTest {};

TEST_F(TabletRoadDesktopTest, TheTravellersRoadFromTheFirstStart) {
  auto program = startRoadProgram("orvane-tablet.log", kRoadTablet);
  ASSERT_TRUE(program);
  auto& control = program->control();
  gfx::Image shot;
  // The screenshot `name`, whose window size bounds the views checked.
  const auto look = [&](const std::string& name) {
    shot = screenshot(*program, name);
    ASSERT_FALSE(shot.isNull()) << name;
  };
  // View `id` lies whole inside the window.
  const auto inWindow = [&](const std::string& id) {
    const auto box = control.frame(id);
    ASSERT_TRUE(box) << id << ": " << control.error();
    EXPECT_GE(box->x, 0) << id;
    EXPECT_GE(box->y, 0) << id;
    EXPECT_LE(box->x + box->width, shot.width()) << id;
    EXPECT_LE(box->y + box->height, shot.height()) << id;
  };
  const Look lookAndCheck = [&](const std::string& name, const char* next) {
    look(name);
    if (next) inWindow(next);
    return shot;
  };
  // The place found by name and opened from its bubble: the place screen
  // shows in a popover beside the pin, inside the window.
  const auto openPlace = [&](const std::string& shots) {
    // The field keeps the last search: a tap on it lists its results again.
    const auto field = control.texts("map.search");
    const bool kept = std::find(field.begin(), field.end(), "Palacio da Bolsa") != field.end();
    ASSERT_TRUE(control.type("map.search", kept ? "" : "Palacio da Bolsa")) << control.error();
    ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
    if (!shots.empty()) look(shots + "-search");
    ASSERT_TRUE(control.tap("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    if (!shots.empty()) look(shots + "-on-map");
    program->click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    ASSERT_TRUE(control.waitForView("place.save")) << "no place screen: " << control.error();
    if (!shots.empty()) look(shots + "-place");
    const auto map = control.frame("map");
    const auto save = control.frame("place.save");
    ASSERT_TRUE(map && save) << control.error();
    EXPECT_LT(save->width, map->width / 2) << "the place is not in a popover";
    if (!shots.empty()) inWindow("place.save");
  };

  // Escape closes the popover in front, as a tap beside it does.
  const auto closePopover = [&](const std::string& id) {
    program->pressKey("Escape");
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    EXPECT_FALSE(control.frame(id)) << "the popover of " << id << " stayed";
  };

  // First start: the tutorial, paged on, then skipped to the map.
  ASSERT_TRUE(control.waitForView("tutorial.next")) << "no tutorial on the first start";
  EXPECT_TRUE(control.showsText("skip introduction"));
  look("tablet-01-tutorial");
  inWindow("tutorial.next");
  inWindow("tutorial.skip");
  const std::vector<std::string> welcome = control.texts();
  ASSERT_TRUE(control.tap("tutorial.next")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_NE(control.texts(), welcome) << "the next button did not page";
  look("tablet-02-tutorial-page");
  ASSERT_TRUE(control.tap("tutorial.skip")) << control.error();
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  EXPECT_FALSE(control.frame("tutorial.next")) << "the tutorial stayed";
  look("tablet-03-porto");
  for (const char* id : {"map.search", "map.user", "map.notifications", "map.myMaps"}) {
    inWindow(id);
  }

  // Search, the place on the map, its popover, and its article.
  ASSERT_NO_FATAL_FAILURE(openPlace("tablet-04"));
  for (const char* text :
       {"Palácio da Bolsa", "Museum", "São Nicolau", "Save", "Add Photo", "Rate", "Add a Note"}) {
    EXPECT_TRUE(control.showsText(text)) << text;
  }
  // The article covers the window; its page shows text once laid out.
  ASSERT_TRUE(control.tap("place.abstract")) << control.error();
  ASSERT_TRUE(control.waitForView("article.page", 120)) << control.error();
  const auto page = control.frame("article.page");
  ASSERT_TRUE(page) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(120, [&] {
    shot = screenshot(*program, "tablet-05-article");
    int dark = 0;
    for (int y = page->y; y < page->y + page->height && y < shot.height(); y += 2) {
      for (int x = page->x; x < page->x + page->width && x < shot.width(); x += 2) {
        const gfx::Rgba8 p = shot.pixel(x, y);
        if (p.r < 110 && p.g < 110 && p.b < 110) ++dark;
      }
    }
    return dark > 500;
  })) << "the article shows no text";
  inWindow("article.done");
  inWindow("article.page");
  // A list of the user's own, from the article's lists button: "Add to
  // List" in a popover below it, inside the window. Its Done closes it and
  // the article with it, back on the place's popover.
  ASSERT_NO_FATAL_FAILURE(putThePlaceInANewList(control, lookAndCheck, "tablet-05"));
  inWindow("lists.done");
  ASSERT_TRUE(control.tap("lists.done")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("lists.create")) << "Add to List stayed";
  EXPECT_FALSE(control.frame("article.done")) << "the article stayed";
  ASSERT_TRUE(control.waitForView("place.save")) << control.error();
  look("tablet-05d-lists-done");

  // The place in the list is pinned with it: the popover shows it saved and
  // offers the colours; one is picked, and a note added.
  ASSERT_TRUE(control.waitForView("pinColor.3"))
      << "no colours for the listed place: " << control.error();
  EXPECT_TRUE(control.showsText("Saved"));
  ASSERT_TRUE(control.tap("pinColor.3")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  look("tablet-06-saved");
  ASSERT_TRUE(control.scroll("place.save", 0, 120)) << control.error();
  ASSERT_TRUE(control.tapWhenShown("place.note")) << control.error();
  ASSERT_TRUE(control.type("place.note", "Closed on Mondays")) << control.error();
  look("tablet-07-note-typed");
  inWindow("note.save");
  ASSERT_TRUE(control.tap("note.save")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_TRUE(control.showsText("Closed on Mondays")) << "the note is not shown";
  look("tablet-08-note-saved");

  // The lists from the toolbar's lists button, in a popover, once the
  // place's popover went.
  ASSERT_NO_FATAL_FAILURE(closePopover("place.save"));
  ASSERT_NO_FATAL_FAILURE(findThePlaceInTheLists(control, lookAndCheck, "tablet-08"));

  // Sign-up from the toolbar's user button.
  ASSERT_TRUE(control.tapWhenShown("map.user")) << control.error();
  ASSERT_TRUE(control.waitForView("profile.loginState")) << control.error();
  EXPECT_TRUE(control.showsText("Sign up and share your ratings"));
  look("tablet-09-own-profile");
  ASSERT_NO_FATAL_FAILURE(signUpWithEmail(control, lookAndCheck, "tablet-10-sign-up"));
  look("tablet-11-signed-up");

  // Ana signs up and follows the new user.
  const OtherTraveller ana(hub_->url(), "ANA00000000000000000000000000002");
  std::string problem;
  ASSERT_TRUE(ana.signUp(kOtherUser, "ana@example.org", &problem)) << problem;
  const auto roadId = ana.userWithAddress(kRoadEmail, &problem);
  ASSERT_TRUE(roadId) << problem;
  ASSERT_TRUE(ana.follow(*roadId, &problem)) << problem;
  // She rates the Palácio da Bolsa too.
  std::int64_t anasRating = 0;
  ASSERT_NO_FATAL_FAILURE(rateTheSavedPlaceAs(ana, &anasRating));

  // The profile editor: a longer name and a picture.
  ASSERT_TRUE(control.tapWhenShown("profile.edit")) << control.error();
  ASSERT_NO_FATAL_FAILURE(
      editProfile(control, lookAndCheck, "tablet-12-profile-editor", "tablet-13-profile"));
  ASSERT_NO_FATAL_FAILURE(closePopover("profile.edit"));

  // The place again: a rating, then a photo from the pictures folder.
  ASSERT_NO_FATAL_FAILURE(openPlace(""));
  ASSERT_NO_FATAL_FAILURE(ratePlace(control, lookAndCheck, "tablet-14-rating", "tablet-15-rated"));
  ASSERT_NO_FATAL_FAILURE(
      addPhoto(control, lookAndCheck, "tablet-16-photo-preview", "tablet-17-photo"));

  // The notification of Ana's follow, from the toolbar's button; its button
  // follows her back.
  ASSERT_NO_FATAL_FAILURE(closePopover("place.save"));
  ASSERT_TRUE(control.tapWhenShown("map.notifications")) << control.error();
  EXPECT_TRUE(control.waitForText(std::string(kOtherUser) + " follows you now.", 180))
      << control.error();
  look("tablet-18-notifications");
  ASSERT_TRUE(control.tapWhenShown("notifications.follow.0")) << control.error();
  if (control.waitForText("Go online", 1)) {
    ASSERT_TRUE(control.tapTitled("sheet.button.", "Go online")) << control.error();
  }
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  look("tablet-19-followed-back");
  if (control.frame("notifications.done")) {
    ASSERT_TRUE(control.tap("notifications.done")) << control.error();
  } else {
    ASSERT_NO_FATAL_FAILURE(closePopover("notifications.follow.0"));
  }
  ASSERT_TRUE(control.waitForView("map.myMaps")) << control.error();

  // Following Ana brought her rating with the next sync: the place's
  // popover shows it below the own one, its detail (pushed in the popover)
  // agrees with it, and the Hub tells Ana.
  ASSERT_NO_FATAL_FAILURE(waitForTheRating(anasRating));
  ASSERT_NO_FATAL_FAILURE(openPlace(""));
  ASSERT_NO_FATAL_FAILURE(agreeWithAnasRating(control, lookAndCheck, ana, "tablet-19"));
  ASSERT_NO_FATAL_FAILURE(closePopover("place.save"));

  // The map store from My Maps' add button, in the same popover; Monaco
  // downloaded, installed and shown; Porto again from My Maps.
  ASSERT_TRUE(control.tapWhenShown("map.myMaps")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("myMaps.add")) << control.error();
  ASSERT_TRUE(control.waitForView("maps.row.0.0")) << control.error();
  look("tablet-20-catalogue");
  inWindow("store.done");
  ASSERT_NO_FATAL_FAILURE(downloadMonaco(*program, lookAndCheck, "tablet-21"));
  ASSERT_TRUE(control.tapWhenShown("map.myMaps")) << control.error();
  ASSERT_TRUE(control.waitForText("Monaco")) << control.error();
  look("tablet-24-my-maps");
  const gfx::Image monacoShot = shot;
  const auto portoRow = rowShowing(control, "Porto");
  ASSERT_TRUE(portoRow) << "no row of Porto in My Maps";
  // The list stays open beside the map, which shows Porto again.
  const auto list = control.frame(*portoRow);
  const auto map = control.frame("map");
  ASSERT_TRUE(list && map) << control.error();
  ASSERT_TRUE(control.tap(*portoRow)) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  look("tablet-25-back-in-porto");
  const int left = list->x + list->width + 30;
  const int width = map->x + map->width - left - 10;
  const int height = map->height - 120;
  EXPECT_GT(orvtest::changedPixels(monacoShot, shot, left, map->y + 60, width, height),
            width * height / 4)
      << "the map screen does not show Porto again";
  ASSERT_NO_FATAL_FAILURE(closePopover(*portoRow));

  // A hotel: Top Places from Browse in a popover, its hotel search pushed
  // there; the hotel's popover with its photo, price and booking link.
  ASSERT_NO_FATAL_FAILURE(bookHotel(*program, lookAndCheck, true, "tablet-25a"));

  // The settings, from the own profile's "Settings & More" (with a Hub the
  // user's button takes the settings button's place in the toolbar).
  ASSERT_TRUE(control.tapWhenShown("map.user")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("profile.settings")) << control.error();
  ASSERT_TRUE(control.waitForView("settings")) << control.error();
  for (const char* text : {"Help", "Settings"}) EXPECT_TRUE(control.showsText(text)) << text;
  look("tablet-26-settings");
  inWindow("settings");
  if (control.frame("settings.done")) {
    ASSERT_TRUE(control.tap("settings.done")) << control.error();
    ASSERT_TRUE(control.waitForIdle()) << control.error();
  }
  if (control.frame("settings")) {
    ASSERT_NO_FATAL_FAILURE(closePopover("settings"));
  }
  if (control.frame("profile.edit")) {
    ASSERT_NO_FATAL_FAILURE(closePopover("profile.edit"));
  }

  // Log out from the profile.
  ASSERT_TRUE(control.tapWhenShown("map.user")) << control.error();
  ASSERT_NO_FATAL_FAILURE(
      logOut(control, lookAndCheck, ana, "tablet-27-log-out-warning", "tablet-28-logged-out"));
  stopProgram(*program);
  program.reset();

  // A restart on the same storage, and a second storage of its own: each
  // logs in as the same user and its sync brings back the pin, the note and
  // the rating.
  ASSERT_NO_FATAL_FAILURE(
      logInAndFindEverythingOnATablet("tablet-29-restart", "orvane-tablet-2.log"));
  storage_ = dir_.file("second-storage");
  ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  ASSERT_EQ(orvtest::importAndInstallPortoWithArticles(storage_, dir_.path()), "");
  ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  orvtest::setTutorialRunBeforeOrvaneStarts(true);
  ASSERT_NO_FATAL_FAILURE(
      logInAndFindEverythingOnATablet("tablet-30-second-storage", "orvane-tablet-3.log"));
}

}  // namespace

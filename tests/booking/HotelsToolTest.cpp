// orvane-hotels and orvane-screen hotels on Porto (map 9001, an index map:
// its hotels go by their unique ids) against the Hub peer answering the
// table hotels-porto.json: the search merges 20 hotels into tiers of 8, 10
// and 2 with their chips; a hotel's partner link carries its unique id, its
// opening source and the stay dates; the partner's search and the tours page
// go around the map; without the partner's settings no link is made. The
// hotel search screen writes its form and its results with the row photos of
// a test server, on a phone and a tablet.
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "hub/HubPeer.h"
#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/BuildPaths.h"
#include "support/PortoCity.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kHotelsTable = "hotels-porto.json";
constexpr const char* kPhotoHost = "https://img.example/";

// The package of this build (its share/orvane).
std::string hotelsPackage() {
  return std::string(ORV_BUILD_DIR) + "/share/orvane";
}

// The day `days` from now in the local time zone, "yyyy-MM-dd".
std::string hotelsDayFromNow(int days) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_mday += days;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const std::time_t later = std::mktime(&local);
  std::tm day{};
  localtime_r(&later, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

// A photo of a hotel front in one of a few colours.
std::string hotelsPhoto(double hue) {
  const auto bitmap = gfx::BitmapContext::create(400, 300, gfx::BitmapFormat::RGBX);
  if (!bitmap) return {};
  auto& context = *bitmap;
  context.setFillColor(gfx::Color{0.55, 0.75, 0.95, 1});
  context.fillRect(gfx::Rect(0, 0, 400, 300));
  context.setFillColor(gfx::Color{0.9 - hue * 0.4, 0.5 + hue * 0.3, 0.35 + hue * 0.2, 1});
  context.fillRect(gfx::Rect(60, 60, 280, 200));
  context.setFillColor(gfx::Color{0.25, 0.35, 0.5, 1});
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 5; ++column) {
      context.fillRect(gfx::Rect(80 + column * 52, 80 + row * 55, 30, 35));
    }
  }
  context.setFillColor(gfx::Color{0.4, 0.4, 0.4, 1});
  context.fillRect(gfx::Rect(0, 260, 400, 40));
  return gfx::encodeJpeg(context.makeImage(), 0.85).value_or("");
}

// Porto imported and installed once for the suite in a scratch storage, and
// two application packages over it: the build's (the partner's settings
// empty) and one whose information file sets them.
class HotelsToolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!portocity::portoUnavailable().empty()) return;
    scratch_ = new portocity::Scratch;
    setUpError_ = new std::string;
    const std::string root = scratch_->path();
    ORVLaunchOptions options;
    options.bundleIdentifier = "com.orvane.citymaps";
    options.storage = root + "/storage";
    options.resources = hotelsPackage();
    options.userDefaultsPath = root + "/defaults.json";
    if (const base::Status configured = ORVShellSetup::configure(options); !configured) {
      *setUpError_ = configured.error();
      return;
    }
    ORVShellSetup::resetCachesForTesting();
    if (std::string problem = importPorto(); !problem.empty()) {
      *setUpError_ = problem;
      return;
    }
    // The partner's package: every entry links to the build's package, the
    // information file has the partner's settings.
    const std::string package = root + "/partner";
    base::files::createDirectories(package);
    for (const std::string& name : base::files::listDirectory(hotelsPackage())) {
      if (name == "Info.json") continue;
      if (symlink((hotelsPackage() + "/" + name).c_str(), (package + "/" + name).c_str()) != 0) {
        *setUpError_ = "cannot link " + name;
        return;
      }
    }
    auto info =
        nlohmann::json::parse(base::files::readFile(hotelsPackage() + "/Info.json").value_or("{}"));
    info["BOOKING_PARTNER_DESKTOP_URL"] = "http://www.partner.example/";
    info["BOOKING_PARTNER_MOBILE_URL"] = "http://m.partner.example";
    info["BOOKING_PARTNER_AFFILIATE_ID"] = "4711";
    info["BOOKING_PARTNER_NAME"] = "Partner.example";
    info["TOURS_PARTNER_HOST_STEM"] = "tours.example";
    info["TOURS_PARTNER_ID"] = "TP42";
    if (!base::files::writeFileAtomically(package + "/Info.json", info.dump(2))) {
      *setUpError_ = "cannot write the partner's information file";
    }
  }

  // Porto imported by citygen as `make run` imports it (with the booking
  // partner's data of its hotels) into the storage's maps directory, and
  // registered in the storage's maps list as map 9001, version 44 (searched
  // through its index). What went wrong, or empty.
  static std::string importPorto() {
    const std::string source = ORV_SOURCE_DIR;
    const std::string maps = ORVMap::mapsDirectoryPath();
    std::vector<std::string> arguments{
        "osm",      "--in",   source + "/../shared/data/osm/porto.osm.pbf",
        "--out",    maps,     "--name",
        "Porto",    "--base", "porto",
        "--map-id", "9001",   "--country",
        "PT"};
    for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
      arguments.push_back(std::string("--") + input);
      arguments.push_back(source + "/data/osm/" + input + ".json");
    }
    const auto imported =
        orvtest::runProgram("citygen", arguments, scratch_->path() + "/citygen.log",
                            orvtest::Captured::OutputAndErrors);
    if (imported.exitStatus != 0) return "citygen: " + imported.output;
    const std::string list =
        base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
    if (!ORVMapsList::initDB(list)) return "the maps list does not open";
    auto porto = std::make_shared<ORVMap>();
    porto->setMapId(9001);
    porto->setFileName("porto.orvdb");
    porto->setVersion(44);
    porto->setName("Porto");
    porto->setName_localized("Porto");
    porto->setCountry(std::string("PT"));
    if (!ORVMapsList::saveToLocaleMaps(*porto)) return "Porto is not registered";
    ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(list);
    porto->saveBoundingCoordinatesToMapsListDB();
    return {};
  }

  static void TearDownTestSuite() {
    ORVMapDatabasePool::sharedInstance()->resetForTesting();
    ORVMapsList::resetForTesting();
    ORVShellSetup::resetCachesForTesting();
    delete scratch_;
    scratch_ = nullptr;
    delete setUpError_;
    setUpError_ = nullptr;
  }

  void SetUp() override {
    if (!portocity::portoUnavailable().empty()) GTEST_SKIP() << portocity::portoUnavailable();
    ASSERT_TRUE(setUpError_->empty()) << *setUpError_;
  }

  static std::string storage() { return scratch_->path() + "/storage"; }
  static std::string partnerPackage() { return scratch_->path() + "/partner"; }

  // orvane-hotels on Porto with the partner's package (or `package`).
  orvtest::ToolRun hotels(std::vector<std::string> words, const std::string& package = {}) {
    std::vector<std::string> arguments = {
        "--storage", storage(), "--resources", package.empty() ? partnerPackage() : package,
        "--map",     "9001"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-hotels", arguments, temp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  }

  // The Hub peer on the hotels table, its photo addresses turned to
  // `photos` when given.
  static std::unique_ptr<hubtest::HubPeer> peer(const std::string& photos = {}) {
    auto text = base::files::readFile(hubtest::hubReplyTablePath(kHotelsTable));
    EXPECT_TRUE(text) << kHotelsTable;
    std::string table = text.value_or("[]");
    if (!photos.empty()) {
      for (auto at = table.find(kPhotoHost); at != std::string::npos;
           at = table.find(kPhotoHost, at + photos.size())) {
        table.replace(at, std::string(kPhotoHost).size(), photos);
      }
    }
    auto rows = hubtest::parseHubReplyTable(table);
    EXPECT_TRUE(rows.ok()) << rows.error();
    return std::make_unique<hubtest::HubPeer>(rows.ok() ? rows.value()
                                                        : std::vector<hubtest::HubReplyRow>{});
  }

  static void expectLines(const orvtest::ToolRun& run, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
  }

  // The text after `prefix` on the output's line that starts with it.
  static std::string lineAfter(const orvtest::ToolRun& run, const std::string& prefix) {
    const auto at = run.output.find(prefix);
    if (at == std::string::npos) return {};
    const auto end = run.output.find('\n', at);
    return run.output.substr(at + prefix.size(), end - at - prefix.size());
  }

  static portocity::Scratch* scratch_;
  static std::string* setUpError_;
  orvtest::TempDir temp_;
};

portocity::Scratch* HotelsToolTest::scratch_ = nullptr;
std::string* HotelsToolTest::setUpError_ = nullptr;

TEST_F(HotelsToolTest, TheSearchMergesTwentyHotelsIntoTiersOfEightTenAndTwo) {
  auto hub = peer();
  const std::string checkIn = hotelsDayFromNow(10);
  const auto run = hotels(
      {"--hub-url", hub->url(), "search", "--checkin", checkIn, "--nights", "2", "--guests", "3"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  expectLines(
      run,
      {"partner: Partner.example", "21 rows, 20 hotels (by unique id)",
       // "158.40" is 158; the stars and the score are the package's.
       "  900102022  Hotel da Bolsa  158-330 EUR, 3 stars, score 8.6, rooms 4, internet, free wifi",
       "  900102248  Hotel Chique  78-140 EUR, 2 stars, score 6.4, rooms 2",
       "  900100554  The Yeatman  640-1900 EUR, 0 stars, score 9.6, rooms 1, internet, free wifi",
       "flags: top rated, expensive, middle price, budget, five stars, four stars, three stars "
       "or less",
       "chips: Top rated | Expensive | Middle | Budget | 5 Stars | 4 Stars | 3 Stars",
       "tiers: budget 8, middle 10, expensive 2",
       "  expensive: The Yeatman, Maison Albar Hotels Le Monumental Palace"});
  // Cheapest first; the hotel the package does not have is left out.
  EXPECT_LT(run.output.find("Hotel Chique  78"), run.output.find("Hotel da Bolsa  158"));
  EXPECT_EQ(run.output.find("900199999"), std::string::npos) << run.output;
  EXPECT_EQ(lineAfter(run, "  budget: ").rfind("Hotel Chique, Hotel Paulista, ", 0), 0u)
      << run.output;
  EXPECT_EQ(lineAfter(run, "  middle: ").rfind("Hotel Pestana, ", 0), 0u) << run.output;

  ASSERT_EQ(hub->requests().size(), 1u);
  const nlohmann::json body = hub->requestJson(0);
  EXPECT_EQ(body["startDate"], checkIn);
  EXPECT_EQ(body["endDate"], hotelsDayFromNow(12));
  EXPECT_EQ(body["max_persons"], 3);
  EXPECT_EQ(body["mapId"], 9001);
  EXPECT_EQ(hub->failures(), std::vector<std::string>{});
}

TEST_F(HotelsToolTest, ASearchTheHubDoesNotAnswerFailsAndStaysWithinTheFormsLimits) {
  auto rows = hubtest::parseHubReplyTable(
      R"([{"call": "POST user/booking/checkavailability", "down": true}])");
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer down(*rows);
  const std::string checkIn = hotelsDayFromNow(3);
  const auto failed = hotels(
      {"--hub-url", down.url(), "search", "--checkin", checkIn, "--nights", "1", "--guests", "1"});
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  EXPECT_NE(failed.output.find("search failed: "), std::string::npos) << failed.output;

  struct Case {
    const char* nights;
    const char* guests;
    const char* checkIn;
  };
  const Case refused[] = {{"31", "2", nullptr},
                          {"0", "2", nullptr},
                          {"2", "0", nullptr},
                          {"2", "21", nullptr},
                          {"2", "2", "2026-02-30"}};
  for (const auto& c : refused) {
    const auto run = hotels({"search", "--checkin", c.checkIn ? c.checkIn : checkIn, "--nights",
                             c.nights, "--guests", c.guests});
    EXPECT_EQ(run.exitStatus, 2) << c.nights << " " << c.guests << "\n" << run.output;
  }
}

TEST_F(HotelsToolTest, AHotelsLinkCarriesItsUniqueIdTheSourceAndTheStayDates) {
  const std::string checkIn = hotelsDayFromNow(10);
  const std::string checkOut = hotelsDayFromNow(12);
  const auto phone = hotels(
      {"link", "--place", "900102022", "--source", "5", "--checkin", checkIn, "--nights", "2"});
  ASSERT_EQ(phone.exitStatus, 0) << phone.output;
  expectLines(phone, {"hotel 900102022 Hotel da Bolsa"});
  const std::string link = lineAfter(phone, "link: ");
  EXPECT_EQ(link.rfind("http://m.partner.example/hotel/pt/hotel-da-bolsa.html?aid=4711&label=", 0),
            0u)
      << link;
  // The label: device, name, version, the source's text, then the hotel.
  const std::string dates =
      "&checkin_monthday=" + checkIn.substr(8) + "&checkin_year_month=" + checkIn.substr(0, 7) +
      "&checkout_monthday=" + checkOut.substr(8) + "&checkout_year_month=" + checkOut.substr(0, 7);
  EXPECT_NE(link.find("-Orvane-0.1.0-url_cell_availability_checked-uniq900102022" + dates),
            std::string::npos)
      << link;
  EXPECT_EQ(link.size() - link.find(dates), dates.size()) << link;

  // On a tablet the desktop site; without a search no dates, without a
  // source no source text.
  const auto tablet = hotels({"--idiom", "tablet", "link", "--place", "900102022"});
  ASSERT_EQ(tablet.exitStatus, 0) << tablet.output;
  const std::string plain = lineAfter(tablet, "link: ");
  EXPECT_EQ(plain.rfind("http://www.partner.example/hotel/pt/hotel-da-bolsa.html?aid=4711&", 0), 0u)
      << plain;
  const std::string label = "&label=-";
  EXPECT_NE(plain.find(label), std::string::npos) << plain;
  const std::string end = "-Orvane-0.1.0-uniq900102022";
  EXPECT_EQ(plain.substr(plain.size() - end.size()), end) << plain;

  // A hotel without a partner page, and one the package does not have.
  EXPECT_EQ(hotels({"link", "--place", "900102237"}).exitStatus, 1);
  EXPECT_EQ(hotels({"link", "--place", "900199999"}).exitStatus, 1);
  EXPECT_EQ(hotels({"link", "--place", "900102022", "--source", "7"}).exitStatus, 2);
}

TEST_F(HotelsToolTest, ThePartnersSearchAndTheToursPageGoAroundTheMap) {
  const auto nearby = hotels({"nearby", "--source", "1"});
  ASSERT_EQ(nearby.exitStatus, 0) << nearby.output;
  const std::string search = lineAfter(nearby, "opened: ");
  EXPECT_EQ(search.rfind("http://m.partner.example/searchresults.html?aid=4711&label=", 0), 0u)
      << search;
  EXPECT_NE(search.find("-book_hotels&latitude=41."), std::string::npos) << search;
  EXPECT_NE(search.find("&longitude=-8."), std::string::npos) << search;
  EXPECT_NE(search.find("&radius="), std::string::npos) << search;

  const auto phone = hotels({"tours"});
  ASSERT_EQ(phone.exitStatus, 0) << phone.output;
  const std::string around = lineAfter(phone, "opened: ");
  EXPECT_EQ(around.rfind("https://tours.example.", 0), 0u) << around;
  EXPECT_NE(around.find("/tours_around_me.php?lat=41."), std::string::npos) << around;
  // No referring view: the tracking value ends in "-".
  EXPECT_NE(around.find("&partner_id=TP42&cmp="), std::string::npos) << around;
  EXPECT_EQ(around.back(), '-') << around;

  const auto tablet = hotels({"--idiom", "tablet", "tours"});
  ASSERT_EQ(tablet.exitStatus, 0) << tablet.output;
  EXPECT_NE(lineAfter(tablet, "opened: ").find("/?q=41."), std::string::npos) << tablet.output;
  EXPECT_NE(lineAfter(tablet, "opened: ").find("%2C-8."), std::string::npos) << tablet.output;
}

TEST_F(HotelsToolTest, WithoutThePartnersSettingsNoLinkIsMade) {
  for (const auto& words : std::vector<std::vector<std::string>>{
           {"link", "--place", "900102022"}, {"nearby"}, {"tours"}}) {
    const auto run = hotels(words, hotelsPackage());
    EXPECT_EQ(run.exitStatus, 1) << words[0] << "\n" << run.output;
    EXPECT_EQ(run.output.find("http://"), std::string::npos) << run.output;
  }
}

TEST_F(HotelsToolTest, TheScreenShowsTheFormThenTheResultsWithPhotosAndChips) {
  orvtest::TestHttpServer photos;
  const std::vector<std::string> ids = {
      "900102022", "900101584", "900100554", "900101965", "900102128", "900102132", "900102826",
      "900102248", "900102106", "900102803", "900101539", "900101630", "900102084", "900102237",
      "900102250", "900102511", "900102527", "900102748", "900102833", "900102927"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    photos.serveFile("/hotels/" + ids[i] + ".jpg",
                     orvtest::TestHttpServer::File(hotelsPhoto(static_cast<double>(i % 5) / 4)));
  }
  const std::string directory = orvtest::outputDirectory("booking");
  for (const std::string idiom : {"phone", "tablet"}) {
    SCOPED_TRACE(idiom);
    auto hub = peer(photos.url("/"));
    const std::string out = directory + "/hotels-porto-" + idiom + ".png";
    const auto run = orvtest::runProgram(
        "orvane-screen",
        {"hotels", "--storage", storage(), "--resources", partnerPackage(), "--idiom", idiom,
         "--map", "9001", "--hub-url", hub->url(), "--search", "-o", out},
        temp_.file("screen.txt"), orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    expectLines(run,
                {"written " + out, "written " + directory + "/hotels-porto-" + idiom + "-2.png",
                 "chips: none",
                 "chips: Top rated | Expensive | Middle | Budget | 5 Stars | 4 Stars | 3 Stars"});
    // The results by popularity: the best score first.
    EXPECT_NE(run.output.find("Hotels: 20 rows\n  The Yeatman\n"), std::string::npos) << run.output;
    EXPECT_EQ(hub->failures(), std::vector<std::string>{});
  }
}

}  // namespace

// The Hub stand-in as the hotel-booking partner, served in-process over a
// small add-on database of two hotels and a place that is none: every hotel
// has rooms for a stay from today on, priced for its nights; a hotel's
// photos are the files of its folder (or, for a demonstration, two drawn
// there for each); the partner's page of a hotel says the stay its link
// carries. Requests it cannot read, stays in the past and ids
// of no hotel are refused, never served.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubStandClient.h"
#include "orvane-hubstand/HubStandIn.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/TempDir.h"

namespace hubstandbooking {
namespace {

using json = nlohmann::json;

constexpr const char* kToken = "B00K1NG0000000000000000000000001";
constexpr std::int64_t kMap = 9001;
// A photo that the stand-in tells for a PNG by its signature.
const std::string kPngRoom = std::string("\x89PNG\r\n\x1a\n", 8) + "room";

using Reply = standclient::StandReply;

// "yyyy-MM-dd" of the day `days` from today in the local time zone.
std::string dayFromToday(int days) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::sys_days today(std::chrono::year(local.tm_year + 1900) /
                                    std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
                                    std::chrono::day(static_cast<unsigned>(local.tm_mday)));
  const std::chrono::year_month_day day(today + std::chrono::days(days));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

class HubStandBookingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The add-on database as an import writes it: the partner's hotels have
    // a page and a price range; the viewpoint has neither.
    const std::string addon = temp_.file("porto.orvdbAddon");
    base::Database db;
    ASSERT_TRUE(db.open(addon));
    ASSERT_TRUE(db.execute(
        "CREATE TABLE MM_OBJECT (MM_OBJECT_ID INTEGER PRIMARY KEY, OBJECT_NAME TEXT, "
        "PRICE_MIN INTEGER, PRICE_MAX INTEGER, CURRENCY TEXT, REVIEWS_SCORE REAL, URL TEXT)"));
    ASSERT_TRUE(
        db.execute("INSERT INTO MM_OBJECT VALUES (2022, 'Hotel da Bolsa', 79, 165, 'EUR', 8.6, "
                   "'pt/hotel-da-bolsa.html'), (554, 'The Yeatman & <Spa>', 320, 950, 'EUR', 9.6, "
                   "'pt/the-yeatman.html'), (17, 'Miradouro', NULL, NULL, NULL, NULL, NULL)"));
    db.close();
    // Two photos of the Hotel da Bolsa, a JPEG and a PNG, and a file that is
    // no photo's.
    const std::string photos = temp_.file("hub.db.files/hotels/900102022");
    ASSERT_TRUE(base::files::createDirectories(photos));
    ASSERT_TRUE(base::files::writeFileAtomically(photos + "/2-room.png", kPngRoom));
    ASSERT_TRUE(base::files::writeFileAtomically(photos + "/1-front.jpg", "front"));
    ASSERT_TRUE(base::files::writeFileAtomically(photos + "/.hidden", "no photo"));

    hubstand::HubStandInOptions options;
    options.databasePath = temp_.file("hub.db");
    options.accountPerToken = true;
    options.hotelDatabases = {{kMap, addon}};
    hub_ = std::make_unique<hubstand::HubStandIn>(options);
    const base::Status started = hub_->start();
    ASSERT_TRUE(started.ok()) << started.error();
  }

  Reply send(const std::string& method, const std::string& target, const std::string& body = {}) {
    return standclient::sendToStand(hub_->port(), method, target, body);
  }
  Reply post(const std::string& path, const std::string& body) {
    return send("POST", "/" + path + "?access_token=" + kToken + "&installation_uuid=inst1", body);
  }
  Reply availability(const json& body) {
    return post("user/booking/checkavailability", body.dump());
  }
  Reply photos(const json& body) {
    return post("user/booking/hoteldescriptionPhotos", body.dump());
  }
  // The path of a kept file's address.
  std::string pathOf(const std::string& url) const {
    const std::string base = hub_->url();
    EXPECT_EQ(url.rfind(base, 0), 0u) << url;
    return "/" + url.substr(base.size());
  }

  orvtest::TempDir temp_;
  std::unique_ptr<hubstand::HubStandIn> hub_;
};

TEST_F(HubStandBookingTest, EveryHotelOfTheMapHasRoomsPricedForTheStaysNights) {
  const Reply reply = availability({{"startDate", dayFromToday(1)},
                                    {"endDate", dayFromToday(3)},
                                    {"max_persons", 2},
                                    {"mapId", kMap},
                                    {"countryCode", "PT"}});
  ASSERT_EQ(reply.status, 200) << reply.raw;
  EXPECT_TRUE(reply.body.value("success", false)) << reply.raw;
  const json& rows = reply.body.at("return");
  // Best reviewed first; the viewpoint is no hotel. Prices of two nights in
  // the hotel's currency; the large photo is the first of the hotel's
  // photos, none for a hotel without.
  ASSERT_EQ(rows.size(), 2u) << reply.raw;
  const json& yeatman = rows.at(0);
  const json& bolsa = rows.at(1);
  EXPECT_EQ(yeatman.at(0), "554");
  EXPECT_EQ(yeatman.at(9), "900100554");
  EXPECT_EQ(yeatman.at(1), 640);
  EXPECT_EQ(yeatman.at(2), 1900);
  EXPECT_EQ(yeatman.at(3), 1);
  EXPECT_TRUE(yeatman.at(7).is_null()) << yeatman;
  EXPECT_EQ(bolsa.at(0), "2022");
  EXPECT_EQ(bolsa.at(9), "900102022");
  EXPECT_EQ(bolsa.at(1), 158);
  EXPECT_EQ(bolsa.at(2), 330);
  EXPECT_EQ(bolsa.at(3), 2);
  EXPECT_GE(bolsa.at(4).get<int>(), 1) << "no free rooms";
  EXPECT_EQ(bolsa.at(8), "EUR");
  ASSERT_TRUE(bolsa.at(7).is_string()) << bolsa;
  const Reply photo = send("GET", pathOf(bolsa.at(7).get<std::string>()));
  EXPECT_EQ(photo.status, 200);
  EXPECT_EQ(photo.raw, "front");

  // A stay beginning today is still ahead.
  EXPECT_EQ(availability({{"startDate", dayFromToday(0)},
                          {"endDate", dayFromToday(1)},
                          {"max_persons", 1},
                          {"mapId", kMap}})
                .status,
            200);
}

TEST_F(HubStandBookingTest, AStayThatCannotBeBookedIsRefused) {
  const json good = {{"startDate", dayFromToday(1)},
                     {"endDate", dayFromToday(2)},
                     {"max_persons", 2},
                     {"mapId", kMap}};
  struct Case {
    const char* what;
    json body;
    int status;
  };
  std::vector<Case> cases = {
      {"no check-in", good, 400},
      {"no check-out", good, 400},
      {"no guests", good, 400},
      {"no map", good, 400},
      {"check-in yesterday", good, 400},
      {"check-out on the check-in day", good, 400},
      {"check-out before check-in", good, 400},
      {"a day that does not exist", good, 400},
      {"a date as seconds", good, 400},
      {"no guest", good, 400},
      {"a map without hotels", good, 404},
  };
  cases[0].body.erase("startDate");
  cases[1].body.erase("endDate");
  cases[2].body.erase("max_persons");
  cases[3].body.erase("mapId");
  cases[4].body["startDate"] = dayFromToday(-1);
  cases[5].body["endDate"] = dayFromToday(1);
  cases[6].body["endDate"] = dayFromToday(0);
  cases[7].body["startDate"] = "2031-02-30";
  cases[8].body["startDate"] = 1900000000;
  cases[9].body["max_persons"] = 0;
  cases[10].body["mapId"] = 9003;
  for (const Case& c : cases) {
    const Reply reply = availability(c.body);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
    EXPECT_FALSE(reply.body.value("success", true)) << c.what;
  }
  // A body that is no JSON object at all.
  for (const std::string& body :
       {std::string("[1, 2]"), std::string("{\"startDate\": "), std::string()}) {
    const Reply reply = post("user/booking/checkavailability", body);
    EXPECT_EQ(reply.status, 400) << body << ": " << reply.raw;
  }
}

TEST_F(HubStandBookingTest, AHotelsPhotosAreTheFilesOfItsFolder) {
  // By unique id (maps searched through the index) and by catalogue id.
  for (const json& body : {json{{"uniqueIds", "900102022"}}, json{{"hotelIds", "2022"}}}) {
    const Reply reply = photos(body);
    ASSERT_EQ(reply.status, 200) << body << ": " << reply.raw;
    const std::string asked = body.begin().value().get<std::string>();
    const json& urls = reply.body.at("return").at("images").at(asked);
    ASSERT_EQ(urls.size(), 2u) << reply.raw;
    const Reply front = send("GET", pathOf(urls.at(0).get<std::string>()));
    EXPECT_EQ(front.raw, "front");
    EXPECT_EQ(front.contentType, "image/jpeg");
    const Reply room = send("GET", pathOf(urls.at(1).get<std::string>()));
    EXPECT_EQ(room.raw, kPngRoom);
    EXPECT_EQ(room.contentType, "image/png");
  }
  // A hotel without photos has none; the program then shows no gallery.
  const Reply none = photos({{"uniqueIds", "900100554"}});
  ASSERT_EQ(none.status, 200) << none.raw;
  EXPECT_EQ(none.body.at("return").at("images").at("900100554"), json::array());

  struct Case {
    json body;
    int status;
  };
  for (const Case& c : std::vector<Case>{{{{"uniqueIds", "900199999"}}, 404},
                                         {{{"uniqueIds", "900100017"}}, 404},
                                         {{{"hotelIds", "99999"}}, 404},
                                         {json::object(), 400},
                                         {{{"uniqueIds", 900102022}}, 400},
                                         {{{"uniqueIds", "../900102022"}}, 400},
                                         {{{"uniqueIds", ""}}, 400}}) {
    const Reply reply = photos(c.body);
    EXPECT_EQ(reply.status, c.status) << c.body << ": " << reply.raw;
  }
  // Only a hotel folder's photos are served.
  for (const char* path :
       {"/files/hotels/900102022/.hidden", "/files/hotels/900102022/../../hub.db",
        "/files/hotels/../hub.db", "/files/hotels/x/1-front.jpg", "/files/hotels/900102022"}) {
    EXPECT_EQ(send("GET", path).status, 404) << path;
  }
}

TEST_F(HubStandBookingTest, ForADemonstrationItDrawsAFrontAndARoomOfEveryHotelItOffers) {
  const auto drawn = hub_->drawHotelPhotos();
  ASSERT_TRUE(drawn.ok()) << drawn.error();
  EXPECT_EQ(*drawn, 2u) << "the two hotels, not the viewpoint";
  EXPECT_FALSE(base::files::exists(temp_.file("hub.db.files/hotels/900100017")));

  // Each hotel's gallery is the two drawn photos (the Hotel da Bolsa's files
  // before are gone), served as PNG; the wall of a front (left of the
  // windows, on the first floor) is a colour of the hotel's own.
  std::vector<gfx::Rgba8> walls;
  for (const char* hotel : {"900102022", "900100554"}) {
    const Reply reply = photos({{"uniqueIds", hotel}});
    ASSERT_EQ(reply.status, 200) << reply.raw;
    const json& urls = reply.body.at("return").at("images").at(hotel);
    ASSERT_EQ(urls.size(), 2u) << reply.raw;
    EXPECT_TRUE(urls.at(0).get<std::string>().ends_with("/1-front.png")) << urls;
    EXPECT_TRUE(urls.at(1).get<std::string>().ends_with("/2-room.png")) << urls;
    std::vector<gfx::Image> pictures;
    for (const json& url : urls) {
      const Reply photo = send("GET", pathOf(url.get<std::string>()));
      EXPECT_EQ(photo.contentType, "image/png") << url;
      pictures.push_back(gfx::decodePng(photo.raw));
      ASSERT_FALSE(pictures.back().isNull()) << url;
      EXPECT_EQ(pictures.back().width(), 400) << url;
      EXPECT_EQ(pictures.back().height(), 300) << url;
    }
    EXPECT_FALSE(pictures[0].samePixels(pictures[1])) << hotel << ": the room is the front";
    walls.push_back(pictures[0].pixel(60, 70));
  }
  EXPECT_NE(walls[0], walls[1]) << "two hotels have one colour";

  // Drawn again (the next start), they stay two a hotel.
  ASSERT_TRUE(hub_->drawHotelPhotos().ok());
  const Reply again = photos({{"uniqueIds", "900102022"}});
  EXPECT_EQ(again.body.at("return").at("images").at("900102022").size(), 2u) << again.raw;
}

TEST_F(HubStandBookingTest, ThePartnersPageOfAHotelSaysTheStayOfTheLink) {
  const Reply page = send("GET",
                          "/booking/hotel/pt/the-yeatman.html?aid=local&label=x-uniq900100554&"
                          "checkin_monthday=05&checkin_year_month=2031-07&checkout_monthday=07&"
                          "checkout_year_month=2031-07");
  ASSERT_EQ(page.status, 200) << page.raw;
  EXPECT_NE(page.raw.find("<h1>The Yeatman &amp; &lt;Spa&gt;</h1>"), std::string::npos) << page.raw;
  EXPECT_NE(page.raw.find("Check-in: 2031-07-05"), std::string::npos) << page.raw;
  EXPECT_NE(page.raw.find("Check-out: 2031-07-07"), std::string::npos) << page.raw;

  // Without a search the link carries no stay; the stay's texts are the
  // page's, never its markup.
  const Reply undated = send("GET", "/booking/hotel/pt/hotel-da-bolsa.html?aid=local");
  ASSERT_EQ(undated.status, 200) << undated.raw;
  EXPECT_NE(undated.raw.find("No dates chosen"), std::string::npos) << undated.raw;
  const Reply marked = send("GET",
                            "/booking/hotel/pt/hotel-da-bolsa.html?checkin_monthday=%3Cb%3E&"
                            "checkin_year_month=1&checkout_monthday=2&checkout_year_month=3");
  EXPECT_EQ(marked.raw.find("<b>"), std::string::npos) << marked.raw;

  EXPECT_EQ(send("GET", "/booking/hotel/pt/nowhere.html").status, 404);
  EXPECT_EQ(send("GET", "/booking/hotel/").status, 404);
}

}  // namespace
}  // namespace hubstandbooking

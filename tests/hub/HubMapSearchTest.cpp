// The Hub's map searches: the bodies sent, the reply mapping, failures, and
// the position search that sends nothing without a position or with the Hub
// switched off, and nothing sent with the network fixed at none.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubMapSearch.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "platform/net/ReachabilityMonitor.h"

namespace {

using HubMapSearchTest = hubtest::FacadeTest;

// Sets the coordinate and leaves the other fields at their defaults.
device::Location at(double latitude, double longitude) {
  device::Location location;
  location.coordinate = {latitude, longitude};
  return location;
}

TEST_F(HubMapSearchTest, APlaceNameFindsMapsKeyedById) {
  // The peer answers from this script in order: first three maps, then none, then a server error.
  // Two of the three maps share id 12, although their keys "a" and "c" differ.
  startPeer(R"([
    {"call": "POST findMap", "expect": {"gzip": true, "body": {"searchTerm": "Bolsa",
                                                                 "countryCode": "PT"}},
     "envelope": {"success": true, "return": {"maps": {
        "a": {"id": 12, "display_name": "Porto", "order": 2, "state_country": "Portugal"},
        "b": {"id": 40, "display_name": "Gaia", "order": 1, "state_country": "Portugal"},
        "c": {"id": 12, "display_name": "Porto again", "order": 3, "state_country": "PT"
}
}
}
}
},
    {"call": "POST findMap", "envelope": {"success": true, "return": {"maps": {}}}},
    {"call": "POST findMap", "status": 500,
     "envelope": {"success": false, "errorCode": 16, "errorMessage": "db"}}
  ])");
  ORVHubMapSearch search;
  // The result is keyed by the id inside each entry, not by the reply's own keys, so three entries
  // become two maps, 12 and 40.
  const auto found = search.findMapsCountryCode("Bolsa", std::string("PT"));
  EXPECT_TRUE(found.success);
  ASSERT_TRUE(found.userSearch);
  ASSERT_EQ(found.userSearch->size(), 2u);
  EXPECT_EQ(found.userSearch->at(12)->displayName, "Porto again") << "the later entry wins";
  EXPECT_EQ(found.userSearch->at(40)->stateCountry, "Portugal");
  // Gaia, with order 1, comes before "Porto again", with order 3.
  EXPECT_TRUE(ORVHubMapSearchResult::compare(*found.userSearch->at(40), *found.userSearch->at(12)));
  const auto none = search.findMapsCountryCode("Nowhere", std::nullopt);
  EXPECT_TRUE(none.success);
  EXPECT_FALSE(none.userSearch) << "no maps: nothing, not empty";
  // Requests count from 0, so this is the search without a country. The key must be left out of
  // the body altogether, while "lang" is sent all the same.
  EXPECT_EQ(peer_->requestJson(1).count("countryCode"), 0u);
  EXPECT_TRUE(peer_->requestJson(1).contains("lang"));
  ORVHubResponse response;
  // The static form also hands back the response. Its error code is the 16 from the reply's
  // envelope, not the HTTP status 500.
  const auto failed = ORVHubMapSearch::findMaps("Bolsa", std::nullopt, &response);
  EXPECT_FALSE(failed.success);
  EXPECT_FALSE(failed.userSearch);
  EXPECT_EQ(response.errorCode(), 16);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubMapSearchTest, APositionFindsTheMapsAroundItNearestFirst) {
  // The entries come out of order by distance, and the last gives "isin" as the number 0, which
  // has to read as false just like the literal.
  startPeer(R"([
    {"call": "POST findNearestMap", "expect": {"gzip": true,
                                                "body": {"currentLat": 41.15, "currentLon": -8.61}},
     "envelope": {"success": true, "return": {"currentmaps": [
        {"id": 40, "d": 4.5, "isin": false}, {"id": 12, "d": 0, "isin": true},
        {"id": 77, "d": 120.25, "isin": 0}]}}},
    {"call": "POST findNearestMap", "envelope": {"success": true, "return": {"currentmaps": []}}},
    {"call": "POST findNearestMap", "drop": 4, "envelope": {"success": true}}
  ])");
  ORVHubMapSearch search;
  const auto found = search.findNearestMaps(at(41.15, -8.61));
  EXPECT_TRUE(found.success);
  ASSERT_TRUE(found.currentLocationResult);
  std::vector<std::shared_ptr<ORVHubNearByMapSearchResult>> maps;
  for (const auto& [id, map] : *found.currentLocationResult) maps.push_back(map);
  // The result is keyed by map id, so the order by distance has to be made here with compare(): 0
  // for map 12, 4.5 for 40 and 120.25 for 77.
  std::sort(maps.begin(), maps.end(), [](const auto& a, const auto& b) {
    return ORVHubNearByMapSearchResult::compare(*a, *b);
  });
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[0]->mapId, 12);
  EXPECT_TRUE(maps[0]->youAreHere);
  EXPECT_EQ(maps[1]->mapId, 40);
  EXPECT_EQ(maps[2]->mapId, 77);
  EXPECT_FALSE(maps[2]->youAreHere);
  // Latitude and longitude 0 are a real position, so this search is sent. An empty list in the
  // reply gives success with no result, not an empty one.
  const auto empty = search.findNearestMaps(at(0, 0));
  EXPECT_TRUE(empty.success);
  EXPECT_FALSE(empty.currentLocationResult);
  ORVHubResponse response;
  EXPECT_FALSE(ORVHubMapSearch::findNearest(at(1, 1), &response).success);
  // The scripted envelope says success, but the reply is dropped on the way, so the caller sees a
  // transport error.
  EXPECT_EQ(response.errorCode(), ORVHubResponse::kTransportErrorCode);
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubMapSearchTest, ThePositionStaysOnTheDeviceWithoutAPositionOrWithTheHubOff) {
  startPeer("[]");
  ORVHubMapSearch search;
  // The Hub is still switched on here, so the missing position alone stops the search. The next
  // search has a position and is stopped by the switch alone.
  EXPECT_FALSE(search.findNearestMaps(std::nullopt).success);
  ORVHubSyncPolicyController::sharedInstance()->setHubEnabled(false);
  const auto off = search.findNearestMaps(at(41.15, -8.61));
  EXPECT_FALSE(off.success);
  EXPECT_FALSE(off.currentLocationResult);
  EXPECT_TRUE(peer_->requests().empty()) << "nothing was sent";
}

TEST_F(HubMapSearchTest, WithTheNetworkFixedAtNoneNothingIsSent) {
  // There is one scripted reply, meant for the last search. A request sent while the network is
  // fixed at none would use it up.
  startPeer(R"([{"call": "POST findMap", "envelope": {"success": true, "return": {"maps": {}}}}])");
  net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::NotReachable);
  ORVHubMapSearch search;
  const auto found = search.findMapsCountryCode("Bolsa", std::nullopt);
  const auto users = ORVHubRecommendationController::recommendedUsersOfMap({9001});
  // The status is static and would outlast this test. It is lifted before the checks because a
  // failing ASSERT returns at once and would leave it set for later tests.
  net::ReachabilityMonitor::setFixedStatus(std::nullopt);
  EXPECT_FALSE(found.success);
  // The call still returns a result when nothing could be sent; the failure is in its response.
  ASSERT_TRUE(users);
  EXPECT_FALSE(users->response.success());
  EXPECT_TRUE(peer_->requests().empty()) << "nothing was sent";

  // With the network back the same search goes out.
  EXPECT_TRUE(search.findMapsCountryCode("Bolsa", std::nullopt).success);
  EXPECT_EQ(peer_->requests().size(), 1u);
}

}  // namespace

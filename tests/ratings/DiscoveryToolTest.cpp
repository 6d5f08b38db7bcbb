// orvane-hub discovery on the installed test town (an index map) against the
// Hub peer: the tour of the places the index knows is stored and printed by
// order index, a second reply replaces it, a failure leaves it.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "places/PlacesTestTown.h"
#include "support/ProgramRun.h"

namespace {

// Runs the hub tool as a program against a scripted peer and judges it by exit status and printed
// text, so a change to the wording of the tool's output has to be followed here.
class DiscoveryToolTest : public placestest::TownTest {
 protected:
  // Each line is searched with its newline appended, so its end must match exactly: "tour: 1
  // places" isn't satisfied by a longer line that starts the same. The order of the lines and
  // extra output aren't checked.
  void expectLines(const orvtest::ToolRun& run, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
  }
};

TEST_F(DiscoveryToolTest, TheTourOfTheKnownPlacesIsStoredAndASecondReplyReplacesIt) {
  installTown(44);
  // The global ids of the index map.
  const std::int64_t museum = kMapId * 100000 + placeId("Stadtmuseum");
  const std::int64_t krone = kMapId * 100000 + placeId("Gasthof Krone");
  // With map 4242 this is 424299999. The reply names it, but the tour must leave it out, so no
  // place of the test town may have the id 99999.
  const std::int64_t unknown = kMapId * 100000 + 99999;
  const nlohmann::json top = {{"urlPreview", "https://img.example/p/town.jpg"},
                              {"urlLarge", "https://img.example/l/town.jpg"}};
  // Three rows for the three runs below, in that order. The first reply lists four entries, of
  // which two survive: the unknown id and the entry without image id drop out. The Krone comes
  // last in the reply but has order 1, so printing in reply order would fail the test.
  nlohmann::json table = nlohmann::json::array(
      {{{"call", "POST map/discovery"},
        {"expect", {{"body", {{"mapId", kMapId}}}}},
        {"envelope",
         {{"success", true},
          {"return",
           {{"topImage", top},
            {"pois",
             nlohmann::json::array({{{"uniqueId", museum},
                                     {"imageId", 71},
                                     {"orderIndex", 2},
                                     {"recommendationId", 3001},
                                     {"recMessage", "Worth it"},
                                     {"userName", "Rita"}},
                                    {{"uniqueId", unknown}, {"imageId", 72}, {"orderIndex", 3}},
                                    // Without image id: left out, though the index knows it.
                                    {{"uniqueId", krone}, {"orderIndex", 4}},
                                    {{"uniqueId", krone}, {"imageId", 73}, {"orderIndex", 1}}})},
            {"images", nlohmann::json::array()}}}}}},
       {{"call", "POST map/discovery"},
        {"envelope",
         {{"success", true},
          {"return",
           {{"topImage", top},
            {"pois", nlohmann::json::array(
                         {{{"uniqueId", krone}, {"imageId", 74}, {"orderIndex", 5}}})}}}}}},
       {{"call", "POST map/discovery"}, {"status", 500}, {"body", "<html>"}}});
  auto rows = hubtest::parseHubReplyTable(table.dump());
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(*rows);

  const auto first = runHub({"--hub-url", peer.url(), "discovery"});
  EXPECT_EQ(first.exitStatus, 0) << first.output;
  const std::string museumLine = "  order 2: place " + std::to_string(museum) +
                                 " Stadtmuseum, photo 71, rating 3001 \"Worth it\" by Rita";
  // The Krone's entry carries no recommendation id, message or user name; each of the three prints
  // as a dash.
  const std::string kroneLine =
      "  order 1: place " + std::to_string(krone) + " Gasthof Krone, photo 73, rating - - by -";
  expectLines(first, {"Hub: tour of 2 places (language en)",
                      "map 4242: top photo preview https://img.example/p/town.jpg, large "
                      "https://img.example/l/town.jpg",
                      "tour: 2 places", museumLine, kroneLine});
  // By order index.
  EXPECT_LT(first.output.find(kroneLine), first.output.find(museumLine)) << first.output;

  const auto second = runHub({"--hub-url", peer.url(), "discovery"});
  EXPECT_EQ(second.exitStatus, 0) << second.output;
  expectLines(second, {"tour: 1 places", "  order 5: place " + std::to_string(krone) +
                                             " Gasthof Krone, photo 74, rating - - by -"});
  // The second reply names the Krone alone, so a museum line here would mean that the tours were
  // merged.
  EXPECT_EQ(second.output.find("Stadtmuseum"), std::string::npos) << second.output;

  // The third reply is a 500 with a body that isn't JSON. The run ends with 1, yet still prints
  // the one place stored by the second run.
  const auto failed = runHub({"--hub-url", peer.url(), "discovery"});
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  expectLines(failed, {"tour: 1 places"});
  // Mismatches noted by the peer surface here, once the three scripted runs are over.
  for (const auto& failure : peer.failures()) ADD_FAILURE() << failure;

  // Neither run names a hub: the bare command ends with 2, while asking for map 77 ends with 1,
  // like the failed reply above.
  EXPECT_EQ(runHub({"discovery"}, false).exitStatus, 2);
  EXPECT_EQ(runHub({"--map", "77", "discovery"}, false).exitStatus, 1);
}

}  // namespace

/*
 * Runs the orvane-places program against an installed test town and checks its exit status and
 * printed text. Each test installs the town first, because expected ids are looked up by name,
 * then sends its command through one helper that adds the resources, storage and map options. The
 * tests cover a map of the default version, an index map, and the exit codes for a missing map and
 * malformed commands.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "places/QueryTestTown.h"
#include "support/ProgramRun.h"

namespace placestest {
namespace {

class PlacesToolTest : public QueryTownTest {
 protected:
  // The shared options come first and the command is appended, so a command may itself begin with
  // options, as in --lang de city.
  orvtest::ToolRun places(std::vector<std::string> command, std::int64_t mapId = kQueryTownId) {
    std::vector<std::string> arguments = {"--resources", resourcesDirectory(),
                                          "--storage",   storageDirectory(),
                                          "--map",       std::to_string(mapId)};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return orvtest::runProgram("orvane-places", arguments, temp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
  std::string line(const std::string& name, const std::string& rest) {
    return std::to_string(placeId(name)) + "  " + name + "  " + rest + "\n";
  }
};

TEST_F(PlacesToolTest, PrintsThePlacesOfAQueryInItsOrder) {
  installTown();
  const auto krone = places({"name", "Krone"});
  ASSERT_EQ(krone.exitStatus, 0) << krone.output;
  // Joining the count straight onto the line of Krone requires that line to be the last row.
  EXPECT_NE(krone.output.find(line("Krone", "(Restaurant)  Neustadt") + "4 places\n"),
            std::string::npos)
      << "the exact match last\n"
      << krone.output;

  const auto near = places({"near", "48.2200,16.3600"});
  ASSERT_EQ(near.exitStatus, 0) << near.output;
  const auto nearest = near.output.find(std::to_string(placeId("Laden 28")) +
                                        "  Laden 28  (Souvenirs)  Neustadt  27 m\n");
  EXPECT_NE(nearest, std::string::npos) << near.output;
  // The first Laden in the output must belong to this row. It follows the id and two spaces, so a
  // three-digit id puts it 5 characters after the row's start.
  EXPECT_EQ(near.output.find("Laden"), nearest + std::to_string(placeId("Laden 28")).size() + 2)
      << "the nearest first\n"
      << near.output;

  const auto hotels = places({"types", "14"});
  EXPECT_NE(hotels.output.find("(Hotel, hotel)"), std::string::npos) << hotels.output;
  EXPECT_NE(hotels.output.find("3 places\n"), std::string::npos) << hotels.output;

  const auto city = places({"--lang", "de", "city"});
  EXPECT_NE(city.output.find("abstract: Eine Stadt für Abfragen.\n"), std::string::npos)
      << city.output;

  const auto address = places({"address", "Hauptstraße", "1"});
  // Asking for number 1 also lists 12a, so a house number need not match in full.
  EXPECT_NE(address.output.find("Hauptstraße 12a  (Address)  Neustadt\n"), std::string::npos)
      << address.output;
  EXPECT_NE(address.output.find("3 addresses\n"), std::string::npos) << address.output;

  const auto pinned = places({"pinned"});
  EXPECT_EQ(pinned.exitStatus, 0);
  EXPECT_NE(pinned.output.find("\n0 places\n"), std::string::npos)
      << "nothing is pinned in the fresh storage\n"
      << pinned.output;
}

TEST_F(PlacesToolTest, AnswersOnAnIndexMapWithMarkedTitlesAndPages) {
  installTown(44);
  const auto krone = places({"name", "Krone"});
  ASSERT_EQ(krone.exitStatus, 0) << krone.output;
  // The id printed here is the map id times 100000 plus the place id: place 12 of map 7 would show
  // as u700012.
  const std::string uid = "u" + std::to_string(kQueryTownId * 100000 + placeId("Krone"));
  EXPECT_NE(krone.output.find(uid + "  Krone  (Restaurant)  Neustadt  [<em>Krone</em> / -]\n"),
            std::string::npos)
      << krone.output;

  const auto shops = places({"types", "4"});
  EXPECT_NE(shops.output.find("\npage 0 of 1\n"), std::string::npos) << shops.output;
  // Pages count from 0, so page 1 of 1 lies past the end and lists nothing.
  const auto second = places({"--page", "1", "types", "4"});
  EXPECT_NE(second.output.find("\n0 places\npage 1 of 1\n"), std::string::npos) << second.output;

  const auto byId = places({"id", std::to_string(kQueryTownId * 100000 + placeId("Krone"))});
  EXPECT_NE(byId.output.find(uid + "  Krone  (Restaurant)  Neustadt\n1 places\n"),
            std::string::npos)
      << byId.output;
}

TEST_F(PlacesToolTest, NamesWhatItCannotAnswer) {
  installTown();
  EXPECT_EQ(places({"name", "Krone"}, 1).exitStatus, 1) << "no such map";
  // The first entry spells out its type because the bare brace lists after it give the compiler
  // nothing to deduce from.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"near", "north"},
                                                {"types", "x"},
                                                {"id"},
                                                {"fly"},
                                                {"--page", "-1", "top"},
                                                {"--page", "x", "top"}}) {
    EXPECT_EQ(places(wrong).exitStatus, 2) << wrong.front();
  }
}

}  // namespace
}  // namespace placestest

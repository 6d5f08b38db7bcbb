// orvane-hub's saved-places commands on the installed test town: pins,
// notes, colours, lists and the push lists, the caches of user content and
// the pull of Hub places, and wrong command lines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "places/PlacesTestTown.h"
#include "support/ProgramRun.h"

namespace {

// Each test installs the town and then runs the tool once per command, so what one command saved
// reaches the next only through the stored data. Two kinds of id occur: the commands take the
// place's id in the map, while the output counts saved places from 1 in the order they were first
// used.
class SavedPlacesToolTest : public placestest::TownTest {
 protected:
  // Pass false for commands that need no map, such as "list add", and for words that bring their
  // own --map. A "pin" without any map ends with status 2.
  orvtest::ToolRun hub(const std::vector<std::string>& words, bool withMap = true) {
    return runHub(words, withMap);
  }
  // Demands status 0 and looks for each line with its line break, so "state 1" is not satisfied by
  // "state 12". Neither the order of the lines nor additional output is checked.
  void expectLines(const orvtest::ToolRun& run, const std::vector<std::string>& lines) {
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    for (const std::string& line : lines) {
      EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
  }
};

TEST_F(SavedPlacesToolTest, PinNoteColourListAndPushLists) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const std::string other = std::to_string(placeId("Gasthof Krone"));
  expectLines(hub({"pin", museum}), {"MapObject 1: Stadtmuseum, state 1, Hub id -",
                                     "Annotation 1: place 1, pinned 1, bookmarked 0, state 1"});
  const auto noted = hub({"note", museum, "closed on Mondays"});
  expectLines(noted, {"Annotation 1: place 1, pinned 1, bookmarked 0, state 1"});
  // The note alone does not settle which colour is shown, so the comparison stops before its
  // value.
  EXPECT_NE(noted.output.find("mapObjAttribute: place 1, note \"closed on Mondays\", colour "),
            std::string::npos)
      << noted.output;
  // The colour is given as eight hexadecimal digits and printed as a decimal number: 0xFF7F00FF is
  // 4286513407. The earlier note must survive the change.
  expectLines(hub({"color", museum, "FF7F00FF"}),
              {"mapObjAttribute: place 1, note \"closed on Mondays\", colour 4286513407, state 3"});
  expectLines(hub({"list", "add", "Dinner"}, false),
              {"lists 1: Dinner, index 1, default -, state 3, Hub id -"});
  expectLines(hub({"list", "put", "1", museum}), {"list_mapobj: list 1, place 1, state 1"});
  // This second place becomes saved place 2, which the lines expected below rely on.
  hub({"pin", other});
  // Unpinning keeps the row and gives it state 2, as dropping a place from a list does below. The
  // push lists still name both rows, so neither may simply vanish.
  expectLines(hub({"unpin", other}), {"Annotation 2: place 2, pinned 0, bookmarked 0, state 2"});
  expectLines(hub({"list", "drop", "1", museum}), {"list_mapobj: list 1, place 1, state 2"});

  // Nothing has a Hub id yet, so the annotations, attributes and memberships are reported as
  // waiting and their counts stay 0. The list itself can go: it counts once as new and once among
  // the lists to push.
  expectLines(
      hub({"pushlists"}, false),
      {"annotations to push: 0", "attributes to push: 0", "new lists to push first: 1",
       "  lists 1: Dinner, index 1, default -, state 3, Hub id -", "lists to push: 1",
       "memberships to push: 0",
       "waiting for a Hub id: annotation of place 1 (Stadtmuseum), pinned 1, bookmarked "
       "0, state 1",
       "waiting for a Hub id: annotation of place 2 (Gasthof Krone), pinned 0, bookmarked 0, "
       "state 2",
       "waiting for a Hub id: attributes of place 1 (Stadtmuseum), note \"closed on "
       "Mondays\", colour 4286513407, state 3",
       "waiting for a Hub id: membership of place 1 in list 1, state 2"});
}

// As the edit-list screen: a rename stores the name as typed; a list that
// holds places, or a default list, is not deleted.
TEST_F(SavedPlacesToolTest, RenameAndDeleteAList) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  hub({"list", "add", "Dinner"}, false);
  hub({"list", "put", "1", museum});
  expectLines(hub({"list", "rename", "1", " Abendessen \u00e0 deux "}, false),
              {"lists 1:  Abendessen \u00e0 deux , index 1, default -, state 3, Hub id -"});
  // The list still holds the museum, so deleting is refused with status 1 and the list stays for
  // the next steps.
  const auto full = hub({"list", "delete", "1"}, false);
  EXPECT_EQ(full.exitStatus, 1) << full.output;
  EXPECT_NE(full.output.find("Only empty lists can be deleted!\n"), std::string::npos)
      << full.output;
  // The dropped membership no longer counts as content, which makes the list deletable. The
  // deleted list is printed with state 2 but is gone from "lists".
  hub({"list", "drop", "1", museum});
  expectLines(hub({"list", "delete", "1"}, false),
              {"lists 1:  Abendessen \u00e0 deux , index 1, default -, state 2, Hub id -"});
  expectLines(hub({"lists"}, false), {"0 lists"});
  const auto gone = hub({"list", "rename", "1", "Lunch"}, false);
  EXPECT_EQ(gone.exitStatus, 1) << "a deleted list is not renamed\n" << gone.output;
}

TEST_F(SavedPlacesToolTest, TheCachesAndAPullOfHubPlaces) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  hub({"pin", museum});
  hub({"note", museum, "closed on Mondays"});
  hub({"color", museum, "FF7F00FF"});
  hub({"list", "add", "Dinner"}, false);
  hub({"list", "put", "1", museum});
  // The expected lines gather the pin, the note, the colour and the list made by five separate
  // runs, so each of them must have reached the stored data.
  expectLines(hub({"cache"}, false),
              {"cached places: 1",
               "  place 1 (Stadtmuseum): pinned 1, bookmarked 0, note \"closed on Mondays\", "
               "colour 4286513407",
               "lists: 1", "  list 1 (Dinner): 1 places", "notes: 1"});

  // The reply holds two kinds of row. Client id 1 names the saved museum, which only receives its
  // Hub id; a null client id brings a place unknown here, which is stored as place 2. Together
  // they make the two rows written.
  auto rows = hubtest::parseHubReplyTable(R"([
    {"call": "POST mapobj/pull", "expect": {"gzip": true},
     "envelope": {"success": true, "return": {"timestamp": 1765600000, "mapobjs": [
       {"clientId": 1, "id": 470001},
       {"clientId": null, "id": 470100, "publish": true, "objType": 2, "latitude": 48.2,
        "longitude": 16.37, "name": "Aussichtspunkt", "privateAuthorId": 812}]}}}
  ])");
  // The table is dereferenced below, so the test stops here if it did not parse.
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(*rows);
  const auto pulled = hub({"--hub-url", peer.url(), "pull-places"}, false);
  // A first pull asks from time 0.0. The reply's timestamp is then stored as the map's last pull.
  expectLines(pulled,
              {"request: {\"maps\":[{\"lastsync\":0.0,\"mapid\":" + std::to_string(kMapId) + "}]}",
               "success: true", "timestamp: 1765600000", "rows written: 2",
               "map " + std::to_string(kMapId) + ": last pull 1765600000"});
  EXPECT_NE(pulled.output.find("written: place 1, kind 0, Hub id 470001"), std::string::npos)
      << pulled.output;
  EXPECT_NE(pulled.output.find("written: place 2, kind 2, Hub id 470100"), std::string::npos)
      << pulled.output;
  // front() on an empty list would be invalid, but the message is only built when the check fails,
  // and then there is at least one failure. The check comes before the second pull, for which the
  // table has no row.
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
  expectLines(hub({"cache"}, false), {"cached places: 2"});

  // A second pull finds no Hub: it fails, and nothing is written.
  const auto failed = hub({"--hub-url", peer.url(), "pull-places"}, false);
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  EXPECT_NE(failed.output.find("rows written: 0\n"), std::string::npos) << failed.output;
}

// A place of an index map comes without its stored attributes: a colour
// chosen after a note keeps the note.
TEST_F(SavedPlacesToolTest, ColourAfterNoteOnAnIndexMap) {
  installTown(44);
  // The id on the command line joins map and place: map id times 100000 plus the place's number,
  // so place 12 of a map 7 would be 700012.
  const std::string museum = std::to_string(kMapId * 100000 + placeId("Stadtmuseum"));
  hub({"note", museum, "closed on Mondays"});
  // 0000FFFF is 65535 in decimal. The note must come back in the same line, although this run was
  // given only the colour.
  expectLines(hub({"color", museum, "0000FFFF"}),
              {"MapObject 1: Stadtmuseum, state 1, Hub id -",
               "mapObjAttribute: place 1, note \"closed on Mondays\", colour 65535, state 3"});
}

// The place queries of another tool see what orvane-hub saved, through the
// same data facade as the program: the pinned place, the rated one (by the
// ratings' visibility condition) and the members of a list.
TEST_F(SavedPlacesToolTest, ThePlaceQueriesSeeTheSavedPlacesThroughTheWholeFacade) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  // Each step must succeed before the queries make sense, so a failure here ends the test instead
  // of showing up as three empty results.
  ASSERT_EQ(hub({"pin", museum}).exitStatus, 0);
  ASSERT_EQ(hub({"rate", museum, "1", "a fine collection"}).exitStatus, 0);
  ASSERT_EQ(hub({"list", "add", "Dinner"}, false).exitStatus, 0);
  ASSERT_EQ(hub({"list", "put", "1", museum}).exitStatus, 0);
  for (const std::vector<std::string>& query :
       std::vector<std::vector<std::string>>{{"pinned"}, {"rated"}, {"list", "1"}}) {
    SCOPED_TRACE(query.front());
    // The other program gets the same resources, storage and map, and so reads the very data the
    // commands above wrote.
    std::vector<std::string> arguments = {"--resources", resourcesDirectory(),
                                          "--storage",   storageDirectory(),
                                          "--map",       std::to_string(kMapId)};
    arguments.insert(arguments.end(), query.begin(), query.end());
    const auto run = orvtest::runProgram("orvane-places", arguments, temp_.file("places.txt"),
                                         orvtest::Captured::OutputAndErrors);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find(museum + "  Stadtmuseum  "), std::string::npos) << run.output;
    // The line break in front of the number keeps "11 places" from matching: the museum must be
    // the only place found.
    EXPECT_NE(run.output.find("\n1 places\n"), std::string::npos) << run.output;
  }
}

TEST_F(SavedPlacesToolTest, WrongCommandLinesAndMissingThings) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  struct Case {
    std::vector<std::string> words;
    bool withMap;
    int exitStatus;
  };
  // Status 2 stands for a command line that cannot be understood: a missing or surplus word, a bad
  // number or colour, a blank name. Status 1 stands for a well-formed one that names something
  // absent, such as list 9. A blank new name for list 1 gives 2 although no list exists, so the
  // words are judged before the data.
  const std::vector<Case> cases = {
      {{"pin", museum}, false, 2},
      {{"pin"}, true, 2},
      {{"note", museum}, true, 2},
      {{"color", museum, "red"}, true, 2},
      {{"color", museum, "FF00FF"}, true, 2},
      {{"list", "put", "1"}, true, 2},
      {{"list", "move", "1", museum}, true, 2},
      {{"pin", "x7"}, true, 2},
      {{"list", "put", "9", museum}, true, 1},
      {{"list", "rename", "1"}, false, 2},
      {{"list", "rename", "x", "Lunch"}, false, 2},
      {{"list", "rename", "1", " \n "}, false, 2},
      {{"list", "rename", "9", "Lunch"}, false, 1},
      {{"list", "delete", "9"}, false, 1},
      {{"list", "delete", "1", "2"}, false, 2},
      {{"pin", "99999999"}, true, 1},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(hub(c.words, c.withMap).exitStatus, c.exitStatus);
  }
}

// On a full disk every change fails with status 1, and nothing of it is stored.
TEST_F(SavedPlacesToolTest, AChangeTheFullDiskRefusesFails) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  struct Case {
    std::vector<std::string> words;
    bool withMap;
  } cases[] = {
      {{"pin", museum}, true},
      {{"note", museum, "closed on Mondays"}, true},
      {{"color", museum, "FF7F00FF"}, true},
      {{"list", "add", "Dinner"}, false},
      {{"rate", museum, "1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    // The switch goes in front of the command and makes its writes fail. It applies to that run
    // alone, so the run of "pushlists" after the loop reads the data normally.
    std::vector<std::string> words = {"--test-fail-writes-at", "hub-command"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const auto full = hub(words, c.withMap);
    EXPECT_EQ(full.exitStatus, 1) << full.output;
    EXPECT_NE(full.output.find(" could not be stored"), std::string::npos) << full.output;
  }
  const auto stored = hub({"pushlists"}, false);
  EXPECT_EQ(stored.exitStatus, 0) << stored.output;
  // Any row left behind by a refused change would appear under one of these texts.
  for (const char* nothing : {"waiting for a Hub id", "lists to push: 1", "ratings to push: 1"}) {
    EXPECT_EQ(stored.output.find(nothing), std::string::npos) << nothing << "\n" << stored.output;
  }
}

// Hostile values (empty, not a number, beyond 64 bits, 100,000 digits) as
// the map and in the id slots of the commands: each is refused with the usage
// line and status 2, never a crash; -1 is a number, of nothing there is (1),
// or outside what the slot takes (2).
TEST_F(SavedPlacesToolTest, HostileArgumentsAreRefusedWithTheUsageLine) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const std::string map = std::to_string(kMapId);
  // The fourth value exceeds the largest 64-bit number, about 1.8e19, and 1e309 exceeds the range
  // of a double. The last one, at 100,000 characters, still fits the 128 KiB that Linux commonly
  // allows for a single argument.
  const std::vector<std::string> values = {"", "nan", "1e309", "99999999999999999999",
                                           std::string(100000, '7')};
  struct Case {
    std::vector<std::string> words;  // "V" is the slot of the hostile value
    int statusOfMinusOne;
  } cases[] = {
      {{"--map", "V", "pin", museum}, 1},
      {{"--map", "V", "photos", "--id", museum}, 1},
      {{"--map", map, "pin", "V"}, 1},
      {{"--map", map, "list", "put", "V", museum}, 1},
      {{"--map", map, "rate", museum, "V"}, 2},
      {{"--map", map, "ratings", "V"}, 1},
      {{"unrate", "V"}, 1},
      {{"report", "user", "V"}, 1},
      {{"push", "V", "1"}, 2},
      {{"profile", "V"}, 2},
  };
  for (const Case& c : cases) {
    for (const std::string& value : values) {
      std::vector<std::string> words = c.words;
      std::string line;
      for (auto& word : words) {
        if (word == "V") word = value;
        // Only the start of each word goes into the trace, so the value of 100,000 digits does not
        // flood a failure message.
        line += word.substr(0, 24) + " ";
      }
      SCOPED_TRACE(line);
      const auto run = hub(words, false);
      // Checked apart from the status, so that a crash is reported as the signal that ended the
      // program.
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.exitStatus, 2) << run.output.substr(0, 2000);
      EXPECT_NE(run.output.find("usage: orvane-hub "), std::string::npos)
          << run.output.substr(0, 2000);
    }
    // A fresh copy of the case, as the loop above replaced "V" in copies of its own.
    std::vector<std::string> words = c.words;
    for (auto& word : words) {
      if (word == "V") word = "-1";
    }
    EXPECT_EQ(hub(words, false).exitStatus, c.statusOfMinusOne) << words[0] << " " << words[1];
  }
}

}  // namespace

/*
 * Changes pins, notes, colours and list memberships of a place in the local Hub store, edits the
 * lists themselves, and prints what waits for the next push. The run installs the index factory
 * and the Hub store first; commands that need no map then finish early. The others check their
 * values and the list before the maps are opened and the place is looked up, so a wrong value ends
 * before anything changes. Changes go through the place model, background queues are drained, and
 * the stored rows are then read back from the database for printing.
 */
#include "orvane-hub/SavedPlaces.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ORVHubReportAbuse.h"
#include "accounts/ORVHubReportAbuseList.h"
#include "app/ORVProgramServices.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "hub/ORVHubPersistController.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "hub/sync/ORVHubSyncRecords.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Database.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SerialQueue.h"
#include "ratings/ORVHubRecommendationSync.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"

namespace orvhubtool {
namespace {

// The whole text must be consumed: "12" and "-12" parse, while "12a", "+12", " 12" and the empty
// text give nullopt, as does a number too large for 64 bits.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// "RRGGBBAA" as a colour.
std::optional<ORVColor> colourFromHex(const std::string& text) {
  // The length is tested because from_chars would also take a shorter number, such as "FF" as 255.
  // Eight hexadecimal digits fill exactly 32 bits, so the value cannot overflow.
  if (text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Refuses eight characters that are only partly hexadecimal: "FF00GG00" stops parsing after four
  // digits, short of the end. A leading "0x" fails the same way, at the x.
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return ORVHubMapObjAttributes::convertToUIColor(value);
}

// Returns a string by value, so the c_str pointers taken from it inside a printf call last until
// that call ends. A column without text prints as "-".
std::string column(const base::ResultSet& row, const char* name) {
  return row.getText(name).value_or("-");
}

// Prints every row the user's content keeps for the place.
void printPlaceRows(std::int64_t localId) {
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // The rows are read with plain queries rather than from the place object, so the output shows
    // what was really stored. A kind of row that the place does not have prints nothing.
    auto place = db.query(
        "select Local_MapObj_ID, OBJECT_NAME, persistState, Hub_MapObj_ID from MapObject where "
        "Local_MapObj_ID=?",
        {localId});
    while (place.next()) {
      std::printf("MapObject %s: %s, state %s, Hub id %s\n",
                  column(place, "Local_MapObj_ID").c_str(), column(place, "OBJECT_NAME").c_str(),
                  column(place, "persistState").c_str(), column(place, "Hub_MapObj_ID").c_str());
    }
    auto annotation = db.query(
        "select anno_id, pinned, bookmarked, persistState from Annotation where anno_mapobj_id=?",
        {localId});
    while (annotation.next()) {
      std::printf("Annotation %s: place %lld, pinned %s, bookmarked %s, state %s\n",
                  column(annotation, "anno_id").c_str(), static_cast<long long>(localId),
                  column(annotation, "pinned").c_str(), column(annotation, "bookmarked").c_str(),
                  column(annotation, "persistState").c_str());
    }
    auto attributes = db.query(
        "select attr_note, attr_color, persistState from mapObjAttribute where attr_map_obj_id=?",
        {localId});
    while (attributes.next()) {
      std::printf("mapObjAttribute: place %lld, note \"%s\", colour %s, state %s\n",
                  static_cast<long long>(localId), column(attributes, "attr_note").c_str(),
                  column(attributes, "attr_color").c_str(),
                  column(attributes, "persistState").c_str());
    }
    // A place can be in several lists, so this may print several lines; the order by list id keeps
    // them stable between runs.
    auto memberships = db.query(
        "select list_id, persistState from list_mapobj where list_mapobj_id=? order by list_id",
        {localId});
    while (memberships.next()) {
      std::printf("list_mapobj: list %s, place %lld, state %s\n",
                  column(memberships, "list_id").c_str(), static_cast<long long>(localId),
                  column(memberships, "persistState").c_str());
    }
  });
}

void printList(const ORVHubList& list) {
  // Generic, because the optional fields passed to it need not share one number type; an empty one
  // prints as "-".
  const auto text = [](const auto& value) {
    return value ? std::to_string(*value) : std::string("-");
  };
  std::printf("lists %s: %s, index %s, default %s, state %d, Hub id %s\n", text(list.id()).c_str(),
              list.name().value_or("-").c_str(), text(list.index()).c_str(),
              text(list.defaultID()).c_str(), list.currentState(), text(list.hubID()).c_str());
}

// The place of the map's id N: the index record's place on an index map, the
// map database's on the others.
std::shared_ptr<ORVPublicMapObject> findPlace(const std::shared_ptr<ORVMap>& map, std::int64_t id) {
  return map->supportsQuarrix()
             ? ORVQuarrixCreationObjectFactory::mapObjectWithUniqueIdMap(id, *map)
             : ORVMapObjectFactory::sharedInstance()->mapObjectWithOrvaneIdInMap(id, map);
}

// The place's row of the place cache, found as the data facade finds it: by
// unique id, else catalogue id.
void findLocalId(ORVPublicMapObject& place) {
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    std::optional<std::int64_t> id;
    // The second query runs when the place has no unique id or when no row carries it, so a match
    // on the unique id wins over one on the catalogue id.
    if (place.uniqueId()) {
      id = db.queryInt64("select Local_MapObj_ID from MapObject where UniqueID=?",
                         {*place.uniqueId()});
    }
    if (!id && place.orvaneId()) {
      id = db.queryInt64("select Local_MapObj_ID from MapObject where Orvane_ID=?",
                         {*place.orvaneId()});
    }
    // Set only on a match, so a place that already carries a local id does not lose it when
    // neither query finds a row.
    if (id) place.setLocalMapObjectId(id);
  });
}

std::shared_ptr<ORVMap> installedMap(std::int64_t mapId) {
  // A pool without maps counts as an empty set, which leads to the null result below. The set
  // comes from value_or by value, and the loop keeps it alive until it ends.
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == mapId) return installed;
  }
  return nullptr;
}

// Starts from a list that bears only the id and lets refresh fill in the rest. A name still
// missing afterwards is the sign that there is no such list, so a row without a name counts as
// absent too.
std::shared_ptr<ORVHubList> storedList(std::int64_t listId) {
  auto list = ORVHubList::create();
  list->setId(listId);
  ORVHubPersistController::sharedInstance()->refresh(*list);
  return list->name() ? list : nullptr;
}

// A list as the list service makes one: numbered after the stored lists,
// then written once.
void addList(const std::string& name) {
  const auto hub = ORVHubPersistController::sharedInstance();
  std::int64_t count = 0;
  hub->inDatabase([&](base::Database& db) {
    // Rows in state 2 are left out of the count. With three other lists stored, the new one gets
    // index 4.
    count = db.queryInt64("select count(*) from lists where persistState!=2").value_or(0);
  });
  auto list = ORVHubList::create();
  list->setDelay(100000);
  list->setIndex(static_cast<std::int32_t>(count + 1));
  list->setName(name);
  hub->persist(*list);
  printList(*list);
}

// The list of local id N as the lists overview shows it (with its count of
// places), or null with a line on stderr.
std::shared_ptr<ORVHubList> overviewList(const std::string& text) {
  // Text that is not a number gives null without a line on stderr; editList has tested the number
  // by then and prints its own message.
  const auto listId = wholeNumber(text);
  if (!listId) return nullptr;
  for (const auto& list : ORVHubListService::sharedInstance()->allLists()) {
    // Both sides are optionals, and listId is known to hold a value here, so a list without an id
    // cannot match.
    if (list->id() == listId) return list;
  }
  std::fprintf(stderr, "orvane-hub: there is no list %lld\n", static_cast<long long>(*listId));
  return nullptr;
}

// The empty text counts as blank too, since the search finds nothing in it either.
bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

// Renames or deletes a list as the edit-list screen does: a name of blanks
// only changes nothing, the name is stored as typed; only an empty list that
// is not a default list can be deleted.
int editList(const std::vector<std::string>& words) {
  // Wrong values give exit code 2 and are tested before the lists are read; a missing list or a
  // refused deletion gives 1.
  if (!wholeNumber(words[2])) {
    std::fprintf(stderr, "orvane-hub: %s is not a list id\n", words[2].c_str());
    return 2;
  }
  // The command word must be tested first: only a rename has a fourth word, and reading words[3]
  // of a delete would run past the end.
  if (words[1] == "rename" && blank(words[3])) {
    std::fprintf(stderr, "orvane-hub: the list name is empty\n");
    return 2;
  }
  // Taken from the overview rather than from storedList, because the deletion test below needs the
  // count of places.
  const auto list = overviewList(words[2]);
  if (!list) return 1;
  if (words[1] == "rename") {
    list->setName(words[3]);
  } else if (list->isDefaultList()) {
    // Tested before the count, so a default list is refused even when it is empty.
    std::fprintf(stderr, "orvane-hub: a default list cannot be deleted\n");
    return 1;
  } else if (list->numberOfItems() > 0) {
    std::fprintf(stderr, "orvane-hub: Only empty lists can be deleted!\n");
    return 1;
  } else {
    ORVHubListService::sharedInstance()->deleteList(*list);
  }
  // Reached only after a rename or a deletion, as the refusals above have returned. The queues are
  // drained next so that work the observers started there is finished before the list is printed.
  base::NotificationCenter::defaultCenter().post("listChange");
  base::drainGlobalQueues();
  // The shared pointer still holds the list object after a deletion, so its last state can be
  // printed.
  printList(*list);
  return 0;
}

// Prints in two parts: first the records that the push lists hand over, then, by direct queries,
// the changed rows held back because a Hub id is missing. A row in the second part needs its place
// or list pushed before it can follow.
void printPushLists() {
  const auto hub = ORVHubPersistController::sharedInstance();
  ORVMapObjectAnnotationList annotations;
  hub->refresh(annotations);
  std::printf("annotations to push: %zu\n", annotations.annotations().size());
  for (const auto& record : annotations.annotations()) {
    std::printf("  place Hub id %lld, pinned %d, bookmarked %d, state %d\n",
                static_cast<long long>(record->mapObjId().value_or(0)),
                record->pinned().value_or(false) ? 1 : 0,
                record->bookmarked().value_or(false) ? 1 : 0, record->currentState());
  }
  ORVHubMapObjAttributeList attributes;
  hub->refresh(attributes);
  std::printf("attributes to push: %zu\n", attributes.attributes().size());
  for (const auto& record : attributes.attributes()) {
    const auto colour = record->colorAsNumber();
    // The record carries two ids of the place, the Hub one in mapObjId and the local one in id; a
    // missing one prints as 0.
    std::printf("  place Hub id %lld (local %lld), note \"%s\", colour %s, state %d\n",
                static_cast<long long>(record->mapObjId().value_or(0)),
                static_cast<long long>(record->id().value_or(0)),
                record->note().value_or("").c_str(), colour ? std::to_string(*colour).c_str() : "-",
                record->currentState());
  }
  // The first pass asks for new lists only, the second lifts that limit. Each pass uses a fresh
  // object, so the first result cannot carry over into the second.
  for (const bool onlyNew : {true, false}) {
    ORVHubListList lists;
    lists.setOnlyNewList(onlyNew);
    hub->refresh(lists);
    std::printf("%s: %zu\n", onlyNew ? "new lists to push first" : "lists to push",
                lists.lists().size());
    for (const auto& list : lists.lists()) {
      std::printf("  ");
      printList(*list);
    }
  }
  ORVHubListListMapObj memberships;
  hub->refresh(memberships);
  std::printf("memberships to push: %zu\n", memberships.result().size());
  for (const auto& membership : memberships.result()) {
    std::printf("  list Hub id %lld, place Hub id %lld, state %d\n",
                static_cast<long long>(membership->listHubID()),
                static_cast<long long>(membership->hubMapObjID().value_or(0)),
                membership->currentState());
  }
  // Own ratings and agreements, as the sync's rating list reads them.
  const auto ratings = ORVHubRecommendationSync().pushList();
  std::printf("ratings to push: %zu\n", ratings.size());
  for (const auto& rating : ratings) {
    // A missing rating id or place id prints as 0, but a missing Hub id, mark or agreement prints
    // as "-", which keeps a mark of 0 apart from no mark.
    std::printf("  rating %lld (Hub id %s), place Hub id %lld, mark %s, agrees with %s, state %d\n",
                static_cast<long long>(rating.id.value_or(0)),
                rating.hubID ? std::to_string(*rating.hubID).c_str() : "-",
                static_cast<long long>(rating.mapObjId.value_or(0)),
                rating.rating ? std::to_string(*rating.rating).c_str() : "-",
                rating.recommendationID ? std::to_string(*rating.recommendationID).c_str() : "-",
                rating.currentState);
  }
  std::vector<ORVHubFollowingUser> follows;
  // The rows are collected inside the database call and printed after it, so follows must be
  // declared outside the lambda.
  hub->inDatabase([&](base::Database& db) { follows = ORVHubSentRows::followPushList(db, false); });
  std::printf("follows to push: %zu\n", follows.size());
  for (const auto& follow : follows) {
    // State 2 means the follow is to be withdrawn; every other state prints as a follow.
    std::printf("  user Hub id %lld, %s\n", static_cast<long long>(follow.followingUserID),
                follow.currentState == 2 ? "unfollow" : "follow");
  }
  ORVHubReportAbuseList reports;
  hub->refresh(reports);
  std::printf("reports to push: %zu\n", reports.result().size());
  for (const auto& report : reports.result()) {
    const auto hubId = report->hubID();
    std::printf("  type %d, local id %lld, Hub id %s\n", report->type(),
                static_cast<long long>(report->id().value_or(0)),
                hubId ? std::to_string(*hubId).c_str() : "none yet");
  }
  // What waits for the Hub ids the sync gets first by pushing new places and lists.
  hub->inDatabase([](base::Database& db) {
    // A state above 0 marks a change not yet pushed. The left join keeps an annotation whose place
    // has no MapObject row: its Hub id then reads as null as well, and its name prints as "-".
    auto annotations = db.query(
        "select a.anno_mapobj_id, m.OBJECT_NAME, a.pinned, a.bookmarked, a.persistState from "
        "Annotation a left join MapObject m on a.anno_mapobj_id=m.Local_MapObj_ID where "
        "a.persistState>0 and m.Hub_MapObj_ID is null order by a.anno_mapobj_id");
    while (annotations.next()) {
      std::printf(
          "waiting for a Hub id: annotation of place %s (%s), pinned %s, bookmarked %s, "
          "state %s\n",
          column(annotations, "anno_mapobj_id").c_str(), column(annotations, "OBJECT_NAME").c_str(),
          column(annotations, "pinned").c_str(), column(annotations, "bookmarked").c_str(),
          column(annotations, "persistState").c_str());
    }
    auto attributes = db.query(
        "select a.attr_map_obj_id, m.OBJECT_NAME, a.attr_note, a.attr_color, a.persistState from "
        "mapObjAttribute a left join MapObject m on a.attr_map_obj_id=m.Local_MapObj_ID where "
        "a.persistState>0 and m.Hub_MapObj_ID is null order by a.attr_map_obj_id");
    while (attributes.next()) {
      std::printf(
          "waiting for a Hub id: attributes of place %s (%s), note \"%s\", colour %s, "
          "state %s\n",
          column(attributes, "attr_map_obj_id").c_str(), column(attributes, "OBJECT_NAME").c_str(),
          column(attributes, "attr_note").c_str(), column(attributes, "attr_color").c_str(),
          column(attributes, "persistState").c_str());
    }
    // A membership needs the Hub ids of both its ends, so one missing id is enough to list it
    // here: a place that has its Hub id still waits when its list has none. Both joins are left
    // joins, so a missing place or list row counts as a missing id.
    auto memberships = db.query(
        "select lm.list_id, lm.list_mapobj_id, lm.persistState from list_mapobj lm left join "
        "MapObject m on lm.list_mapobj_id=m.Local_MapObj_ID left join lists l on "
        "lm.list_id=l.list_id where lm.persistState>0 and (m.Hub_MapObj_ID is null or "
        "l.list_hub_id is null) order by lm.list_id, lm.list_mapobj_id");
    while (memberships.next()) {
      std::printf("waiting for a Hub id: membership of place %s in list %s, state %s\n",
                  column(memberships, "list_mapobj_id").c_str(),
                  column(memberships, "list_id").c_str(),
                  column(memberships, "persistState").c_str());
    }
  });
}

}  // namespace

// Looks at the first word only. The other words are judged by savedPlacesCommandWellFormed, which
// reads words[0] untested and so must be called after this has returned true.
bool isSavedPlacesCommand(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  const std::string& command = words[0];
  return command == "pin" || command == "unpin" || command == "note" || command == "color" ||
         command == "list" || command == "pushlists";
}

bool savedPlacesCommandWellFormed(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  if (command == "pin" || command == "unpin") return words.size() == 2;
  if (command == "note" || command == "color") return words.size() == 3;
  if (command == "pushlists") return words.size() == 1;
  // For words accepted by isSavedPlacesCommand, only "list" gets this far. "list delete 3" has
  // three words, "list put 3 120" four; the size is tested before words[1] is read.
  if (words.size() == 3 && (words[1] == "add" || words[1] == "delete")) return true;
  return words.size() == 4 && (words[1] == "put" || words[1] == "drop" || words[1] == "rename");
}

// Expects well-formed words, since words[1] is read for a list command. Of the list commands, put
// and drop need a map because they name a place.
bool needsMap(const std::vector<std::string>& words) {
  return words[0] != "pushlists" &&
         !(words[0] == "list" &&
           (words[1] == "add" || words[1] == "rename" || words[1] == "delete"));
}

std::shared_ptr<ORVPublicMapObject> placeOfInstalledMap(std::int64_t mapId, std::int64_t placeId) {
  if (!orvtools::openInstalledMaps("orvane-hub")) return nullptr;
  const auto map = installedMap(mapId);
  if (!map) {
    std::fprintf(stderr, "orvane-hub: no installed map %lld\n", static_cast<long long>(mapId));
    return nullptr;
  }
  // The place model finds a place's map by its position: the active map first.
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  const auto place = findPlace(map, placeId);
  if (!place) {
    std::fprintf(stderr, "orvane-hub: map %lld has no place %lld\n", static_cast<long long>(mapId),
                 static_cast<long long>(placeId));
    return nullptr;
  }
  // The place built from the map need not carry a local id; a cache row found here supplies it
  // before the caller changes or prints the place.
  findLocalId(*place);
  return place;
}

// Expects words that savedPlacesCommandWellFormed has accepted, as they are indexed below without
// size tests.
int runSavedPlacesCommand(const std::vector<std::string>& words, const base::CommandLine& args) {
  ORVQuarrixIndexFactory::install();
  // Must come before the branches, since each of them reaches the store through the shared persist
  // controller.
  ORVProgramServices::installHubStore();
  if (words[0] == "pushlists") {
    printPushLists();
    return 0;
  }
  if (words[0] == "list" && words[1] == "add") {
    addList(words[2]);
    return 0;
  }
  if (words[0] == "list" && (words[1] == "rename" || words[1] == "delete")) {
    return editList(words);
  }

  // In "list put 3 120" the list is words[2] and the place words[3]; in "pin 120" or "note 120
  // TEXT" the place is words[1].
  const std::string& placeText = words[0] == "list" ? words[3] : words[1];
  const auto placeId = wholeNumber(placeText);
  const auto mapId = args.wholeNumber("map");
  if (!placeId || !mapId) {
    std::fprintf(stderr, "orvane-hub: %s is not a place id\n", placeText.c_str());
    return 2;
  }
  std::optional<ORVColor> colour;
  // Assigned inside the test: the first operand keeps the words of other commands from being
  // parsed as a colour, and past this point a color command is sure to hold a value.
  if (words[0] == "color" && !(colour = colourFromHex(words[2]))) {
    std::fprintf(stderr, "orvane-hub: the colour is eight hexadecimal digits RRGGBBAA\n");
    return 2;
  }
  // Stays null for every command but list put and list drop; the printing at the end relies on
  // that.
  std::shared_ptr<ORVHubList> list;
  if (words[0] == "list") {
    const auto listId = wholeNumber(words[2]);
    if (!listId) {
      std::fprintf(stderr, "orvane-hub: %s is not a list id\n", words[2].c_str());
      return 2;
    }
    if (!(list = storedList(*listId))) {
      std::fprintf(stderr, "orvane-hub: there is no list %lld\n", static_cast<long long>(*listId));
      return 1;
    }
  }
  // The maps are opened only now, after the words, the colour and the list have been checked, so a
  // typing mistake does not cost that work.
  const auto place = placeOfInstalledMap(*mapId, *placeId);
  if (!place) return 1;
  // The attribute cache of the running program holds every stored record; a
  // place of an index map otherwise comes with an empty one, which would
  // write over the stored note and colour.
  place->setMapObjectAttributes(
      ORVHubMapObjAttributes::initWithMapObjAndPinColor(*place, place->defaultColor()));
  if (words[0] == "pin" || words[0] == "unpin") {
    place->setPinned(words[0] == "pin");
  } else if (words[0] == "note") {
    place->setNote(words[2]);
  } else if (words[0] == "color") {
    place->setColor(colour);
  } else if (words[1] == "put") {
    // Only list put and list drop reach this branch and the next, and for both the list was found
    // above, so the pointer is not null.
    place->addToList(*list);
  } else {
    place->removeFromList(*list);
  }
  // Background work (the index publish, notifications of a colour) ends first.
  base::drainGlobalQueues();
  if (list) printList(*list);
  // Without a local id there is no key to look the rows up by, so nothing is printed for the
  // place.
  if (place->localMapObjectId()) printPlaceRows(*place->localMapObjectId());
  return 0;
}

}  // namespace orvhubtool

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/multidevice/StoreSnapshot.h"

namespace multidevice {

// One saved-places record as the test follows it across the devices and the
// Hub: the pin, note or colour of a town place, whether a test list lives,
// its name, whether a place is in it, and the mark of the account's rating
// of a place (each device rates places of its own), and whether a photo the
// test took is published (by the test's number of the photo in `list`, place
// 0: the Hub names no place of a photo), and whether the account follows
// another user (the user's Hub id in `place`). Places are named by their id
// in the town's map database; lists by the test's number (the bookmark list
// is -1, the second default list -2).
enum class Kind { Pin, Note, Colour, ListLive, ListName, Member, Rating, Photo, Follow };
struct Record {
  Kind kind = Kind::Pin;
  std::int64_t place = 0;
  int list = 0;
  auto operator<=>(const Record&) const = default;
};

// What one holder shows of a record: its value ("1"/"0" for flags, the text
// of a note or name, the colour number, the rating's mark; "" when absent) and whether the
// device still has it to push.
struct Value {
  std::string value;
  bool dirty = false;
  bool operator==(const Value&) const = default;
};
using View = std::map<Record, Value>;

// The value a record has where a holder has none.
std::string absentValue(Kind kind);
// The value of `record` in `view`, or the absent value.
std::string valueIn(const View& view, const Record& record);

// The test lists: who made each, its local id there and its Hub id once the
// maker has learnt it.
struct TestList {
  int number = 0;
  int maker = 0;
  std::int64_t makerLocalId = 0;
  std::optional<std::int64_t> hubId;
  bool deleted = false;  // the test deleted it; nothing touches it afterwards
  // Kept aside by a forced log-out before it had a Hub id: the name it has
  // there, by which its row is known again once the kept copy is merged.
  std::optional<std::string> awaitingMerge;
};

class ListDirectory {
 public:
  int add(int maker, std::int64_t localId);
  TestList* find(int number);
  const std::map<int, TestList>& lists() const { return lists_; }
  // The test list of a device's list row, or nothing.
  std::optional<int> numberOf(int device, const StoreSnapshot::List& row) const;
  std::optional<int> numberOfHubId(std::int64_t hubId) const;
  // Takes the Hub ids the makers' rows have learnt.
  void learn(int device, const StoreSnapshot& store);
  // The device's store was replaced by a forced log-out and kept aside as
  // `kept`: its lists are known by their Hub ids from now on, and those
  // without one by their name until the kept copy's merge brings them back.
  void storeKeptAside(int device, const StoreSnapshot& kept);
  // The photos the test took, numbered by their file names.
  int addPhoto(const std::string& fileName);
  std::optional<int> photoNumber(const std::string& fileName) const;

 private:
  std::map<int, TestList> lists_;
  std::map<std::string, int> photos_;
};

// Something a holder holds that no record of the test explains: a doubled or
// unknown list or place, an entry on no place, a junk place.
struct Anomalies {
  std::vector<std::string> lines;
};

// The records a device shows, from its store. A place is the town place of
// its catalogue id.
View deviceView(int device, const StoreSnapshot& store, const ListDirectory& lists,
                Anomalies* anomalies);
// The records the Hub holds, from its "GET /control/state"; a place named by
// its unique id only is found through `townIdOfUniqueId` (learnt from the
// devices' rows).
View hubView(const nlohmann::json& state, const ListDirectory& lists,
             const std::map<std::int64_t, std::int64_t>& townIdOfUniqueId, Anomalies* anomalies);

// The test's model of what the Hub accepted. Every change a device makes is
// an edit; every sync of a device is an attempt that carries the records the
// device has to push when it starts. An attempt may have reached the Hub
// unless it failed before anything was sent; one that ended in success
// surely did. The Hub's last value of a record comes from one of the
// attempts that no surely accepted attempt followed (one that started after
// it ended).
class SyncModel {
 public:
  // Records the changes a device's command made (compared with its view
  // before), at `step`.
  void recordEdits(int device, const View& before, const View& after, int step);
  // An edit of a device that is gone before it was sent: its record neither
  // holds it nor is left to push.
  struct Lost {
    Record record;
    std::string what;
  };
  // A sync of `device` starts with `view`; returns the device's lost edits.
  std::vector<Lost> syncStarts(int device, const View& view, int step);
  // The sync that started last on `device` ended; `sure`: it succeeded, so
  // the Hub accepted what it carried.
  void syncEnded(int device, bool sure, int step);
  // The sync that started last on `device` logged the device out: what it
  // carried waits in a kept copy until the device's next successful sync
  // merges and pushes it, so it stays under way until that sync ends.
  void syncLoggedOut(int device);

  // The values the Hub may hold for `record`, each with what made it.
  struct Candidate {
    std::string value;
    std::string origin;
  };
  std::vector<Candidate> candidates(const Record& record) const;
  std::set<Record> records() const;
  std::int64_t edits() const { return editCount_; }

 private:
  struct Edit {
    std::string value;
    int step = 0;
    std::int64_t tick = 0;
  };
  struct Attempt {
    int device = 0;
    std::string value;
    int step = 0;
    std::int64_t start = 0;
    std::int64_t end = -1;  // -1 while the sync runs
    bool sure = false;
    // The step of the edit it carries, when known.
    int editStep = -1;
  };

  std::int64_t tick_ = 0;
  std::int64_t editCount_ = 0;
  // The latest edit of each record per device that no sync has carried yet.
  std::map<std::pair<int, Record>, Edit> pending_;
  // The edit each device's records carry (for the report).
  std::map<std::pair<int, Record>, int> editSteps_;
  std::map<Record, std::vector<Attempt>> attempts_;
  std::map<int, std::vector<std::pair<Record, std::size_t>>> running_;
  // The attempts of syncs that logged their device out, per device.
  std::map<int, std::vector<std::pair<Record, std::size_t>>> kept_;
};

// A record named for a report, with the place's name when known.
std::string describe(const Record& record, const std::map<std::int64_t, std::string>& placeNames);
// A value shortened for a report (long notes keep their start and length).
std::string shown(const std::string& value);

}  // namespace multidevice

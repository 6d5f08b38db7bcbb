#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace multidevice {

// The rows of one device's "hub.sqlite" that carry the user's saved places,
// read directly (no program of the device may be writing meanwhile).
struct StoreSnapshot {
  struct Place {
    std::int64_t localId = 0;
    std::optional<std::int64_t> hubId;
    std::optional<std::int64_t> uniqueId;
    std::optional<std::int64_t> orvaneId;
    double latitude = 0;
    double longitude = 0;
    std::string name;
    int state = 0;
  };
  struct Annotation {
    std::int64_t place = 0;  // local place id
    bool pinned = false;
    bool bookmarked = false;
    int state = 0;
  };
  struct Attributes {
    std::int64_t place = 0;
    std::optional<std::string> note;
    std::optional<std::int64_t> colour;
    int state = 0;
  };
  struct List {
    std::int64_t localId = 0;
    std::optional<std::int64_t> hubId;
    std::optional<std::string> name;
    std::optional<std::int64_t> defaultId;
    int state = 0;
  };
  struct Membership {
    std::int64_t list = 0;  // local list id
    std::int64_t place = 0;
    int state = 0;
  };

  struct Rating {
    std::int64_t localId = 0;
    std::optional<std::int64_t> hubId;
    std::int64_t place = 0;  // local place id
    std::int64_t mark = 0;
    int state = 0;
  };

  struct Follow {
    std::int64_t followed = 0;  // the user's Hub id
    int state = 0;
  };
  struct Photo {
    std::string fileName;
    std::int64_t place = 0;  // local place id
    int state = 0;
  };

  std::vector<Place> places;
  std::vector<Annotation> annotations;
  std::vector<Attributes> attributes;
  std::vector<List> lists;
  std::vector<Membership> memberships;
  // The account's ratings (the test makes no other user's).
  std::vector<Rating> ratings;
  // The users the account follows, as the device knows them.
  std::vector<Follow> follows;
  // The place photos the device took and has not yet seen gone.
  std::vector<Photo> photos;
  // The stored server time stamp of the last complete sync, if any.
  std::optional<std::int64_t> timeStamp;
  // What "PRAGMA integrity_check" answered ("ok" for a sound file).
  std::string integrity;
  // Empty when the file could be read.
  std::string error;

  const Place* place(std::int64_t localId) const;
  const List* list(std::int64_t localId) const;
};

// Reads the store at `path`; with `checkIntegrity` also runs the integrity check.
StoreSnapshot readStore(const std::string& path, bool checkIntegrity = false);

}  // namespace multidevice

/*
 * Brings a device's store and the Hub's JSON state into one common form, a View from Record to
 * value and dirty flag, and keeps account of which values the Hub may hold. ListDirectory gives
 * lists and photos numbers that are the same on every side, and deviceView and hubView resolve
 * rows through it, reporting what fits nothing as anomalies. SyncModel works on such views:
 * recordEdits after a change, syncStarts before a sync, then syncEnded or syncLoggedOut. From the
 * attempts gathered this way, candidates tells which values may stand. Edits, starts and ends draw
 * on one rising tick, which orders them across devices.
 */
#include "hub/multidevice/SyncModel.h"

#include <algorithm>

namespace multidevice {
namespace {

// These kinds have the value "1" or "0". The others hold text or a number as text, and the empty
// string means that nothing is set.
bool isFlag(Kind kind) {
  return kind == Kind::Pin || kind == Kind::ListLive || kind == Kind::Member ||
         kind == Kind::Photo || kind == Kind::Follow;
}

std::string listName(int number) {
  if (number == -1) return "the bookmark list";
  if (number == -2) return "the second default list";
  return "list " + std::to_string(number);
}

void note(Anomalies* anomalies, std::string line) {
  if (anomalies) anomalies->lines.push_back(std::move(line));
}

// Only a JSON integer gives a number. Null, a boolean, a fraction or a string such as "5" gives
// nullopt, which the callers treat like a missing field.
std::optional<std::int64_t> integer(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
  return std::nullopt;
}

// Gives a shared null value for a missing key or a non-object, so lookups can be nested and a loop
// over a missing array runs zero times. Otherwise the result refers into `object`, which must
// outlive it.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  static const nlohmann::json none;
  if (!object.is_object()) return none;
  const auto found = object.find(key);
  return found == object.end() ? none : *found;
}

// True and nonzero integers count as true; null, text and missing fields do not. An entry without
// a "deleted" field is therefore live.
bool truthy(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (const auto number = integer(value)) return *number != 0;
  return false;
}

}  // namespace

std::string absentValue(Kind kind) {
  return isFlag(kind) ? "0" : "";
}

// A record missing from the view reads the same as one stored with its absent value: a pin without
// a row and a pin row that is not pinned both give "0".
std::string valueIn(const View& view, const Record& record) {
  const auto found = view.find(record);
  return found == view.end() ? absentValue(record.kind) : found->second.value;
}

// The two number fields of a Record change their role with the kind: a follow keeps the user's id
// in `place`, and a photo keeps its number in `list`.
std::string describe(const Record& record, const std::map<std::int64_t, std::string>& placeNames) {
  const auto place = [&] {
    const auto name = placeNames.find(record.place);
    return "place " + std::to_string(record.place) +
           (name == placeNames.end() ? std::string() : " (" + name->second + ")");
  };
  switch (record.kind) {
    case Kind::Pin:
      return "pin of " + place();
    case Kind::Note:
      return "note of " + place();
    case Kind::Colour:
      return "colour of " + place();
    case Kind::ListLive:
      return "existence of " + listName(record.list);
    case Kind::ListName:
      return "name of " + listName(record.list);
    case Kind::Member:
      return "membership of " + place() + " in " + listName(record.list);
    case Kind::Rating:
      return "rating of " + place();
    case Kind::Photo:
      return "photo " + std::to_string(record.list);
    case Kind::Follow:
      return "follow of user " + std::to_string(record.place);
  }
  return "?";
}

// Keeps a value to one line of a message. Above 40 bytes only the first 30 are shown, with the
// full size behind the quote: 41 letters give 30 of them, then three dots, the closing quote and
// "(41 bytes)". That branch sets its own closing quote, so its return adds just the opening one.
std::string shown(const std::string& value) {
  std::string text = value.size() > 40 ? value.substr(0, 30) : value;
  std::string escaped;
  for (const char c : text) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '"') {
      escaped += "\\\"";
    } else {
      escaped += c;
    }
  }
  if (value.size() > 40) {
    escaped += "...\" (" + std::to_string(value.size()) + " bytes)";
    return "\"" + escaped;
  }
  return "\"" + escaped + "\"";
}

// --- Lists ------------------------------------------------------------------------------------

int ListDirectory::add(int maker, std::int64_t localId) {
  // One past the highest number so far, starting from 1: after lists 1 to 3 comes 4. Numbers made
  // here stay positive because the negative ones stand for default lists.
  const int number = lists_.empty() ? 1 : std::max(1, lists_.rbegin()->first + 1);
  lists_[number] = TestList{number, maker, localId, std::nullopt, false, std::nullopt};
  return number;
}

TestList* ListDirectory::find(int number) {
  const auto found = lists_.find(number);
  return found == lists_.end() ? nullptr : &found->second;
}

std::optional<int> ListDirectory::numberOf(int device, const StoreSnapshot::List& row) const {
  // A default list needs no entry in the directory: its number is the negated default id, so 1
  // becomes -1 on every device and in hubView too.
  if (row.defaultId) return -static_cast<int>(*row.defaultId);
  // A Hub id first: after a forced log-out the maker's fresh store numbers
  // its rows anew.
  if (row.hubId) {
    if (const auto number = numberOfHubId(*row.hubId)) return number;
  }
  // The local id is the last resort and counts only on the device that made the list, since
  // another store may use the same row id for a different list.
  for (const auto& [number, list] : lists_) {
    if (list.maker == device && list.makerLocalId == row.localId) return number;
  }
  return std::nullopt;
}

// Takes over what the directory must still know of a store that is put aside. The Hub ids are
// learned first, while the makers' local ids still fit the rows of `kept`. A live list without a
// Hub id can later be recognised only by its name, so that is remembered until learn finds the
// merged row.
void ListDirectory::storeKeptAside(int device, const StoreSnapshot& kept) {
  learn(device, kept);
  for (auto& [number, list] : lists_) {
    if (list.maker != device) continue;
    if (!list.hubId) {
      if (const auto* row = kept.list(list.makerLocalId); row && row->state != 2) {
        list.awaitingMerge = row->name.value_or("");
      }
    }
    // The fresh store numbers its rows anew, so an old id could match a foreign row there; -1
    // stands for no known row.
    list.makerLocalId = -1;
  }
}

// Numbers run from 1 by the count of photos so far, so each file name must be new: emplace would
// keep the old number of a known name.
int ListDirectory::addPhoto(const std::string& fileName) {
  const int number = static_cast<int>(photos_.size()) + 1;
  photos_.emplace(fileName, number);
  return number;
}

std::optional<int> ListDirectory::photoNumber(const std::string& fileName) const {
  const auto found = photos_.find(fileName);
  if (found == photos_.end()) return std::nullopt;
  return found->second;
}

std::optional<int> ListDirectory::numberOfHubId(std::int64_t hubId) const {
  for (const auto& [number, list] : lists_) {
    // A list whose Hub id is not yet learned matches nothing here, so learn has to see the maker's
    // store before hubView can recognise the list.
    if (list.hubId == hubId) return number;
  }
  return std::nullopt;
}

// Fills in Hub ids from the store of the device that made the lists. Other devices' lists are
// skipped, as their local ids mean nothing in this store. A Hub id once learned is not replaced.
void ListDirectory::learn(int device, const StoreSnapshot& store) {
  for (auto& [number, list] : lists_) {
    if (list.maker != device) continue;
    if (list.awaitingMerge) {
      // The kept copy's merge made a row of its own for the list.
      for (const auto& row : store.lists) {
        // Default lists and deleted rows cannot be the merged list. The first remaining row with
        // the remembered name is taken, and its Hub id, if it has one, is picked up further down
        // in the same pass.
        if (row.defaultId || row.state == 2 || row.name != list.awaitingMerge) continue;
        list.makerLocalId = row.localId;
        list.awaitingMerge.reset();
        break;
      }
    }
    if (list.hubId) continue;
    if (const auto* row = store.list(list.makerLocalId); row && row->hubId) list.hubId = row->hubId;
  }
}

// --- Views ------------------------------------------------------------------------------------

View deviceView(int device, const StoreSnapshot& store, const ListDirectory& lists,
                Anomalies* anomalies) {
  // Places come first, because the other rows name their place by local id while the records use
  // the town's id. The state column is read alike throughout: 2 means deleted, and anything above
  // 0 is left to push.
  View view;
  // Local place id -> town place id.
  std::map<std::int64_t, std::int64_t> town;
  std::map<std::int64_t, std::int64_t> localOfTown;
  std::map<std::int64_t, std::int64_t> localOfHub;
  for (const auto& row : store.places) {
    // Such a row is reported once and gets no entry in `town`, so rows that hang on it are dropped
    // without a further anomaly.
    if (!row.orvaneId || (row.latitude == 0 && row.longitude == 0)) {
      note(anomalies, "junk place row " + std::to_string(row.localId) + " (\"" + row.name +
                          "\" at " + std::to_string(row.latitude) + "," +
                          std::to_string(row.longitude) + ", no town place)");
      continue;
    }
    town[row.localId] = *row.orvaneId;
    // emplace keeps the first row and tells whether the id was new. A doubled place is reported,
    // yet both rows stay in `town`, so what hangs on either is still read.
    if (const auto [at, fresh] = localOfTown.emplace(*row.orvaneId, row.localId); !fresh) {
      note(anomalies, "place " + std::to_string(*row.orvaneId) + " doubled: rows " +
                          std::to_string(at->second) + " and " + std::to_string(row.localId));
    }
    if (row.hubId) {
      if (const auto [at, fresh] = localOfHub.emplace(*row.hubId, row.localId); !fresh) {
        note(anomalies, "Hub place " + std::to_string(*row.hubId) + " doubled: rows " +
                            std::to_string(at->second) + " and " + std::to_string(row.localId));
      }
    }
  }
  const auto townOf = [&](std::int64_t local, const char* what) -> std::optional<std::int64_t> {
    const auto found = town.find(local);
    if (found != town.end()) return found->second;
    // Only a local id without any place row is reported here; a junk row has had its anomaly
    // already.
    if (!store.place(local)) {
      note(anomalies,
           std::string(what) + " on place row " + std::to_string(local) + ", which does not exist");
    }
    return std::nullopt;
  };

  for (const auto& row : store.annotations) {
    const auto place = townOf(row.place, "a pin");
    if (!place) continue;
    // A deleted row counts as not pinned even if its column still says so: pinned with state 2
    // gives "0", left to push.
    view[{Kind::Pin, *place, 0}] = {row.pinned && row.state != 2 ? "1" : "0", row.state > 0};
  }
  for (const auto& row : store.attributes) {
    const auto place = townOf(row.place, "a note or colour");
    if (!place) continue;
    // Note and colour share one row and thus one state, so a change of the note marks the colour
    // as left to push as well. recordEdits then takes both as edited.
    view[{Kind::Note, *place, 0}] = {row.note.value_or(""), row.state > 0};
    view[{Kind::Colour, *place, 0}] = {row.colour ? std::to_string(*row.colour) : "",
                                       row.state > 0};
  }
  std::map<std::int64_t, int> numberOfLocal;
  std::map<int, std::int64_t> liveRowOf;
  std::map<std::int64_t, std::int64_t> liveRowOfHub;
  for (const auto& row : store.lists) {
    const auto number = lists.numberOf(device, row);
    const bool live = row.state != 2;
    if (live && row.hubId) {
      if (const auto [at, fresh] = liveRowOfHub.emplace(*row.hubId, row.localId); !fresh) {
        note(anomalies, "Hub list " + std::to_string(*row.hubId) + " doubled: rows " +
                            std::to_string(at->second) + " and " + std::to_string(row.localId));
      }
    }
    if (!number) {
      // A deleted row that matches no test list is passed over silently; only a live one is an
      // anomaly.
      if (live) {
        note(anomalies, "list row " + std::to_string(row.localId) + " (\"" + row.name.value_or("") +
                            "\", Hub id " +
                            (row.hubId ? std::to_string(*row.hubId) : std::string("-")) +
                            ") is no test list");
      }
      continue;
    }
    if (live) {
      // The first live row speaks for the list. A second one is reported and left out of
      // numberOfLocal, so its memberships are not read either.
      if (const auto [at, fresh] = liveRowOf.emplace(*number, row.localId); !fresh) {
        note(anomalies, listName(*number) + " doubled: rows " + std::to_string(at->second) +
                            " and " + std::to_string(row.localId));
        continue;
      }
    }
    numberOfLocal[row.localId] = *number;
    const bool changed = row.state == 1 || row.state == 3;
    view[{Kind::ListLive, 0, *number}] = {live ? "1" : "0", row.state > 0};
    // Only live lists with a positive number have a name record; the names of default lists are
    // not followed.
    if (live && *number > 0) view[{Kind::ListName, 0, *number}] = {row.name.value_or(""), changed};
  }
  for (const auto& row : store.memberships) {
    const auto list = numberOfLocal.find(row.list);
    // A membership of a list that is gone or no test list is shown nowhere.
    if (list == numberOfLocal.end()) continue;
    const auto* listRow = store.list(row.list);
    // The memberships of a deleted list get no record and so read as "0". If they were "1" before,
    // recordEdits takes their disappearance as an edit.
    if (!listRow || listRow->state == 2) continue;
    const auto place = townOf(row.place, "a membership");
    if (!place) continue;
    view[{Kind::Member, *place, list->second}] = {row.state != 2 ? "1" : "0", row.state > 0};
  }
  // A place's rating: the mark of its live row, left to push while any of
  // its rows is; two live rows are a doubled rating.
  std::map<std::int64_t, std::pair<std::optional<std::int64_t>, bool>> ratings;
  for (const auto& row : store.ratings) {
    const auto place = townOf(row.place, "a rating");
    if (!place) continue;
    // A new entry starts without a mark and not dirty. A deleted row adds only its dirty flag: a
    // row with state 2 next to a live one with mark 5 and state 0 gives "5", left to push, and a
    // deleted row alone gives the empty value.
    auto& [mark, dirty] = ratings[*place];
    dirty = dirty || row.state > 0;
    if (row.state == 2) continue;
    if (mark) {
      note(anomalies, "the rating of place " + std::to_string(*place) + " doubled: row " +
                          std::to_string(row.localId));
    }
    mark = row.mark;
  }
  for (const auto& [place, rating] : ratings) {
    view[{Kind::Rating, place, 0}] = {rating.first ? std::to_string(*rating.first) : "",
                                      rating.second};
  }
  // The users the account follows, as far as this device knows (a device
  // learns no other device's follows).
  for (const auto& row : store.follows) {
    view[{Kind::Follow, row.followed, 0}] = {row.state != 2 ? "1" : "0", row.state > 0};
  }
  for (const auto& row : store.photos) {
    const auto number = lists.photoNumber(row.fileName);
    if (!number) {
      note(anomalies, "photo " + row.fileName + " was never taken");
      continue;
    }
    view[{Kind::Photo, 0, *number}] = {row.state != 2 ? "1" : "0", row.state > 0};
  }
  return view;
}

// Builds the counterpart of deviceView from the Hub's state. Places and lists are read before the
// entries that refer to them, since those are resolved through the maps filled here. Nothing on
// the Hub waits to be pushed, so the dirty flag is false throughout.
View hubView(const nlohmann::json& state, const ListDirectory& lists,
             const std::map<std::int64_t, std::int64_t>& townIdOfUniqueId, Anomalies* anomalies) {
  View view;
  std::map<std::int64_t, std::int64_t> townOfHub;
  std::map<std::int64_t, std::int64_t> hubOfTown;
  for (const auto& place : member(state, "places")) {
    const auto hubId = integer(member(place, "id"));
    std::optional<std::int64_t> townId = integer(member(place, "orvaneId"));
    if (!townId) {
      // A place without a town id of its own can still be found through its unique id, if the
      // caller's map knows it.
      if (const auto unique = integer(member(place, "uniqueId"))) {
        const auto found = townIdOfUniqueId.find(*unique);
        if (found != townIdOfUniqueId.end()) townId = found->second;
      }
    }
    if (!hubId || !townId) {
      note(anomalies, "Hub place " + place.dump() + " is no town place");
      continue;
    }
    townOfHub[*hubId] = *townId;
    if (const auto [at, fresh] = hubOfTown.emplace(*townId, *hubId); !fresh) {
      note(anomalies, "place " + std::to_string(*townId) + " doubled on the Hub: " +
                          std::to_string(at->second) + " and " + std::to_string(*hubId));
    }
  }
  const auto placeOf = [&](const nlohmann::json& entry, const char* key,
                           const char* what) -> std::optional<std::int64_t> {
    const auto hubId = integer(member(entry, key));
    const auto found = hubId ? townOfHub.find(*hubId) : townOfHub.end();
    // A missing or non-integer id ends up here just like an unknown one. Unlike on a device, each
    // such entry is reported, even when its place was already noted as no town place.
    if (found == townOfHub.end()) {
      note(anomalies, std::string(what) + " on the Hub names no place: " + entry.dump());
      return std::nullopt;
    }
    return found->second;
  };
  for (const auto& entry : member(state, "bookmarks")) {
    const auto place = placeOf(entry, "mapobjId", "a pin");
    if (!place) continue;
    bool pinned = false;
    const auto& meta = member(entry, "meta");
    // The meta field may be an object or a string holding JSON. Parsing is told not to throw; text
    // that is no JSON gives a value that is no object, so the pin reads as "0".
    const nlohmann::json parsed =
        meta.is_string() ? nlohmann::json::parse(meta.get<std::string>(), nullptr, false) : meta;
    pinned = truthy(member(parsed, "pinned")) && !truthy(member(entry, "deleted"));
    view[{Kind::Pin, *place, 0}] = {pinned ? "1" : "0", false};
  }
  for (const auto& entry : member(state, "attributes")) {
    const auto place = placeOf(entry, "mapobjId", "a note or colour");
    if (!place) continue;
    const auto& text = member(entry, "note");
    view[{Kind::Note, *place, 0}] = {text.is_string() ? text.get<std::string>() : "", false};
    const auto colour = integer(member(entry, "color"));
    view[{Kind::Colour, *place, 0}] = {colour ? std::to_string(*colour) : "", false};
  }
  std::map<std::int64_t, int> numberOfHub;
  std::map<int, std::int64_t> hubOfNumber;
  for (const auto& entry : member(state, "lists")) {
    const auto hubId = integer(member(entry, "listID"));
    if (!hubId || truthy(member(entry, "deleted"))) continue;
    std::optional<int> number;
    if (const auto defaultId = integer(member(entry, "defaultID"))) {
      number = -static_cast<int>(*defaultId);
    } else {
      number = lists.numberOfHubId(*hubId);
    }
    if (!number) {
      note(anomalies, "Hub list " + entry.dump() + " is no test list");
      continue;
    }
    // Entered in numberOfHub only if it is the first live list of its number. The memberships of a
    // doubled list are thus reported as naming no live list.
    if (const auto [at, fresh] = hubOfNumber.emplace(*number, *hubId); !fresh) {
      note(anomalies, listName(*number) + " doubled on the Hub: " + std::to_string(at->second) +
                          " and " + std::to_string(*hubId));
      continue;
    }
    numberOfHub[*hubId] = *number;
    view[{Kind::ListLive, 0, *number}] = {"1", false};
    const auto& name = member(entry, "name");
    if (*number > 0) {
      view[{Kind::ListName, 0, *number}] = {name.is_string() ? name.get<std::string>() : "", false};
    }
  }
  for (const auto& entry : member(state, "memberships")) {
    // A deleted membership gets no record, which reads the same as "0".
    if (truthy(member(entry, "deleted"))) continue;
    const auto listId = integer(member(entry, "listID"));
    const auto list = listId ? numberOfHub.find(*listId) : numberOfHub.end();
    if (list == numberOfHub.end()) {
      note(anomalies, "a membership on the Hub names no live list: " + entry.dump());
      continue;
    }
    const auto place = placeOf(entry, "listmapobjId", "a membership");
    if (!place) continue;
    view[{Kind::Member, *place, list->second}] = {"1", false};
  }
  for (const auto& entry : member(state, "recommendations")) {
    if (truthy(member(entry, "deleted"))) continue;
    const auto place = placeOf(entry, "mapobjId", "a rating");
    if (!place) continue;
    const auto mark = integer(member(entry, "rating"));
    const Record record{Kind::Rating, *place, 0};
    // A second rating of the same place is reported, and the later entry's mark then replaces the
    // earlier one.
    if (view.count(record)) {
      note(anomalies, "the rating of place " + std::to_string(*place) +
                          " doubled on the Hub: " + entry.dump());
    }
    view[record] = {mark ? std::to_string(*mark) : "", false};
  }
  for (const auto& entry : member(state, "following")) {
    // The entries are bare user ids rather than objects; anything but an integer is passed over.
    if (const auto followed = integer(entry)) view[{Kind::Follow, *followed, 0}] = {"1", false};
  }
  for (const auto& entry : member(state, "photos")) {
    const auto& name = member(entry, "fileName");
    const auto number =
        name.is_string() ? lists.photoNumber(name.get<std::string>()) : std::optional<int>();
    if (!number) {
      note(anomalies, "photo " + entry.dump() + " on the Hub was never taken");
      continue;
    }
    const Record record{Kind::Photo, 0, *number};
    if (view.count(record)) note(anomalies, "photo " + entry.dump() + " doubled on the Hub");
    view[record] = {"1", false};
  }
  return view;
}

// --- The model --------------------------------------------------------------------------------

void SyncModel::recordEdits(int device, const View& before, const View& after, int step) {
  const std::int64_t tick = ++tick_;
  for (const auto& [record, now] : after) {
    const auto was = before.find(record);
    // A record new to the view counts when it has a value or is left to push. A known one counts
    // when its value differs or it has just become dirty, which catches an edit that sets the same
    // value again.
    const bool changed = was == before.end()
                             ? now.value != absentValue(record.kind) || now.dirty
                             : was->second.value != now.value || (now.dirty && !was->second.dirty);
    if (!changed) continue;
    pending_[{device, record}] = Edit{now.value, step, tick};
    ++editCount_;
  }
  for (const auto& [record, was] : before) {
    if (after.count(record) || was.value == absentValue(record.kind)) continue;
    // The record's row is gone: the device now shows the absent value.
    pending_[{device, record}] = Edit{absentValue(record.kind), step, tick};
    ++editCount_;
  }
}

// Settles the device's pending edits against what it shows as the sync begins, then opens an
// attempt for each dirty record. `view` must be taken right before the sync, as its values are
// what the attempts are held to have sent. The edits the device no longer shows are returned.
std::vector<SyncModel::Lost> SyncModel::syncStarts(int device, const View& view, int step) {
  const std::int64_t tick = ++tick_;
  std::vector<Lost> lost;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->first.first != device) {
      ++it;
      continue;
    }
    const Record& record = it->first.second;
    const Edit& edit = it->second;
    const auto shows = view.find(record);
    const std::string value = shows == view.end() ? absentValue(record.kind) : shows->second.value;
    const bool dirty = shows != view.end() && shows->second.dirty;
    if (value == edit.value) {
      // Carried by this sync when left to push; otherwise the device
      // already shows the same value from the Hub.
      if (dirty) editSteps_[{device, record}] = edit.step;
    } else {
      lost.push_back({record, "the edit of step " + std::to_string(edit.step) + " to " +
                                  shown(edit.value) +
                                  " is gone before it was sent; the device "
                                  "shows " +
                                  shown(value) + (dirty ? " (left to push)" : " (in sync)")});
    }
    // Settled either way, so each edit is checked once. `record` and `edit` refer into this entry
    // and must not be used after it.
    it = pending_.erase(it);
  }
  auto& running = running_[device];
  running.clear();
  for (const auto& [record, shows] : view) {
    if (!shows.dirty) continue;
    Attempt attempt;
    attempt.device = device;
    attempt.value = shows.value;
    attempt.step = step;
    attempt.start = tick;
    const auto edit = editSteps_.find({device, record});
    if (edit != editSteps_.end()) attempt.editStep = edit->second;
    auto& list = attempts_[record];
    list.push_back(attempt);
    // Keeps the index and not a pointer, because a later attempt added to the vector may move its
    // elements.
    running.emplace_back(record, list.size() - 1);
  }
  return lost;
}

// Closes the attempts of the device's running sync. Without `sure` they stay as maybe accepted,
// since the Hub may have taken a value before the sync failed.
void SyncModel::syncEnded(int device, bool sure, int) {
  const std::int64_t tick = ++tick_;
  for (const auto& [record, index] : running_[device]) {
    Attempt& attempt = attempts_[record][index];
    attempt.end = tick;
    attempt.sure = sure;
  }
  running_[device].clear();
  // After a failed sync the kept attempts stay open and wait for a later successful one.
  if (!sure) return;
  // A successful sync merged and pushed what forced log-outs kept aside.
  for (const auto& [record, index] : kept_[device]) {
    Attempt& attempt = attempts_[record][index];
    attempt.end = tick;
    attempt.sure = true;
  }
  kept_[device].clear();
}

// The attempts move from running to kept without an end, as the store put aside may still send
// their values later. They are added to those of earlier log-outs, and a following syncEnded
// without success leaves them alone.
void SyncModel::syncLoggedOut(int device) {
  auto& running = running_[device];
  auto& kept = kept_[device];
  kept.insert(kept.end(), running.begin(), running.end());
  running.clear();
}

// Leaves out each attempt that a sure one has followed, meaning one that started after it ended.
// If A sends from tick 5 to 6 and B surely from 8 to 9, only B's value stays. If B ran from 4 to
// 7, the two overlap, either may have come last, and both values stay.
std::vector<SyncModel::Candidate> SyncModel::candidates(const Record& record) const {
  std::vector<Candidate> result;
  const auto found = attempts_.find(record);
  // No sync has carried the record, so its absent value is the only candidate.
  if (found == attempts_.end()) return {{absentValue(record.kind), "never sent"}};
  const auto& attempts = found->second;
  for (const Attempt& attempt : attempts) {
    const bool followed = std::any_of(attempts.begin(), attempts.end(), [&](const Attempt& other) {
      return other.sure && other.start > attempt.end;
    });
    if (followed) continue;
    std::string origin =
        "device " + std::string(1, static_cast<char>('A' + attempt.device)) +
        (attempt.editStep >= 0 ? ", edit of step " + std::to_string(attempt.editStep)
                               : std::string()) +
        ", sent by the sync of step " + std::to_string(attempt.step) +
        (attempt.sure ? " (accepted)" : " (maybe accepted)");
    result.push_back({attempt.value, origin});
  }
  return result;
}

// Only records that some sync has tried to send are listed; an edit still pending does not count.
std::set<Record> SyncModel::records() const {
  std::set<Record> result;
  for (const auto& [record, attempts] : attempts_) result.insert(record);
  return result;
}

}  // namespace multidevice

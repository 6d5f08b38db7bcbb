#include "hub/ORVHubKeptDatabases.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "hub/ORVHubPlaceCacheWriter.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kKeptLog = "hub";
// The name the copy has while it is attached to the store's connection.
constexpr const char* kKeptSchema = "kept";
// Written into a copy by the transaction that merged it.
constexpr const char* kMergedTable = "keptMerged";
constexpr std::int64_t kKeptStateNew = 1;
constexpr std::int64_t kKeptStateDeleted = 2;

std::string joinedColumns(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += base::Database::quoteIdentifier(name);
  }
  return out;
}

// One merge: the copy attached as "kept" to the store's connection, inside
// one transaction. Maps the copy's local ids of places, lists and users to
// the store's as it goes; a failed statement spoils the whole merge.
class KeptMerger {
 public:
  explicit KeptMerger(base::Database& db) : db_(db) {}

  bool run() {
    mainSelf_ =
        db_.queryInt64("select user_id from main.User where self=1 order by user_id limit 1");
    keptSelf_ =
        db_.queryInt64("select user_id from kept.User where self=1 order by user_id limit 1");
    if (has("MapObject")) {
      for (std::int64_t id : ids("select Local_MapObj_ID from kept.MapObject where persistState>0 "
                                 "and Local_MapObj_ID is not null")) {
        place(id);
      }
    }
    if (has("lists")) {
      for (std::int64_t id : ids("select list_id from kept.lists where persistState>0")) list(id);
    }
    memberships();
    perPlace("Annotation", "anno_mapobj_id", "anno_id");
    perPlace("mapObjAttribute", "attr_map_obj_id", "");
    follows();
    ratings();
    photos();
    return ok_;
  }

  ORVHubKeptMerge result;

 private:
  struct Found {
    std::int64_t rowid = 0;
    std::int64_t id = 0;
    std::int64_t state = 0;
    // The record's Hub id, where the query selects one ("hub").
    std::optional<std::int64_t> hub;
  };

  bool has(const std::string& table) {
    return db_.tableExists(table, kKeptSchema) && db_.tableExists(table, "main");
  }

  bool update(const std::string& sql, const base::SqlArgs& args) {
    if (!ok_) return false;
    if (!db_.update(sql, args)) ok_ = false;
    return ok_;
  }

  std::vector<std::int64_t> ids(const std::string& sql, const base::SqlArgs& args = {}) {
    std::vector<std::int64_t> out;
    auto rows = db_.query(sql, args);
    while (rows.next()) {
      if (const auto id = rows.getInt64(0)) out.push_back(*id);
    }
    if (rows.failed()) ok_ = false;
    return out;
  }

  std::optional<Found> find(const std::string& sql, const base::SqlArgs& args) {
    auto rows = db_.query(sql, args);
    if (rows.failed()) ok_ = false;
    if (!rows.next()) return std::nullopt;
    return Found{rows.int64Value("r"), rows.int64Value("id"), rows.int64Value("state"),
                 rows.columnIndex("hub") >= 0 ? rows.getInt64("hub") : std::nullopt};
  }

  // The columns of `table` that the store and the copy both have, in the
  // store's order, without `leaveOut`.
  std::vector<std::string> columns(const std::string& table,
                                   const std::set<std::string>& leaveOut) {
    auto read = [this, &table](const char* schema) {
      std::vector<std::string> names;
      auto rows = db_.query("select name from pragma_table_info(?, ?)", {table, schema});
      while (rows.next()) names.push_back(rows.textValue("name"));
      return names;
    };
    const std::vector<std::string> kept = read(kKeptSchema);
    std::vector<std::string> out;
    for (const std::string& name : read("main")) {
      if (leaveOut.contains(name)) continue;
      if (std::find(kept.begin(), kept.end(), name) != kept.end()) out.push_back(name);
    }
    return out;
  }

  // Inserts the copy's row `rowid` of `table` into the store, with the
  // values of `set` in place of the copy's.
  bool copyRow(const std::string& table, std::int64_t rowid,
               const std::vector<std::pair<std::string, base::SqlValue>>& set) {
    std::set<std::string> replaced;
    for (const auto& [name, value] : set) replaced.insert(name);
    const std::vector<std::string> taken = columns(table, replaced);
    std::vector<std::string> all = taken;
    std::string values = joinedColumns(taken);
    base::SqlArgs args;
    for (const auto& [name, value] : set) {
      all.push_back(name);
      values += values.empty() ? "?" : ", ?";
      args.push_back(value);
    }
    args.emplace_back(static_cast<long long>(rowid));
    const bool done = update("insert into main." + base::Database::quoteIdentifier(table) + " (" +
                                 joinedColumns(all) + ") select " + values + " from kept." +
                                 base::Database::quoteIdentifier(table) + " where rowid=?",
                             args);
    if (done) ++result.written;
    return done;
  }

  // Gives the store's row `mainRowid` of `table` the values of the copy's
  // row `keptRowid`, except `leaveOut`.
  void updateRow(const std::string& table, std::int64_t keptRowid, std::int64_t mainRowid,
                 const std::set<std::string>& leaveOut) {
    const std::vector<std::string> taken = columns(table, leaveOut);
    if (taken.empty()) return;
    const std::string quoted = base::Database::quoteIdentifier(table);
    if (update("update main." + quoted + " set (" + joinedColumns(taken) + ") = (select " +
                   joinedColumns(taken) + " from kept." + quoted + " where rowid=?) where rowid=?",
               {static_cast<long long>(keptRowid), static_cast<long long>(mainRowid)})) {
      ++result.written;
    }
  }

  // The unsent row `keptRowid` of `table` lands on the store's row `found`
  // (when there is one): the store's own unsent change wins.
  void landOn(const std::string& table, std::int64_t keptRowid, const Found& found,
              const std::set<std::string>& leaveOut) {
    if (found.state > 0) {
      ++result.keptNewer;
      return;
    }
    updateRow(table, keptRowid, found.rowid, leaveOut);
  }

  // The copy's place or list row `keptRowid` (its `state` and Hub id) that
  // the store holds as `found`. A row that was new there and has a Hub id here
  // is known to the Hub: nothing of the row itself is left to push. Else its
  // unsent change lands on the store's row, which takes the Hub id it lacks.
  void mergeInto(const std::string& table, const std::string& idColumn,
                 const std::string& hubColumn, std::int64_t keptRowid, std::int64_t state,
                 std::optional<std::int64_t> hubId, const Found& found) {
    if (state <= 0 || (state == kKeptStateNew && found.hub)) return;
    landOn(table, keptRowid, found, {idColumn, hubColumn});
    if (hubId && found.state == 0) {
      update("update main." + table + " set " + hubColumn + "=? where rowid=? and " + hubColumn +
                 " is null",
             {hubId, static_cast<long long>(found.rowid)});
    }
  }

  // The store's local id of the copy's place `keptId`, the place written
  // into the store when it is not there; nothing when the copy lacks it.
  std::optional<std::int64_t> place(std::int64_t keptId) {
    if (const auto known = places_.find(keptId); known != places_.end()) return known->second;
    std::optional<std::int64_t>& mapped = places_[keptId];
    auto rows = db_.query(
        "select rowid as r, Orvane_ID, uniqueID, Hub_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, "
        "LATITUDE, LONGITUDE, persistState from kept.MapObject where Local_MapObj_ID=? limit 1",
        {keptId});
    if (!rows.next()) return std::nullopt;
    const std::int64_t rowid = rows.int64Value("r");
    const auto orvaneId = rows.getInt64("Orvane_ID");
    const auto uniqueId = rows.getInt64("uniqueID");
    const auto hubId = rows.getInt64("Hub_MapObj_ID");
    const auto kind = rows.getInt64("MapOBJ_TYPE");
    const auto name = rows.getText("OBJECT_NAME");
    const auto latitude = rows.getDouble("LATITUDE");
    const auto longitude = rows.getDouble("LONGITUDE");
    const std::int64_t state = rows.int64Value("persistState");
    rows = base::ResultSet();

    // The place cache writer's order: catalogue id, unique id, Hub id.
    const std::string select =
        "select rowid as r, Local_MapObj_ID as id, persistState as state, Hub_MapObj_ID as hub "
        "from "
        "main.MapObject where Local_MapObj_ID is not null and ";
    std::optional<Found> found;
    if (orvaneId) found = find(select + "Orvane_ID=? order by Local_MapObj_ID limit 1", {orvaneId});
    if (!found && uniqueId) {
      found = find(select + "uniqueID=? order by Local_MapObj_ID limit 1", {uniqueId});
    }
    if (!found && hubId) {
      found = find(select + "Hub_MapObj_ID=? order by Local_MapObj_ID limit 1", {hubId});
    }
    if (!found && !orvaneId && !uniqueId && !hubId) {
      // A place made here and never acknowledged: the same place merged before.
      found = find(select +
                       "Orvane_ID is null and uniqueID is null and Hub_MapObj_ID is null and "
                       "MapOBJ_TYPE is ? and OBJECT_NAME is ? and LATITUDE is ? and LONGITUDE is ? "
                       "order by Local_MapObj_ID limit 1",
                   {kind, name, latitude, longitude});
    }
    if (found) {
      mergeInto("MapObject", "Local_MapObj_ID", "Hub_MapObj_ID", rowid, state, hubId, *found);
      mapped = found->id;
      return mapped;
    }
    if (state == kKeptStateDeleted && !hubId) {
      // Deleted before the Hub ever had it: nothing to tell the Hub.
      ++result.skipped;
      return std::nullopt;
    }
    // Above every id this installation gave out: a place made here gets an
    // id no store before used as its client id on the Hub.
    const auto next =
        db_.queryInt64("select (" + ORVHubPlaceCacheWriter::highestPlaceIdSql("main.") + ") + 1");
    if (!next) {
      ok_ = false;
      return std::nullopt;
    }
    if (copyRow("MapObject", rowid, {{"Local_MapObj_ID", static_cast<long long>(*next)}})) {
      mapped = *next;
    }
    return mapped;
  }

  // The store's id of the copy's list `keptId`, the list written into the
  // store when it is not there.
  std::optional<std::int64_t> list(std::int64_t keptId) {
    if (const auto known = lists_.find(keptId); known != lists_.end()) return known->second;
    std::optional<std::int64_t>& mapped = lists_[keptId];
    auto rows = db_.query(
        "select rowid as r, list_hub_id, list_name, list_defaultID, persistState from kept.lists "
        "where list_id=?",
        {keptId});
    if (!rows.next()) return std::nullopt;
    const std::int64_t rowid = rows.int64Value("r");
    const auto hubId = rows.getInt64("list_hub_id");
    const auto name = rows.getText("list_name");
    const auto defaultId = rows.getInt64("list_defaultID");
    const std::int64_t state = rows.int64Value("persistState");
    rows = base::ResultSet();

    const std::string select =
        "select rowid as r, list_id as id, persistState as state, list_hub_id as hub from "
        "main.lists where ";
    std::optional<Found> found;
    if (hubId) found = find(select + "list_hub_id=? order by list_id limit 1", {hubId});
    if (!found && defaultId) {
      found = find(select + "list_defaultID=? order by list_id limit 1", {defaultId});
    }
    if (!found && !hubId) {
      // A list made there and not acknowledged: the same list when the store
      // has its local (client) id and name, as a list pulled with that client
      // id has.
      found = find(select + "list_id=? and list_name is ?", {keptId, name});
    }
    if (found) {
      mergeInto("lists", "list_id", "list_hub_id", rowid, state, hubId, *found);
      mapped = found->id;
      return mapped;
    }
    if (state == kKeptStateDeleted && !hubId) {
      ++result.skipped;
      return std::nullopt;
    }
    // The list keeps its local id where it is free: it is the client id under
    // which the Hub may have it already.
    const bool free =
        db_.queryInt64("select count(*) from main.lists where list_id=?", {keptId}).value_or(1) ==
        0;
    if (copyRow("lists", rowid,
                {{"list_id",
                  free ? base::SqlValue(static_cast<long long>(keptId)) : base::SqlValue()}})) {
      mapped = free ? keptId : db_.lastInsertRowId();
    }
    return mapped;
  }

  // The store's id of the copy's user `keptId`: the self user for the self
  // user, else the row of the same Hub id, else a copy of the row.
  std::optional<std::int64_t> user(std::optional<std::int64_t> keptId) {
    if (!keptId) return std::nullopt;
    if (keptId == keptSelf_) return mainSelf_;
    if (const auto known = users_.find(*keptId); known != users_.end()) return known->second;
    std::optional<std::int64_t>& mapped = users_[*keptId];
    const auto hubId =
        db_.queryInt64("select user_hub_id from kept.User where user_id=?", {keptId});
    if (hubId) {
      mapped = db_.queryInt64(
          "select user_id from main.User where user_hub_id=? order by user_id limit 1", {hubId});
      if (mapped) return mapped;
    }
    const auto rowid = db_.queryInt64("select rowid from kept.User where user_id=?", {keptId});
    if (!rowid) return std::nullopt;
    if (copyRow("User", *rowid, {{"user_id", base::SqlValue()}, {"self", 0}, {"temporary", 0}})) {
      mapped = db_.lastInsertRowId();
    }
    return mapped;
  }

  void memberships() {
    if (!has("list_mapobj")) return;
    struct Row {
      std::int64_t rowid, listId, placeId;
    };
    std::vector<Row> unsent;
    {
      auto rows = db_.query(
          "select rowid as r, list_id, list_mapobj_id from kept.list_mapobj where persistState>0");
      while (rows.next()) {
        unsent.push_back(
            {rows.int64Value("r"), rows.int64Value("list_id"), rows.int64Value("list_mapobj_id")});
      }
    }
    for (const Row& row : unsent) {
      const auto listId = list(row.listId);
      const auto placeId = place(row.placeId);
      if (!listId || !placeId) {
        ++result.skipped;
        continue;
      }
      if (const auto found =
              find("select rowid as r, list_id as id, persistState as state from main.list_mapobj "
                   "where list_id=? and list_mapobj_id=?",
                   {listId, placeId})) {
        landOn("list_mapobj", row.rowid, *found, {"list_id", "list_mapobj_id"});
      } else {
        copyRow("list_mapobj", row.rowid,
                {{"list_id", static_cast<long long>(*listId)},
                 {"list_mapobj_id", static_cast<long long>(*placeId)}});
      }
    }
  }

  // The unsent rows of a table keyed by one place (`placeColumn`); `idColumn`
  // is its own row id, made anew in the store (empty: the place is the key).
  void perPlace(const std::string& table, const std::string& placeColumn,
                const std::string& idColumn) {
    if (!has(table)) return;
    const std::string quoted = base::Database::quoteIdentifier(table);
    const std::string column = base::Database::quoteIdentifier(placeColumn);
    std::vector<std::pair<std::int64_t, std::int64_t>> unsent;
    {
      auto rows = db_.query("select rowid as r, " + column + " as place from kept." + quoted +
                            " where persistState>0");
      while (rows.next()) unsent.emplace_back(rows.int64Value("r"), rows.int64Value("place"));
    }
    std::set<std::string> keys = {placeColumn};
    if (!idColumn.empty()) keys.insert(idColumn);
    for (const auto& [rowid, keptPlace] : unsent) {
      const auto placeId = place(keptPlace);
      if (!placeId) {
        ++result.skipped;
        continue;
      }
      if (const auto found = find("select rowid as r, 0 as id, persistState as state from main." +
                                      quoted + " where " + column + "=? order by rowid limit 1",
                                  {placeId})) {
        landOn(table, rowid, *found, keys);
        continue;
      }
      std::vector<std::pair<std::string, base::SqlValue>> set = {
          {placeColumn, static_cast<long long>(*placeId)}};
      if (!idColumn.empty()) set.emplace_back(idColumn, base::SqlValue());
      copyRow(table, rowid, set);
    }
  }

  void follows() {
    if (!has("FollowingUser")) return;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>>> unsent;
    {
      auto rows = db_.query(
          "select rowid as r, followedUserID, user_id from kept.FollowingUser where "
          "persistState>0");
      while (rows.next()) {
        unsent.emplace_back(rows.int64Value("r"), rows.int64Value("followedUserID"),
                            rows.getInt64("user_id"));
      }
    }
    for (const auto& [rowid, followed, keptUser] : unsent) {
      if (const auto found =
              find("select rowid as r, followedUserID as id, persistState as state from "
                   "main.FollowingUser where followedUserID=?",
                   {followed})) {
        landOn("FollowingUser", rowid, *found, {"followedUserID", "user_id"});
        continue;
      }
      const auto userId = user(keptUser);
      if (!userId) {
        ++result.skipped;
        continue;
      }
      copyRow("FollowingUser", rowid, {{"user_id", static_cast<long long>(*userId)}});
    }
  }

  void ratings() {
    if (!has("Recommendation")) return;
    struct Row {
      std::int64_t rowid;
      std::optional<std::int64_t> id, hubId, place, author, agreed;
      std::optional<double> date;
    };
    std::vector<Row> unsent;
    {
      auto rows = db_.query(
          "select rowid as r, r_id, hub_id, mapobj_id, author_id, recommendationID, date from "
          "kept.Recommendation where persistState>0");
      while (rows.next()) {
        unsent.push_back({rows.int64Value("r"), rows.getInt64("r_id"), rows.getInt64("hub_id"),
                          rows.getInt64("mapobj_id"), rows.getInt64("author_id"),
                          rows.getInt64("recommendationID"), rows.getDouble("date")});
      }
    }
    const bool recipients = has("DirectUser");
    for (const Row& row : unsent) {
      std::optional<std::int64_t> placeId;
      if (row.place) {
        placeId = place(*row.place);
        if (!placeId) {
          ++result.skipped;
          continue;
        }
      }
      const auto author = user(row.author);
      const std::string select =
          "select rowid as r, r_id as id, persistState as state from main.Recommendation where ";
      const auto found = row.hubId
                             ? find(select + "hub_id=? order by r_id limit 1", {row.hubId})
                             : find(select +
                                        "hub_id is null and author_id is ? and mapobj_id is ? and "
                                        "recommendationID is ? and date is ? order by r_id limit 1",
                                    {author, placeId, row.agreed, row.date});
      if (found) {
        landOn("Recommendation", row.rowid, *found, {"r_id", "mapobj_id", "author_id"});
        continue;
      }
      // The rating keeps its local id where it is free: it is the client id
      // under which the Hub may have it already (an answer lost before the
      // log-out), so sending it again does not store it twice.
      const bool free =
          row.id &&
          db_.queryInt64("select count(*) from main.Recommendation where r_id=?", {*row.id})
                  .value_or(1) == 0;
      if (!copyRow(
              "Recommendation", row.rowid,
              {{"r_id", free ? base::SqlValue(static_cast<long long>(*row.id)) : base::SqlValue()},
               {"mapobj_id", placeId},
               {"author_id", author}})) {
        continue;
      }
      const std::int64_t ratingId = free ? *row.id : db_.lastInsertRowId();
      if (recipients && row.id) {
        update(
            "insert or ignore into main.DirectUser (directUserID, directEmail, rec_id) select "
            "directUserID, directEmail, ? from kept.DirectUser where rec_id=?",
            {static_cast<long long>(ratingId), row.id});
      }
    }
  }

  void photos() {
    if (!has("poi_image")) return;
    struct Row {
      std::int64_t rowid;
      std::optional<std::int64_t> hubId, place, author;
      std::optional<std::string> file;
    };
    std::vector<Row> unsent;
    {
      auto rows = db_.query(
          "select rowid as r, poiimagehubid, cast(poilocalmapobjid as integer) as place, "
          "poilocalmapobjid is null as noPlace, poiUserId, poifilename from kept.poi_image where "
          "poi_image_persistState>0");
      while (rows.next()) {
        Row row{rows.int64Value("r"), rows.getInt64("poiimagehubid"), std::nullopt,
                rows.getInt64("poiUserId"), rows.getText("poifilename")};
        if (rows.int64Value("noPlace") == 0) row.place = rows.getInt64("place");
        unsent.push_back(std::move(row));
      }
    }
    for (const Row& row : unsent) {
      std::optional<std::int64_t> placeId;
      if (row.place) {
        placeId = place(*row.place);
        if (!placeId) {
          ++result.skipped;
          continue;
        }
      }
      const std::string select =
          "select rowid as r, poiimageid as id, poi_image_persistState as state from "
          "main.poi_image where ";
      std::optional<Found> found;
      if (row.hubId) found = find(select + "poiimagehubid=? limit 1", {row.hubId});
      if (!found && row.file) found = find(select + "poifilename=? limit 1", {row.file});
      const std::set<std::string> keys = {"poiimageid", "poilocalmapobjid", "poiUserId"};
      if (found) {
        if (found->state > 0) {
          ++result.keptNewer;
        } else {
          updateRow("poi_image", row.rowid, found->rowid, keys);
        }
        continue;
      }
      copyRow("poi_image", row.rowid,
              {{"poiimageid", base::SqlValue()},
               {"poilocalmapobjid", placeId},
               {"poiUserId", user(row.author)}});
    }
  }

  base::Database& db_;
  bool ok_ = true;
  std::optional<std::int64_t> mainSelf_;
  std::optional<std::int64_t> keptSelf_;
  std::map<std::int64_t, std::optional<std::int64_t>> places_;
  std::map<std::int64_t, std::optional<std::int64_t>> lists_;
  std::map<std::int64_t, std::optional<std::int64_t>> users_;
};

}  // namespace

std::int64_t ORVHubKeptDatabase::totalUnsent() const {
  std::int64_t total = 0;
  for (const auto& [table, count] : unsent) total += count;
  return total;
}

const std::vector<std::pair<std::string, std::string>>& ORVHubKeptDatabases::kUnsentTables() {
  static const std::vector<std::pair<std::string, std::string>> tables = {
      {"MapObject", "persistState"},       {"Annotation", "persistState"},
      {"mapObjAttribute", "persistState"}, {"lists", "persistState"},
      {"list_mapobj", "persistState"},     {"FollowingUser", "persistState"},
      {"Recommendation", "persistState"},  {"poi_image", "poi_image_persistState"}};
  return tables;
}

std::optional<std::pair<std::int64_t, std::int64_t>> ORVHubKeptDatabases::orderOf(
    const std::string& name) {
  const std::string prefix = kPrefix;
  const std::string suffix = kSuffix;
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string stamp = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const auto dash = stamp.find('-');
  const std::string seconds = stamp.substr(0, dash);
  const std::string serial = dash == std::string::npos ? "0" : stamp.substr(dash + 1);
  auto digits = [](const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(seconds) || !digits(serial)) return std::nullopt;
  return std::make_pair(std::stoll(seconds), std::stoll(serial));
}

ORVHubKeptDatabase ORVHubKeptDatabases::read(const std::string& path) {
  ORVHubKeptDatabase kept;
  kept.path = path;
  kept.fileName = path.substr(path.find_last_of('/') + 1);
  if (const auto order = orderOf(kept.fileName)) {
    kept.seconds = order->first;
    kept.serial = order->second;
  }
  base::Database db;
  // Writable where it can be, so that a merge cut short by a crash is rolled
  // back from its journal rather than leaving the copy unreadable.
  if (!db.open(path, base::OpenMode::ReadWrite) && !db.open(path, base::OpenMode::ReadOnly)) {
    return kept;
  }
  db.setLogsErrors(false);
  if (!db.tableExists("User")) return kept;
  {
    auto self =
        db.query("select user_hub_id, u_name from User where self=1 order by user_id limit 1");
    if (self.failed()) return kept;
    if (self.next()) {
      kept.hubId = self.getInt64("user_hub_id");
      kept.userName = self.getText("u_name");
    }
  }
  kept.merged = db.tableExists(kMergedTable);
  for (const auto& [table, state] : kUnsentTables()) {
    std::int64_t count = 0;
    if (db.tableExists(table)) {
      const auto counted =
          db.queryInt64("select count(*) from " + base::Database::quoteIdentifier(table) +
                        " where " + base::Database::quoteIdentifier(state) + ">0");
      if (!counted) return kept;
      count = *counted;
    }
    kept.unsent.emplace_back(table, count);
  }
  kept.readable = true;
  return kept;
}

std::vector<ORVHubKeptDatabase> ORVHubKeptDatabases::list(const std::string& directory) {
  std::vector<ORVHubKeptDatabase> kept;
  for (const std::string& name : base::files::listDirectory(directory)) {
    if (orderOf(name)) kept.push_back(read(base::files::join(directory, name)));
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    return std::tie(a.seconds, a.serial) < std::tie(b.seconds, b.serial);
  });
  return kept;
}

void ORVHubKeptDatabases::rotate(const std::string& directory) {
  std::vector<ORVHubKeptDatabase> removable;
  for (ORVHubKeptDatabase& kept : list(directory)) {
    if (!kept.holdsUnsentChanges()) removable.push_back(std::move(kept));
  }
  for (std::size_t i = 0; i + kKeptWithoutUnsent < removable.size(); ++i) {
    base::files::removeAll(removable[i].path);
    base::logInfo(kKeptLog) << "the kept Hub database " << removable[i].fileName
                            << " held no unsent changes and is removed";
  }
}

std::optional<ORVHubKeptMerge> ORVHubKeptDatabases::merge(base::Database& db,
                                                          const std::string& path) {
  if (db.inTransaction()) {
    base::logError(kKeptLog) << "a kept Hub database is not merged inside a transaction";
    return std::nullopt;
  }
  if (!db.attach(path, kKeptSchema)) {
    base::logError(kKeptLog) << "the kept Hub database could not be opened for its merge";
    return std::nullopt;
  }
  std::optional<ORVHubKeptMerge> merged;
  if (db.tableExists(kMergedTable, kKeptSchema)) {
    merged.emplace();
  } else if (db.beginTransaction()) {
    KeptMerger merger(db);
    bool ok = false;
    try {
      ok = merger.run();
    } catch (const std::exception& e) {
      base::logError(kKeptLog) << "the merge of a kept Hub database failed: " << e.what();
    }
    // The mark rides in the same transaction: a copy is merged once.
    ok = ok &&
         db.update("create table kept." + std::string(kMergedTable) +
                   " (mergedAt INTEGER NOT NULL)") &&
         db.update("insert into kept." + std::string(kMergedTable) +
                   " (mergedAt) values (strftime('%s','now'))");
    if (ok && db.commit()) {
      merged = merger.result;
    } else {
      db.rollback();
      base::logError(kKeptLog) << "the kept Hub database was not merged: " << db.lastErrorMessage();
    }
  }
  db.detach(kKeptSchema);
  return merged;
}

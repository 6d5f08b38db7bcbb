/*
 * Answers the Hub's HTTP requests on a loopback address and keeps accounts, records, photos and
 * notifications in one database file. A request goes from serve() to answer(), which takes the
 * store lock and picks a control, file or booking handler or hubRequest(). That one looks for a
 * planned fault and then runs the handler inside one transaction, so a thrown failure leaves
 * nothing of the request in the database. Change sets are written to the records table under one
 * time stamp, and sync answers are read back from it by that stamp. start() opens the store before
 * it listens, and stop() joins the server before it closes the store.
 */
#include "orvane-hubstand/HubStandIn.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include "orvane-hubstand/HotelPhotos.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/HtmlText.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Random.h"

namespace hubstand {

namespace {

using json = nlohmann::json;

constexpr const char* kLog = "hubstand";
// Passed to the server in start(). Bodies, photos included, are held in memory as a whole before a
// handler sees them, so this is also the bound on that memory.
constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;
// Hub ids (places, lists, ratings, users, photos) come from one counter, so
// that an id of one kind never names a record of another.
constexpr std::int64_t kFirstHubId = 1001;

// The store: one row per record of an account. `id1`/`id2` identify the
// record within its kind (a place, list or rating: its Hub id; a membership:
// list and place; a bookmark or note: the place); `match_key` is what a new
// record is recognised by (a place's unique id, else its catalogue id; a
// list's default-list id); `entry` is the record as the Hub's change set
// sends it, without "deleted".
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (name TEXT PRIMARY KEY, user_id INTEGER NOT NULL,
  ts INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (token_digest TEXT PRIMARY KEY, account TEXT NOT NULL,
  installation TEXT);
CREATE TABLE IF NOT EXISTS client_ids (account TEXT NOT NULL, installation TEXT NOT NULL,
  kind TEXT NOT NULL, client_id INTEGER NOT NULL, hub_id INTEGER NOT NULL,
  PRIMARY KEY (account, installation, kind, client_id));
CREATE TABLE IF NOT EXISTS records (account TEXT NOT NULL, kind TEXT NOT NULL,
  id1 INTEGER NOT NULL, id2 INTEGER NOT NULL, match_key INTEGER, entry TEXT NOT NULL,
  ts INTEGER NOT NULL, deleted INTEGER NOT NULL, PRIMARY KEY (account, kind, id1, id2));
CREATE TABLE IF NOT EXISTS photos (account TEXT NOT NULL, file_name TEXT NOT NULL,
  image_id INTEGER NOT NULL, deleted INTEGER NOT NULL, PRIMARY KEY (account, file_name));
CREATE TABLE IF NOT EXISTS profiles (account TEXT PRIMARY KEY, email TEXT UNIQUE COLLATE NOCASE,
  password TEXT, verified INTEGER NOT NULL DEFAULT 0, profile TEXT NOT NULL DEFAULT '{}',
  picture INTEGER NOT NULL DEFAULT 0, updated INTEGER NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS follows (follower INTEGER NOT NULL, followed INTEGER NOT NULL,
  PRIMARY KEY (follower, followed));
CREATE TABLE IF NOT EXISTS notifications (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,
  type INTEGER NOT NULL, message TEXT NOT NULL, about INTEGER, mapobj_id INTEGER,
  created INTEGER NOT NULL, status INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS photo_places (image_id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,
  place_id INTEGER, unique_id INTEGER, orvane_id INTEGER, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS likes (image_id INTEGER NOT NULL, user_id INTEGER NOT NULL,
  PRIMARY KEY (image_id, user_id));
CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,
  kind TEXT NOT NULL, about INTEGER, body TEXT, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS uploads (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,
  kind TEXT NOT NULL, body BLOB, created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS records_changed ON records (account, ts);
CREATE INDEX IF NOT EXISTS records_match ON records (account, kind, match_key);
)";

// The kinds of the notifications the Hub posts by itself; a control request
// may post any kind (a plain message by default).
constexpr std::int64_t kFollowNotification = 1;
// Posted by noteAgreement() when a rating that names another account's rating is written for the
// first time.
constexpr std::int64_t kAgreementNotification = 2;
// Posted by photoLike() for a new like of another user's photo; a repeated like posts nothing.
constexpr std::int64_t kLikeNotification = 3;
// What notifyControl() uses when its request gives no whole number as "type".
constexpr std::int64_t kMessageNotification = 4;

// These words are stored in the `kind` column, and several SQL texts below spell 'place' and
// 'rating' out themselves. Changing a constant alone would part the queries from the rows and
// orphan the records already stored.
constexpr const char* kPlace = "place";
constexpr const char* kList = "list";
constexpr const char* kMembership = "membership";
constexpr const char* kBookmark = "bookmark";
constexpr const char* kAttribute = "attribute";
constexpr const char* kRating = "rating";

// The change-set section of each kind, in the order the device applies them.
constexpr const char* kSections[][2] = {
    {kPlace, "mapobjs"},      {kRating, "recommendations"},
    {kList, "lists"},         {kMembership, "listsMapObjIds"},
    {kBookmark, "bookmarks"}, {kAttribute, "mapobjattributes"},
};

// A change set that must not be kept: rolled back and answered HTTP 500.
class ApplyFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a handler hands back to serve(): a JSON body, or raw bytes together with their content
// type. `success` and `code` feed the observer's line alone; what the client learns of a failure
// must be in `status` and `body`.
struct Answer {
  int status = 200;
  json body;
  // A file's bytes, sent instead of `body` when `contentType` is set.
  std::string raw;
  std::string contentType;
  bool success = true;
  // Set by hubFailure(). Control refusals leave it empty, so their line ends without a code.
  std::optional<std::int64_t> code;
};

// The HTTP status and the Hub's own code are independent. An unknown log-in goes out as HTTP 200
// with code 12, so the device reads it as an answer of the Hub, while a malformed request carries
// 400 in both places.
Answer hubFailure(int status, std::int64_t code, const std::string& message) {
  Answer answer;
  answer.status = status;
  answer.success = false;
  answer.code = code;
  answer.body = {{"success", false}, {"errorCode", code}, {"errorMessage", message}};
  return answer;
}

Answer controlAnswer(json body) {
  Answer answer;
  answer.body = std::move(body);
  return answer;
}

// Unlike hubFailure() it sends no "errorCode", because control requests have none.
Answer controlRefusal(int status, const std::string& message) {
  Answer answer;
  answer.status = status;
  answer.success = false;
  answer.body = {{"success", false}, {"errorMessage", message}};
  return answer;
}

// Takes 5 and 5.0 as 5, but gives nothing for 5.5, for the text "5" and for a missing key. A
// document that is not an object has no keys to find and gives nothing too.
std::optional<std::int64_t> integerOf(const json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    if (value == static_cast<double>(static_cast<std::int64_t>(value))) {
      return static_cast<std::int64_t>(value);
    }
  }
  return std::nullopt;
}

// Accepts true and a number other than 0, as flags may come in either form. A text, even "true",
// counts as false, and so does a missing key.
bool isTrue(const json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end()) return false;
  if (found->is_boolean()) return found->get<bool>();
  return found->is_number() && found->get<double>() != 0;
}

// Returns a reference, so the document must outlive its use. The empty array is static for the
// same reason: a local one would be gone when the caller loops over it.
const json& arrayOf(const json& document, const char* key) {
  static const json kEmpty = json::array();
  const auto found = document.find(key);
  return found != document.end() && found->is_array() ? *found : kEmpty;
}

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The path below the Hub's address: without the query and the leading "/"s
// (some paths of the program begin with one, and the address ends with one).
std::string hubPath(const std::string& path) {
  // "//user/pull" becomes "user/pull"; a path of slashes alone becomes empty.
  const auto start = path.find_first_not_of('/');
  return start == std::string::npos ? std::string() : path.substr(start);
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Takes ASCII digits without a sign, and refuses the empty text, which all_of() alone would
// accept.
bool isDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<prefix><digits><suffix>".
bool matchesNumbered(const std::string& path, const std::string& prefix,
                     const std::string& suffix) {
  // The length test keeps prefix and suffix from overlapping in a short path. For
  // "user/12/poiImages" with "user/" and "/poiImages" the rest is "12"; "user//poiImages" leaves
  // nothing and is refused by isDigits().
  if (!startsWith(path, prefix) || path.size() < prefix.size() + suffix.size()) return false;
  if (path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  return isDigits(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

// A day given as "yyyy-MM-dd"; nothing for any other text or a day that does
// not exist.
std::optional<std::chrono::sys_days> dayOf(const std::string& text) {
  // The digits are checked before the conversions below, which would throw on other text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !isDigits(text.substr(0, 4)) ||
      !isDigits(text.substr(5, 2)) || !isDigits(text.substr(8, 2))) {
    return std::nullopt;
  }
  const std::chrono::year_month_day day{std::chrono::year(std::stoi(text.substr(0, 4))),
                                        std::chrono::month(std::stoul(text.substr(5, 2))),
                                        std::chrono::day(std::stoul(text.substr(8, 2)))};
  // The 30th of February has the right form and gets this far; ok() is what turns it down.
  if (!day.ok()) return std::nullopt;
  return std::chrono::sys_days(day);
}

// Today in this machine's time zone, which the program on it dates its stays
// by.
std::chrono::sys_days localToday() {
  // The local calendar day is put into a sys_days only to be comparable with what dayOf() returns.
  // It is a day number, not the moment at which the local day begins.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::sys_days(std::chrono::year(local.tm_year + 1900) /
                               std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
                               std::chrono::day(static_cast<unsigned>(local.tm_mday)));
}

}  // namespace

// The stand-in's state holds these, so they cannot be of this file alone.
struct Account {
  std::string name;
  std::int64_t userId = 0;
  // The stamp of the last change set that wrote a record. Devices send it back as the point to
  // sync from.
  std::int64_t ts = 0;
  // The installation that sent the current request, not a property of the account. It scopes
  // client ids, since two devices of one account may both use client id 1.
  std::string installation;
};

// A failure ordered through failControl() and played by hubRequest(). Faults are kept in memory
// and not in the database.
struct Fault {
  // Sent as "errorCode" when the request is failed outright. A fault marked `lost` answers with
  // code 502 instead, and a code of 0 is not stored, as it means clearing.
  std::int64_t code = 0;
  std::optional<std::int64_t> times;  // nothing: until cleared
  // The HTTP status of the failure (401: the session is refused).
  int status = 200;
  // The request is served and committed as ever, and its answer is lost on
  // the way: the device gets HTTP 502 and cannot know what the Hub kept.
  bool lost = false;
};

namespace {

// A fault's key: who it is for ("installation:ID" or "token:DIGEST") and the
// Hub path it is limited to (empty: every path).
std::string faultKey(const std::string& who, const std::string& path) {
  return who + "\n" + path;
}

}  // namespace

// Used for the address to listen on as well as for the peer of a request. Only numeric addresses
// are understood, so a name such as "localhost" gives false.
bool isLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 peer on a dual-stack socket: ::ffff:127.x.y.z.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

// The methods that use `db` or `faults` take no lock themselves. answer() holds storeMutex for the
// length of a request, and start() and stop() hold it around opening and closing, so a new caller
// from outside has to take it first.
struct HubStandIn::Impl {
  // Set by the constructor and only read after that, which lets drawHotelPhotos() use it without
  // storeMutex.
  HubStandInOptions options;

  // Set from a successful start() until stop(); both use it to tell whether there is anything to
  // do.
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  // The port in use, which differs from options.port when that is 0.
  int port = 0;
  // "http://127.0.0.1:PORT/", set before the first request.
  std::string baseUrl;

  // Guards the database and everything below it: requests are served one at
  // a time.
  std::mutex storeMutex;
  base::Database db;
  std::map<std::string, Fault> faults;  // by faultKey()
  // Asked before a record of a change set is written, with the number already written. False makes
  // write() throw, so a test can cut a change set off in the middle and see it rolled back.
  std::function<bool(std::size_t)> applyHook;

  // A lock of its own, so that replacing the observer does not wait for a request that holds
  // storeMutex.
  std::mutex observerMutex;
  std::function<void(const std::string&)> observer;  // guarded by observerMutex

  // --- The store -------------------------------------------------------------------------

  void execute(const std::string& sql, const base::SqlArgs& args) {
    // Throwing is what ends a request: the exception reaches serveHubRequest(), which rolls back.
    // Handlers that run outside a transaction call db.update() instead and answer the refusal
    // themselves.
    if (!db.update(sql, args)) throw ApplyFailed("the store refused a write");
  }

  // Raises the counter first and then reads it. openStore() seeds it with kFirstHubId - 1, so the
  // first id is 1001. The counter belongs to the transaction, so ids drawn by a request that fails
  // are given out again.
  std::int64_t nextHubId() {
    execute("UPDATE counters SET value = value + 1 WHERE name = 'hubId'", {});
    const auto id = db.queryInt64("SELECT value FROM counters WHERE name = 'hubId'");
    if (!id) throw ApplyFailed("the id counter is missing");
    return *id;
  }

  // The account of a token, joining the default account when the token is new.
  Account accountOf(const std::string& tokenDigest, const std::string& installation) {
    // Finds the account behind a token, and creates what is missing: the token's row, the account
    // with its user id, and the profile. It runs at the start of a request's transaction, so
    // handlers can rely on these rows, and a rollback takes them away again.
    Account account;
    auto bound = db.queryText("SELECT account FROM tokens WHERE token_digest = ?", {tokenDigest});
    if (!bound) {
      account.name =
          options.accountPerToken ? "device-" + tokenDigest.substr(0, 16) : options.defaultAccount;
      execute("INSERT INTO tokens (token_digest, account, installation) VALUES (?, ?, ?)",
              {tokenDigest, account.name, installation});
    } else {
      account.name = *bound;
      // IS NOT compares NULL like a value, so a token stored without an installation is brought up
      // to date too. When nothing changed, no row is written.
      execute(
          "UPDATE tokens SET installation = ? WHERE token_digest = ? AND "
          "installation IS NOT ?",
          {installation, tokenDigest, installation});
    }
    auto row = db.query("SELECT user_id, ts FROM accounts WHERE name = ?", {account.name});
    if (row.next()) {
      account.userId = row.int64Value("user_id");
      account.ts = row.int64Value("ts");
    } else {
      account.userId = nextHubId();
      // A time stamp of 0 would read as "never synced" on the device.
      account.ts = nowSeconds();
      execute("INSERT INTO accounts (name, user_id, ts) VALUES (?, ?, ?)",
              {account.name, account.userId, account.ts});
    }
    // profileWhere() joins accounts with profiles, so an account without this row would not be
    // found as a user. For a known account the statement does nothing.
    execute("INSERT OR IGNORE INTO profiles (account) VALUES (?)", {account.name});
    account.installation = installation;
    return account;
  }

  // One row of the records table with its entry parsed. `id2` is 0 except for a membership, where
  // it is the place.
  struct Record {
    std::string kind;
    std::int64_t id1 = 0;
    std::int64_t id2 = 0;
    json entry;
    bool deleted = false;
  };

  Record recordOfRow(const base::ResultSet& row) {
    Record record;
    record.kind = row.textValue("kind");
    record.id1 = row.int64Value("id1");
    record.id2 = row.int64Value("id2");
    // An entry that cannot be parsed is read as an empty object, so callers can look fields up and
    // sentForm() can add to it.
    record.entry = base::parseJson(row.textValue("entry")).value_or(json::object());
    record.deleted = row.int64Value("deleted") != 0;
    return record;
  }

  std::optional<Record> findRecord(const std::string& account, const char* kind, std::int64_t id1,
                                   std::int64_t id2 = 0) {
    // Deleted records are found as well. A caller that needs a live one has to look at `deleted`,
    // as applyMemberships() does for the list.
    auto row = db.query(
        "SELECT kind, id1, id2, entry, deleted FROM records WHERE account = ? AND kind = ? AND "
        "id1 = ? AND id2 = ?",
        {account, kind, id1, id2});
    if (!row.next()) return std::nullopt;
    return recordOfRow(row);
  }

  // The statement must select kind, id1, id2, entry and deleted, which recordOfRow() reads. The
  // rows are collected before the return, so a caller may write to the table while it loops over
  // them.
  std::vector<Record> records(const std::string& sql, const base::SqlArgs& args) {
    std::vector<Record> found;
    auto row = db.query(sql, args);
    while (row.next()) found.push_back(recordOfRow(row));
    return found;
  }

  // A record as the change set sends it: deletions say so, notes have none.
  static json sentForm(const Record& record) {
    // The mark comes from the column and not from the stored entry, so it is right even when only
    // the column changed.
    json entry = record.entry;
    if (record.kind != kAttribute) entry["deleted"] = record.deleted;
    return entry;
  }

  // --- Applying a change set --------------------------------------------------------------

  struct ChangeSet {
    Account account;
    std::int64_t ts = 0;   // the time stamp of every record written
    std::int64_t now = 0;  // wall-clock seconds at receipt
    // Counts records, not follows. While it is 0 the account's time stamp stays as it was.
    std::size_t written = 0;
    // The acknowledgements answer entries that came without a Hub id, so that the device can join
    // its client id to the new Hub id. Those of places and lists repeat the record, those of
    // ratings hold the two ids alone.
    json placeAcks = json::array();
    json listAcks = json::array();
    json ratingAcks = json::array();
  };

  void write(ChangeSet& change, const char* kind, std::int64_t id1, std::int64_t id2,
             std::optional<std::int64_t> matchKey, const json& entry, bool deleted) {
    // The first record asks with 0, so a hook that refuses from 2 on lets two records through.
    if (applyHook && !applyHook(change.written)) throw ApplyFailed("the change set was cut off");
    // A record that exists is replaced as a whole and takes the stamp of this change set. The new
    // stamp is what puts it into the next sync of the other devices, also when it was deleted.
    execute(
        "INSERT INTO records (account, kind, id1, id2, match_key, entry, ts, deleted) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (account, kind, id1, id2) DO UPDATE SET "
        "match_key = excluded.match_key, entry = excluded.entry, ts = excluded.ts, "
        "deleted = excluded.deleted",
        {change.account.name, kind, id1, id2, matchKey, entry.dump(), change.ts, deleted});
    ++change.written;
  }

  std::optional<std::int64_t> hubIdOfClientId(const ChangeSet& change, const char* kind,
                                              std::int64_t clientId) {
    // Bound to the installation as well as the account, because client ids are made on the device
    // and repeat between devices.
    return db.queryInt64(
        "SELECT hub_id FROM client_ids WHERE account = ? AND installation = ? AND kind = ? AND "
        "client_id = ?",
        {change.account.name, change.account.installation, kind, clientId});
  }

  void rememberClientId(const ChangeSet& change, const char* kind, std::int64_t clientId,
                        std::int64_t hubId) {
    // Replaces an older link of the same client id, so the latest id given for it counts.
    execute(
        "INSERT OR REPLACE INTO client_ids (account, installation, kind, client_id, hub_id) "
        "VALUES (?, ?, ?, ?, ?)",
        {change.account.name, change.account.installation, kind, clientId, hubId});
  }

  std::optional<std::int64_t> matching(const ChangeSet& change, const char* kind, std::int64_t key,
                                       bool liveOnly) {
    // Takes the lowest id when several records share the key, so repeated lookups agree. Without
    // `liveOnly` a deleted record is found too, and writing to its id brings it back.
    return db.queryInt64(std::string("SELECT id1 FROM records WHERE account = ? AND kind = ? AND "
                                     "match_key = ?") +
                             (liveOnly ? " AND deleted = 0" : "") + " ORDER BY id1 LIMIT 1",
                         {change.account.name, kind, key});
  }

  bool hasPlace(const ChangeSet& change, std::int64_t hubId) {
    // A deleted place counts as held, so a bookmark or note that arrives after the deletion is
    // still stored.
    return findRecord(change.account.name, kPlace, hubId).has_value();
  }

  // For an entry that cannot be applied. It is logged and passed over and the rest of the change
  // set is kept; dropping the whole set is what ApplyFailed is for.
  static void skipped(const char* what, const std::string& why) {
    base::logInfo(kLog) << "skipped " << what << ": " << why;
  }

  // A map place is one place on the Hub, whoever pinned or rated it: the id
  // of any account's place of that map key (a place's unique id, else its
  // catalogue id). Places that users made themselves stay their own.
  std::optional<std::int64_t> sharedPlaceOfKey(std::int64_t key) {
    // Looks across accounts and does not ask for `deleted`, so a map place keeps its id even after
    // its holders removed it. The test on privateAuthorId leaves out the places that applyPlaces()
    // marked as a user's own.
    return db.queryInt64(
        "SELECT id1 FROM records WHERE kind = 'place' AND match_key = ? AND "
        "json_extract(entry, '$.privateAuthorId') IS NULL ORDER BY id1 LIMIT 1",
        {key});
  }
  bool isSharedPlace(std::int64_t hubId) {
    return db.queryInt64(
                 "SELECT COUNT(*) FROM records WHERE kind = 'place' AND id1 = ? AND "
                 "json_extract(entry, '$.privateAuthorId') IS NULL",
                 {hubId})
               .value_or(0) > 0;
  }

  // The id of an entry's record of `kind`: its Hub id where the account holds
  // that record (with `sharedPlace`, also a map place another account holds:
  // the device met it in another user's rating); for a new record (its client
  // id) the id it got when sent before, else the account's record of the
  // same `key` (with `liveOnly`, one not deleted), else (with `sharedPlace`)
  // the map place of that key, else a new id. Nothing (logged) otherwise.
  std::optional<std::int64_t> recordId(const ChangeSet& change, const char* kind,
                                       std::optional<std::int64_t> hubId,
                                       std::optional<std::int64_t> clientId,
                                       std::optional<std::int64_t> key, bool liveOnly,
                                       bool sharedPlace = false) {
    const std::string what = std::string("a ") + kind;
    if (hubId) {
      // Without this test a device could write under an id that belongs to a record of another
      // account. Only a shared map place may be taken over in that way.
      if (!findRecord(change.account.name, kind, *hubId) &&
          !(sharedPlace && isSharedPlace(*hubId))) {
        skipped(what.c_str(),
                "no " + std::string(kind) + " " + std::to_string(*hubId) + " in the account");
        return std::nullopt;
      }
      return hubId;
    }
    if (!clientId) {
      skipped(what.c_str(), "neither a Hub id nor a client id");
      return std::nullopt;
    }
    // The client id is asked before the key, since it is the sure sign of a repeat. If client id 7
    // got 1005 and the answer was lost, sending 7 again finds 1005 here and no second record is
    // made.
    std::optional<std::int64_t> id = hubIdOfClientId(change, kind, *clientId);
    if (!id && key) id = matching(change, kind, *key, liveOnly);
    if (!id && key && sharedPlace) id = sharedPlaceOfKey(*key);
    if (!id) id = nextHubId();
    // Stored for an id found by its key as well, so the next entry with this client id no longer
    // depends on the match.
    rememberClientId(change, kind, *clientId, *id);
    return id;
  }

  // An entry's own fields, without its ids and deletion mark.
  static json fieldsOf(const json& entry) {
    json data = entry;
    data.erase("id");
    data.erase("clientId");
    data.erase("deleted");
    return data;
  }

  void applyPlaces(ChangeSet& change, const json& entries) {
    for (const json& entry : entries) {
      if (!entry.is_object()) {
        skipped("a place", "not an object");
        continue;
      }
      const auto hubId = integerOf(entry, "id");
      const auto clientId = integerOf(entry, "clientId");
      json data = fieldsOf(entry);
      // A private place's date travels as seconds relative to the moment it
      // was sent, and comes back as seconds since 1970.
      const auto publish = entry.find("publish");
      // A missing "publish" does not make a place private; it has to be there as false.
      const bool isPrivate =
          publish != entry.end() && publish->is_boolean() && !publish->get<bool>();
      if (isPrivate) {
        if (const auto date = entry.find("date"); date != entry.end() && date->is_number()) {
          // The date is an offset from the sending, so it is added to the time of receipt:
          // received at 1700000000 with -60, the place is dated 1699999940.
          data["date"] = static_cast<double>(change.now) + date->get<double>();
        }
      }
      const bool usersOwn = isPrivate || integerOf(entry, "objType") == 2;
      // Overwrites what the entry says. The shared-place lookups test this field, so setting it
      // keeps the user's place from being given to other accounts.
      if (usersOwn) data["privateAuthorId"] = change.account.userId;
      // Becomes the record's match_key. Places with neither id have none, and so are recognised by
      // their client id alone.
      std::optional<std::int64_t> key = integerOf(entry, "uniqueId");
      if (!key) key = integerOf(entry, "orvaneId");

      // A re-sent new place keeps the id it got; a map place the account
      // knows (another device pinned it), or else that another account
      // holds, is that place.
      const auto id = recordId(change, kPlace, hubId, clientId, key, false, !usersOwn);
      if (!id) continue;
      data["id"] = *id;
      // A new place is written live whatever its entry says.
      write(change, kPlace, *id, 0, key, data, hubId && isTrue(entry, "deleted"));
      // An entry that came with its Hub id needs no acknowledgement.
      if (hubId) continue;
      json ack = data;
      // recordId() gives an id to an entry without a Hub id only if it has a client id, so the
      // value is there. The same holds for the acknowledgements of lists and ratings.
      ack["clientId"] = *clientId;
      change.placeAcks.push_back(std::move(ack));
    }
  }

  void applyLists(ChangeSet& change, const json& entries) {
    for (const json& entry : entries) {
      if (!entry.is_object()) {
        skipped("a list", "not an object");
        continue;
      }
      const auto hubId = integerOf(entry, "listID");
      const auto clientId = integerOf(entry, "listClientID");
      const auto defaultId = integerOf(entry, "defaultID");
      const bool deleted = isTrue(entry, "deleted");
      const auto name = entry.find("name");
      // The list is built anew from the known fields, so others in the entry are not stored. A
      // missing name becomes empty and a missing index 0.
      json data = {{"name", name != entry.end() && name->is_string() ? *name : json("")},
                   {"index", integerOf(entry, "index").value_or(0)}};
      if (defaultId) data["defaultID"] = *defaultId;

      // A re-sent new list keeps the id it got; an account has one list of
      // each default-list id.
      const auto id = recordId(change, kList, hubId, clientId, defaultId, true);
      if (!id) continue;
      // A deletion wins over an older change of the list that another device
      // sends after it: a deleted list stays deleted.
      if (hubId && !deleted) {
        if (const auto known = findRecord(change.account.name, kList, *hubId);
            known && known->deleted) {
          skipped("a list", "list " + std::to_string(*hubId) + " is deleted");
          continue;
        }
      }
      data["listID"] = *id;
      write(change, kList, *id, 0, defaultId, data, deleted);
      // Runs after the list itself is written, within the same transaction, so a list is not left
      // deleted with live memberships.
      if (deleted) {
        // The memberships of a deleted list go with it.
        for (const Record& member :
             records("SELECT kind, id1, id2, entry, deleted FROM records WHERE account = ? AND "
                     "kind = ? AND id1 = ? AND deleted = 0",
                     {change.account.name, kMembership, *id})) {
          // Goes through write() so that the memberships take the new stamp too; other devices
          // learn of their deletion in the next sync.
          write(change, kMembership, member.id1, member.id2, std::nullopt, member.entry, true);
        }
      }
      if (!hubId) {
        json ack = data;
        ack["listClientID"] = *clientId;
        ack["deleted"] = deleted;
        change.listAcks.push_back(std::move(ack));
      }
    }
  }

  void applyMemberships(ChangeSet& change, const json& entries) {
    for (const json& entry : entries) {
      const auto listId = entry.is_object() ? integerOf(entry, "listID") : std::nullopt;
      const auto placeId = entry.is_object() ? integerOf(entry, "listmapobjId") : std::nullopt;
      if (!listId || !placeId) {
        skipped("a membership", "no list or place id");
        continue;
      }
      const auto list = findRecord(change.account.name, kList, *listId);
      // Lists are applied before memberships, so a list deleted in this same change set already
      // refuses its new members here.
      if (!list || list->deleted) {
        skipped("a membership", "no list " + std::to_string(*listId) + " in the account");
        continue;
      }
      if (!hasPlace(change, *placeId)) {
        skipped("a membership", "no place " + std::to_string(*placeId) + " in the account");
        continue;
      }
      // The key is list and place, so adding a place again writes the same row, and a membership
      // that was deleted becomes live.
      write(change, kMembership, *listId, *placeId, std::nullopt,
            {{"listID", *listId}, {"listmapobjId", *placeId}}, isTrue(entry, "deleted"));
    }
  }

  void applyBookmarks(ChangeSet& change, const json& entries) {
    for (const json& entry : entries) {
      const auto placeId = entry.is_object() ? integerOf(entry, "mapobjId") : std::nullopt;
      if (!placeId || !hasPlace(change, *placeId)) {
        skipped("a bookmark",
                "no place " + std::to_string(placeId.value_or(0)) + " in the account");
        continue;
      }
      // Built from the known fields, with one bookmark for a place: a second entry for it replaces
      // the first, its "meta" included.
      json data = {{"mapobjId", *placeId}};
      if (const auto meta = entry.find("meta"); meta != entry.end() && meta->is_string()) {
        data["meta"] = *meta;
      }
      write(change, kBookmark, *placeId, 0, std::nullopt, data, isTrue(entry, "deleted"));
    }
  }

  void applyAttributes(ChangeSet& change, const json& entries) {
    for (const json& entry : entries) {
      const auto placeId = entry.is_object() ? integerOf(entry, "mapobjId") : std::nullopt;
      if (!placeId || !hasPlace(change, *placeId)) {
        skipped("a note", "no place " + std::to_string(placeId.value_or(0)) + " in the account");
        continue;
      }
      // The entry replaces the stored one as a whole. One that brings a color but no note
      // therefore removes the note that was there.
      json data = {{"mapobjId", *placeId}};
      if (const auto note = entry.find("note"); note != entry.end() && note->is_string()) {
        data["note"] = *note;
      }
      if (const auto color = integerOf(entry, "color")) data["color"] = *color;
      // Written as live because these entries have no deletion mark, which is also why sentForm()
      // adds none.
      write(change, kAttribute, *placeId, 0, std::nullopt, data, false);
    }
  }

  void applyRatings(ChangeSet& change, const json& entries) {
    for (const json& entry : entries) {
      if (!entry.is_object()) {
        skipped("a rating", "not an object");
        continue;
      }
      const auto hubId = integerOf(entry, "id");
      const auto clientId = integerOf(entry, "clientId");
      json data = fieldsOf(entry);
      // Set from the account, whatever the entry claims, so a device cannot write a rating in
      // another user's name.
      data["authorId"] = change.account.userId;
      // Ratings have no key, so a new one is recognised by its client id or gets a new id.
      const auto id = recordId(change, kRating, hubId, clientId, std::nullopt, false);
      if (!id) continue;
      if (!hubId) change.ratingAcks.push_back({{"id", *id}, {"clientId", *clientId}});
      data["id"] = *id;
      // Has to be asked before write(), after which the record would be found in any case. It
      // keeps a rating that is sent again from notifying the other author a second time.
      const bool known = findRecord(change.account.name, kRating, *id).has_value();
      write(change, kRating, *id, 0, std::nullopt, data, isTrue(entry, "deleted"));
      if (!known) noteAgreement(change, entry);
    }
  }

  // Sections of the records, each with the places their entries name added
  // to "mapobjs" (after `mapobjs`' own entries), so that a device can store a
  // place before what names it.
  json sectionsOf(const std::string& account, const std::vector<Record>& found, json mapobjs,
                  json lists, json ratings) {
    // The acknowledgements come first in their sections and the records are added behind them. A
    // section has to be listed here and in kSections, or its records would not be sent.
    json result = {{"mapobjs", std::move(mapobjs)}, {"recommendations", std::move(ratings)},
                   {"lists", std::move(lists)},     {"listsMapObjIds", json::array()},
                   {"bookmarks", json::array()},    {"mapobjattributes", json::array()}};
    // Holds the places among the records found. The acknowledgements in `mapobjs` are not entered,
    // so a place that was just acknowledged can follow once more in its stored form.
    std::set<std::int64_t> placesSent;
    std::vector<std::int64_t> placesNamed;
    for (const Record& record : found) {
      for (const auto& [kind, section] : kSections) {
        if (record.kind == kind) result[section].push_back(sentForm(record));
      }
      if (record.kind == kPlace) {
        placesSent.insert(record.id1);
      } else if (record.kind == kMembership) {
        placesNamed.push_back(record.id2);
      } else if (record.kind == kBookmark || record.kind == kAttribute || record.kind == kRating) {
        if (const auto place = integerOf(record.entry, "mapobjId")) placesNamed.push_back(*place);
      }
    }
    for (const std::int64_t place : placesNamed) {
      // insert() tells whether the place is new to the answer, so a place named by a bookmark and
      // a note is added once.
      if (!placesSent.insert(place).second) continue;
      // Also finds a deleted place, which then goes out with its mark.
      if (const auto named = findRecord(account, kPlace, place)) {
        result["mapobjs"].push_back(sentForm(*named));
      }
    }
    return result;
  }

  // What a device holds of the users its user follows: their ratings and
  // agreements (deleted ones as tombstones), the ratings those agreements
  // agree with, the authors of all of them, and the places they name that
  // the account does not hold itself. Every sync answer carries them whole,
  // so that a new follow brings the followed user's ratings at once.
  void addFollowedRatings(const Account& account, json& result) {
    // Asks for deleted ratings too: they are the tombstones. `deleted` is checked later, before a
    // rating's place or the rating it agrees with is added.
    std::vector<Record> found = records(
        "SELECT kind, id1, id2, entry, deleted FROM records WHERE kind = 'rating' AND account IN "
        "(SELECT a.name FROM accounts a JOIN follows f ON f.followed = a.user_id WHERE "
        "f.follower = ?) ORDER BY id1",
        {account.userId});
    std::set<std::int64_t> sent;
    for (const Record& record : found) sent.insert(record.id1);
    // Taken before the loop, because the loop appends to `found`. It limits the search to the
    // followed users' ratings, so what an added rating itself agrees with is not followed further.
    const std::size_t followed = found.size();
    for (std::size_t i = 0; i < followed; ++i) {
      const auto agreed = integerOf(found[i].entry, "recommendationId");
      if (!agreed || found[i].deleted || sent.count(*agreed)) continue;
      for (const Record& rating :
           records("SELECT kind, id1, id2, entry, deleted FROM records WHERE kind = 'rating' "
                   "AND id1 = ? AND deleted = 0 LIMIT 1",
                   {*agreed})) {
        // The device holds its own ratings already.
        if (integerOf(rating.entry, "authorId") == account.userId) continue;
        sent.insert(rating.id1);
        found.push_back(rating);
      }
    }
    std::set<std::int64_t> places;
    // The places already in the answer, so that they are not added a second time below.
    for (const json& place : result["mapobjs"]) {
      if (const auto id = integerOf(place, "id")) places.insert(*id);
    }
    std::set<std::int64_t> authors;
    for (const Record& record : found) {
      result["recommendations"].push_back(sentForm(record));
      if (const auto author = integerOf(record.entry, "authorId")) authors.insert(*author);
      const auto place = integerOf(record.entry, "mapobjId");
      // The insert both tests and marks the place, so two ratings of one place ask for it once. A
      // place the account holds is left to the account's own records.
      if (!place || record.deleted || !places.insert(*place).second ||
          findRecord(account.name, kPlace, *place)) {
        continue;
      }
      // Several accounts may hold the place; one live copy is enough.
      for (const Record& held :
           records("SELECT kind, id1, id2, entry, deleted FROM records WHERE kind = 'place' AND "
                   "id1 = ? AND deleted = 0 LIMIT 1",
                   {*place})) {
        result["mapobjs"].push_back(sentForm(held));
      }
    }
    // The account's own user is not sent as somebody it follows.
    authors.erase(account.userId);
    json& users = result["users"];
    // The answer has no "users" section before this, and the lookup creates it as null.
    if (!users.is_array()) users = json::array();
    for (json& user : usersJson({authors.begin(), authors.end()}, account.userId)) {
      users.push_back(std::move(user));
    }
  }

  // Serves push and sync. Without `since` it is a push and the answer holds just the
  // acknowledgements; with it the answer holds the records changed after that stamp as well.
  Answer changeSet(const Account& account, const std::string& body,
                   std::optional<std::int64_t> since) {
    const auto document = base::parseJson(body);
    if (!document || !document->is_object()) {
      return hubFailure(400, 400, "the change set is not a JSON object");
    }
    ChangeSet change;
    change.account = account;
    change.now = nowSeconds();
    // Keeps the stamps of an account rising even within one second or after the clock was set
    // back. With a last stamp of 1700000000 and the same time now, this set gets 1700000001, and a
    // device that synced at 1700000000 still sees it.
    change.ts = std::max(change.now, account.ts + 1);
    // Places and lists come before the sections that name them, because those skip an entry whose
    // place or list is not held yet.
    applyPlaces(change, arrayOf(*document, "mapobjs"));
    applyLists(change, arrayOf(*document, "lists"));
    applyMemberships(change, arrayOf(*document, "listsMapObjIds"));
    applyBookmarks(change, arrayOf(*document, "bookmarks"));
    applyAttributes(change, arrayOf(*document, "mapobjattributes"));
    applyRatings(change, arrayOf(*document, "recommendations"));
    applyFollows(change, arrayOf(*document, "following"));
    std::int64_t ts = account.ts;
    // An empty change set leaves the stamp alone, so a sync that just asks does not make the
    // account look changed.
    if (change.written > 0) {
      execute("UPDATE accounts SET ts = ? WHERE name = ?", {change.ts, account.name});
      ts = change.ts;
    }
    json result;
    if (since) {
      // Read after the change set was applied, so a device gets its own records of this request
      // back together with those of the others. Deleted records are included, so that other
      // devices remove theirs.
      result = sectionsOf(account.name,
                          records("SELECT kind, id1, id2, entry, deleted FROM records WHERE "
                                  "account = ? AND ts > ? ORDER BY kind, id1, id2",
                                  {account.name, *since}),
                          std::move(change.placeAcks), std::move(change.listAcks),
                          std::move(change.ratingAcks));
      addFollowedRatings(account, result);
    } else {
      result = {{"mapobjs", std::move(change.placeAcks)},
                {"lists", std::move(change.listAcks)},
                {"recommendations", std::move(change.ratingAcks)}};
    }
    result["timestamp"] = ts;
    return success(account, std::move(result));
  }

  // A photo's Hub id. A photo is known by its file name (made on the device,
  // its client id): a re-sent upload whose answer was lost gets the id it
  // got the first time, and the account holds the photo once.
  std::int64_t uploadPhoto(const Account& account, const std::string& fileName) {
    if (fileName.empty()) return nextHubId();
    // The row is found whether deleted or not, and its mark is left as it is. An upload that
    // arrives after the photo was deleted by name gets an id, but the photo stays deleted.
    if (const auto known =
            db.queryInt64("SELECT image_id FROM photos WHERE account = ? AND file_name = ?",
                          {account.name, fileName})) {
      return *known;
    }
    const std::int64_t id = nextHubId();
    execute("INSERT INTO photos (account, file_name, image_id, deleted) VALUES (?, ?, ?, 0)",
            {account.name, fileName, id});
    return id;
  }

  // Deletes the photo of Hub id `id`, or with id 0 the one of `fileName`
  // (a photo whose upload the device never saw answered). Deleting a photo
  // the account does not hold succeeds.
  void deletePhoto(const Account& account, std::int64_t id, const std::string& fileName) {
    if (id != 0) {
      execute("UPDATE photos SET deleted = 1 WHERE account = ? AND image_id = ?",
              {account.name, id});
    } else if (!fileName.empty()) {
      // Kept as deleted, so that a late re-sent upload does not bring it back.
      execute(
          "INSERT INTO photos (account, file_name, image_id, deleted) VALUES (?, ?, ?, 1) "
          "ON CONFLICT (account, file_name) DO UPDATE SET deleted = 1",
          {account.name, fileName, nextHubId()});
    }
  }

  Answer pull(const Account& account) {
    // The whole account for a device that starts from nothing: live records, no tombstones among
    // them and no acknowledgements. The stamp sent with it is where the device's next sync begins.
    json result = sectionsOf(account.name,
                             records("SELECT kind, id1, id2, entry, deleted FROM records WHERE "
                                     "account = ? AND deleted = 0 ORDER BY kind, id1, id2",
                                     {account.name}),
                             json::array(), json::array(), json::array());
    addFollowedRatings(account, result);
    result["timestamp"] = account.ts;
    return success(account, std::move(result));
  }

  static Answer success(const Account& account, json result) {
    Answer answer;
    // "whoami" tells the device which user its token belongs to, so after a log-in or sign-up the
    // account passed in has to be the one just joined.
    answer.body = {{"success", true}, {"return", std::move(result)}, {"whoami", account.userId}};
    return answer;
  }

  // --- Accounts, profiles and the community ------------------------------------------------

  // The folder below which pictures and photos are kept ("users", "photos").
  std::string filesDirectory() const {
    // By default the folder lies beside the database, as in "hub.db.files" for "hub.db".
    return options.filesDirectory.empty() ? options.databasePath + ".files"
                                          : options.filesDirectory;
  }

  // The address of a kept file as the program fetches it.
  std::string fileUrl(const std::string& folder, const std::string& name) const {
    // Nothing is escaped here. The names that are passed in are built from an id or have passed
    // isSafeFileName(), so they hold no character that would need it.
    return baseUrl + "files/" + folder + "/" + name;
  }

  // A stored password: a salt and the digest of the salt and the digest the
  // program sends, so that the file holds nothing a log-in could use.
  static std::string saltedPassword(const std::string& sent, std::string salt = {}) {
    if (salt.empty()) salt = crypto::toHex(crypto::randomBytes(16).value_or(std::string(16, 'x')));
    // The salt is hexadecimal and so holds no ":", which lets passwordMatches() split the stored
    // text at the first one.
    return salt + ":" + crypto::toHex(crypto::sha256(salt + sent));
  }

  static bool passwordMatches(const std::string& stored, const std::string& sent) {
    const auto colon = stored.find(':');
    if (colon == std::string::npos || sent.empty()) return false;
    // Digests the password that was sent with the stored salt and compares the whole text. A
    // stored value without ":" was refused above, so an account without a password cannot be
    // logged in to.
    return saltedPassword(sent, stored.substr(0, colon)) == stored;
  }

  // An account joined with its profile. `fields` is the JSON that the user fills in; the other
  // members have columns of their own.
  struct Profile {
    std::string account;
    std::int64_t userId = 0;
    std::string email;
    std::string password;
    bool verified = false;
    json fields = json::object();
    bool picture = false;
    std::int64_t updated = 0;
  };

  // Gives the first row that fits. The condition becomes part of the statement, so it must be
  // fixed text with its values in `args`. Deleted profiles are found too unless the condition
  // leaves them out.
  std::optional<Profile> profileWhere(const std::string& condition, const base::SqlArgs& args) {
    auto row = db.query(
        "SELECT a.name, a.user_id, p.email, p.password, p.verified, p.profile, p.picture, "
        "p.updated FROM accounts a JOIN profiles p ON p.account = a.name WHERE " +
            condition,
        args);
    if (!row.next()) return std::nullopt;
    Profile profile;
    profile.account = row.textValue("name");
    profile.userId = row.int64Value("user_id");
    profile.email = row.textValue("email");
    profile.password = row.textValue("password");
    profile.verified = row.int64Value("verified") != 0;
    profile.fields = base::parseJson(row.textValue("profile")).value_or(json::object());
    // Callers look up and assign members of `fields`, so another kind of JSON value is replaced
    // here.
    if (!profile.fields.is_object()) profile.fields = json::object();
    profile.picture = row.int64Value("picture") != 0;
    profile.updated = row.int64Value("updated");
    return profile;
  }

  std::optional<Profile> profileOf(const std::string& account) {
    return profileWhere("a.name = ?", {account});
  }
  std::optional<Profile> profileOfUser(std::int64_t userId) {
    return profileWhere("a.user_id = ?", {userId});
  }

  // A query that gives no value counts as 0.
  std::int64_t countOf(const std::string& sql, const base::SqlArgs& args) {
    return db.queryInt64(sql, args).value_or(0);
  }

  // A user as the Hub shows one to `viewer`.
  json userJson(const Profile& profile, std::int64_t viewer) {
    // "isFollowed" depends on who asks, so the result must not be kept for another viewer.
    json user = {{"id", profile.userId},
                 {"authenticated", profile.verified ? 1 : 0},
                 {"isFollowed", countOf("SELECT COUNT(*) FROM follows WHERE follower = ? AND "
                                        "followed = ?",
                                        {viewer, profile.userId}) > 0}};
    // Copies named fields instead of the whole profile. Phone, newsletter and meta stay out of
    // what others see; profileGet() adds them for the owner.
    for (const char* key : {"name", "about", "location", "website", "standardPicture", "gender"}) {
      if (const auto found = profile.fields.find(key); found != profile.fields.end()) {
        user[key] = *found;
      }
    }
    if (profile.picture) {
      // The file keeps its name when the picture changes, so the time of the last change goes into
      // the query. The address then differs and a cached copy is not shown for it.
      const std::string url = fileUrl("users", std::to_string(profile.userId) + ".png") +
                              "?v=" + std::to_string(profile.updated);
      user["pic"] = url;
      user["picL"] = url;
      user["picO"] = url;
    }
    return user;
  }

  json usersJson(const std::vector<std::int64_t>& ids, std::int64_t viewer) {
    json users = json::array();
    for (const std::int64_t id : ids) {
      // An id that is no user is left out, so the result may be shorter than `ids`.
      if (const auto profile = profileOfUser(id)) users.push_back(userJson(*profile, viewer));
    }
    return users;
  }

  std::vector<std::int64_t> ids(const std::string& sql, const base::SqlArgs& args) {
    std::vector<std::int64_t> found;
    // The statement has to name its column "id", hence the "AS id" at the callers.
    auto row = db.query(sql, args);
    while (row.next()) found.push_back(row.int64Value("id"));
    return found;
  }

  // One page of users: 20 from the body's "offset", with how many are left.
  json usersPage(const std::vector<std::int64_t>& all, const json& body, std::int64_t viewer) {
    // "offset" in the answer is where the next page starts. With 45 users, offset 20 gives 20
    // users, offset 40 and rest 5; the next request gives 5 users, offset 45 and rest 0.
    constexpr std::int64_t kPage = 20;
    const std::int64_t offset = std::max<std::int64_t>(0, integerOf(body, "offset").value_or(0));
    std::vector<std::int64_t> page;
    for (std::int64_t i = offset; i < static_cast<std::int64_t>(all.size()) && i < offset + kPage;
         ++i) {
      page.push_back(all[static_cast<std::size_t>(i)]);
    }
    const std::int64_t next = offset + static_cast<std::int64_t>(page.size());
    return {{"users", usersJson(page, viewer)},
            {"offset", next},
            {"rest", std::max<std::int64_t>(0, static_cast<std::int64_t>(all.size()) - next)}};
  }

  void notify(std::int64_t userId, std::int64_t type, const std::string& message,
              std::optional<std::int64_t> about, std::optional<std::int64_t> place) {
    // The status starts at 0 and becomes 1 through "user/notification/red". The insert is part of
    // the request's transaction, so a change set that is rolled back notifies nobody.
    execute(
        "INSERT INTO notifications (user_id, type, message, about, mapobj_id, created, status) "
        "VALUES (?, ?, ?, ?, ?, ?, 0)",
        {userId, type, message, about, place, nowSeconds()});
  }

  std::string nameOf(const Account& account) {
    const auto profile = profileOf(account.name);
    if (profile) {
      // An empty name or one that is not text falls through to the general wording, so a message
      // does not begin with a blank.
      if (const auto name = profile->fields.find("name");
          name != profile->fields.end() && name->is_string() && !name->get<std::string>().empty()) {
        return name->get<std::string>();
      }
    }
    return "A traveller";
  }

  static std::string textOf(const json& body, const char* key) {
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
  }

  // Ids joined with "," (as the program sends them), or a JSON array.
  static std::vector<std::int64_t> idList(const json& value) {
    std::vector<std::int64_t> found;
    if (value.is_array()) {
      for (const json& item : value) {
        if (item.is_number_integer()) found.push_back(item.get<std::int64_t>());
      }
    } else if (value.is_string()) {
      const std::string text = value.get<std::string>();
      // A missing last comma is taken to stand at the end of the text. `start` then becomes size +
      // 1 and ends the loop. Parts that are no number are passed over: "12,x,15" gives 12 and 15.
      for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (const auto id =
                base::CommandLine::parseWholeNumber(text.substr(start, comma - start))) {
          found.push_back(*id);
        }
        start = comma + 1;
      }
    } else if (value.is_number_integer()) {
      found.push_back(value.get<std::int64_t>());
    }
    return found;
  }

  // Log-in with an address and password digest: the token joins that
  // account. Network log-ins are not offered here.
  Answer login(const std::string& tokenDigest, const json& body) {
    const std::string email = textOf(body, "email");
    if (email.empty()) return hubFailure(200, 12, "only e-mail log-ins are served here");
    const auto profile = profileWhere("p.email = ? COLLATE NOCASE AND p.deleted = 0", {email});
    // An unknown address and a wrong password give the same answer, so it does not tell which
    // addresses have an account.
    if (!profile || !passwordMatches(profile->password, textOf(body, "password"))) {
      return hubFailure(200, 12, "User not found");
    }
    // The token's row is there, because accountOf() has run in this transaction. Only the link
    // moves; what the token's former account holds stays with that account.
    execute("UPDATE tokens SET account = ? WHERE token_digest = ?",
            {profile->account, tokenDigest});
    Account account;
    account.name = profile->account;
    account.userId = profile->userId;
    return success(account, json::object());
  }

  // "user/profile": a sign-up (address and password), a password change
  // (with the old password), an address change (address and password, no
  // name) or the profile's fields.
  Answer profilePost(Account account, const std::string& tokenDigest, const json& body) {
    // The kind of request is told by its fields, tested in this order: "oldPassword" makes it a
    // password change, else an address makes it a sign-up or address change, else the profile's
    // fields are written.
    auto profile = profileOf(account.name);
    if (!profile) return hubFailure(500, 6, "no profile");
    const std::int64_t now = nowSeconds();
    const std::string email = textOf(body, "email");
    const std::string password = textOf(body, "password");
    if (body.contains("oldPassword")) {
      if (!passwordMatches(profile->password, textOf(body, "oldPassword"))) {
        return hubFailure(200, 14, "The old password is incorrect.");
      }
      if (password.empty()) return hubFailure(200, 4, "no new password");
      execute("UPDATE profiles SET password = ?, updated = ? WHERE account = ?",
              {saltedPassword(password), now, account.name});
      return success(account, {{"updated", now}});
    }
    if (!email.empty()) {
      if (email.find('@') == std::string::npos) return hubFailure(200, 19, "not an address");
      // Asked first, because the column is unique: the update below would be refused and end as
      // HTTP 500 instead of a message for the user. The account's own row is no obstacle, so a
      // sign-up can be sent again.
      const auto holder = profileWhere("p.email = ? COLLATE NOCASE", {email});
      // A name in the body marks a sign-up, and so does an account that has no address yet, for
      // which there is no password to check.
      const bool signUp = body.contains("name") || profile->email.empty();
      if (holder && holder->account != account.name) {
        return hubFailure(200, 5, "Another user is already using this email!");
      }
      if (signUp && !profile->email.empty() && profile->email != email) {
        // This device's account is someone else's: a new account for the
        // new address, which the token joins.
        account.name = "user-" + crypto::toHex(crypto::randomBytes(8).value_or("")).substr(0, 16);
        // `account` is this method's own copy, so the answer below reports the new user as
        // "whoami".
        account.userId = nextHubId();
        account.ts = now;
        execute("INSERT INTO accounts (name, user_id, ts) VALUES (?, ?, ?)",
                {account.name, account.userId, account.ts});
        execute("INSERT INTO profiles (account) VALUES (?)", {account.name});
        execute("UPDATE tokens SET account = ? WHERE token_digest = ?",
                {account.name, tokenDigest});
        // Read again so that the fields below start from the empty profile of the new account, not
        // from those of the user who had the device before.
        profile = profileOf(account.name);
      } else if (!signUp && !passwordMatches(profile->password, password)) {
        return hubFailure(200, 14, "The password is incorrect.");
      }
      json fields = profile->fields;
      if (const auto name = body.find("name"); name != body.end() && name->is_string()) {
        fields["name"] = *name;
      }
      // An address change passes here as well. It salts the password anew and sets `verified`
      // afresh, so the new address has to be verified unless the option verifies at once.
      execute(
          "UPDATE profiles SET email = ?, password = ?, verified = ?, profile = ?, updated = ? "
          "WHERE account = ?",
          {email, saltedPassword(password), options.verifyNewAccounts, fields.dump(), now,
           account.name});
      base::logInfo(kLog) << "user " << account.userId
                          << (options.verifyNewAccounts ? " signed up, verified at once"
                                                        : " signed up, waits for verification");
      return success(account, {{"updated", now}});
    }
    json fields = profile->fields;
    // A key that is missing keeps its stored value. What is there is taken as sent, of whatever
    // JSON type; the list keeps other keys of the body out.
    for (const char* key :
         {"name", "about", "website", "location", "standardPicture", "gender", "phone", "meta"}) {
      if (const auto found = body.find(key); found != body.end()) fields[key] = *found;
    }
    if (const auto found = body.find("newsletter"); found != body.end()) {
      fields["newsletter"] = *found;
    }
    execute("UPDATE profiles SET profile = ?, updated = ? WHERE account = ?",
            {fields.dump(), now, account.name});
    return success(account, {{"updated", now}});
  }

  Answer profileGet(const Account& account) {
    const auto profile = profileOf(account.name);
    if (!profile) return hubFailure(500, 6, "no profile");
    json reply = userJson(*profile, account.userId);
    // It says nothing about the user's own profile.
    reply.erase("isFollowed");
    // Sent as null when there is no address, so the key is present in both cases.
    reply["email"] = profile->email.empty() ? json() : json(profile->email);
    reply["updated"] = profile->updated;
    for (const char* key : {"phone", "newsletter", "meta"}) {
      if (const auto found = profile->fields.find(key); found != profile->fields.end()) {
        reply[key] = *found;
      }
    }
    return success(account, std::move(reply));
  }

  // Keeps `bytes` as folder/name; false when it cannot be written.
  bool keepFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    // Files lie outside the transaction: a rollback does not remove one that was written. The next
    // upload under the same name replaces it.
    const std::string directory = filesDirectory() + "/" + folder;
    return base::files::createDirectories(directory) &&
           base::files::writeFileAtomically(directory + "/" + name, bytes);
  }

  Answer pictureUpload(const Account& account, const std::string& bytes) {
    if (bytes.empty()) return hubFailure(400, 400, "no picture");
    // Named by the user id, so a new picture takes the place of the old one.
    if (!keepFile("users", std::to_string(account.userId) + ".png", bytes)) {
      throw ApplyFailed("the picture could not be kept");
    }
    const std::int64_t now = nowSeconds();
    execute("UPDATE profiles SET picture = 1, updated = ? WHERE account = ?", {now, account.name});
    return success(account, {{"timestamp", now}});
  }

  // A photo's file name as the program makes it: letters, digits, ".", "-"
  // and "_", not beginning with "."; anything else could name another file.
  static bool isSafeFileName(const std::string& name) {
    // No slash passes and no leading dot, so the name cannot lead out of the folder it is joined
    // to. keptFile() and hotelPhotoUrls() apply the same rule, so what is listed can also be
    // fetched.
    return !name.empty() && name.size() <= 200 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
             return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
           });
  }

  Answer photoUpload(const Account& account, const httplib::Request& request) {
    const std::string fileName = request.get_param_value("f");
    if (!isSafeFileName(fileName)) return hubFailure(400, 400, "not a photo's file name");
    if (request.body.empty()) return hubFailure(400, 400, "no photo");
    // The id is drawn before the file is written. If writing fails, the exception undoes the id
    // and the photo's row, and the device can send the photo again.
    const std::int64_t id = uploadPhoto(account, fileName);
    if (!keepFile("photos", fileName, request.body)) {
      throw ApplyFailed("the photo could not be kept");
    }
    const auto place = base::CommandLine::parseWholeNumber(request.get_param_value("hid"));
    std::optional<std::int64_t> uniqueId;
    std::optional<std::int64_t> orvaneId;
    // The map ids are copied from the account's place, so that photoList() can later find the
    // photo from any account by its unique id. For a place the account does not hold they stay
    // empty.
    if (place) {
      if (const auto known = findRecord(account.name, kPlace, *place)) {
        uniqueId = integerOf(known->entry, "uniqueId");
        orvaneId = integerOf(known->entry, "orvaneId");
      }
    }
    // A re-sent upload has the same image id and so replaces its row; the place and time of the
    // last sending count.
    execute(
        "INSERT OR REPLACE INTO photo_places (image_id, user_id, place_id, unique_id, orvane_id, "
        "created) VALUES (?, ?, ?, ?, ?, ?)",
        {id, account.userId, place, uniqueId, orvaneId, nowSeconds()});
    const std::string url = fileUrl("photos", fileName);
    return success(
        account,
        {{"imageId", id}, {"timestamp", nowSeconds()}, {"urlPreview", url}, {"urlLarge", url}});
  }

  // Ends inside the WHERE clause, so callers go on with " AND ..." and an order. It selects the
  // columns photoJson() reads. The join leaves out photos that have no row in photo_places.
  static constexpr const char* kPhotoColumns =
      "SELECT p.image_id, p.file_name, i.user_id, i.place_id, i.unique_id, i.orvane_id, "
      "i.created FROM photos p JOIN photo_places i ON i.image_id = p.image_id WHERE p.deleted = 0";

  // Reads the row that `row` stands on and does not move it. "like" depends on the viewer,
  // "likesCount" does not.
  json photoJson(const base::ResultSet& row, std::int64_t viewer) {
    const std::int64_t id = row.int64Value("image_id");
    const std::string url = fileUrl("photos", row.textValue("file_name"));
    json photo = {{"id", id},
                  {"userId", row.int64Value("user_id")},
                  {"createdOn", row.int64Value("created")},
                  {"urlPreview", url},
                  {"urlLarge", url},
                  {"likesCount", countOf("SELECT COUNT(*) FROM likes WHERE image_id = ?", {id})},
                  {"like", countOf("SELECT COUNT(*) FROM likes WHERE image_id = ? AND user_id = ?",
                                   {id, viewer}) > 0},
                  {"isTopImage", false}};
    // The ids of the place are left out when they are not known, instead of being sent as 0.
    if (!row.isNull("place_id")) photo["mapobjId"] = row.int64Value("place_id");
    if (!row.isNull("unique_id")) photo["uniqueId"] = row.int64Value("unique_id");
    if (!row.isNull("orvane_id")) photo["orvaneId"] = row.int64Value("orvane_id");
    return photo;
  }

  // The photos of a place (by its unique id) or of a user, with their users.
  Answer photoList(const Account& account, const std::string& condition,
                   const base::SqlArgs& args) {
    json photos = json::array();
    // A set, so that a user with several photos is sent once.
    std::set<std::int64_t> authors;
    auto row =
        db.query(std::string(kPhotoColumns) + " AND " + condition + " ORDER BY p.image_id", args);
    while (row.next()) {
      photos.push_back(photoJson(row, account.userId));
      authors.insert(row.int64Value("user_id"));
    }
    return success(account,
                   {{"images", std::move(photos)},
                    {"users", usersJson({authors.begin(), authors.end()}, account.userId)}});
  }

  Answer photoLike(const Account& account, std::int64_t imageId, const json& body) {
    // Finds the photo's owner and at the same time makes sure that the photo exists and is not
    // deleted.
    const auto owner = db.queryInt64(
        "SELECT i.user_id FROM photo_places i JOIN photos p ON p.image_id = i.image_id WHERE "
        "i.image_id = ? AND p.deleted = 0",
        {imageId});
    if (!owner) return hubFailure(200, 404, "no such photo");
    if (isTrue(body, "like")) {
      execute("INSERT OR IGNORE INTO likes (image_id, user_id) VALUES (?, ?)",
              {imageId, account.userId});
      // changes() refers to the statement just run, so nothing may come between. It is 0 when the
      // like was there already, and then the owner is not told again.
      if (db.changes() > 0 && *owner != account.userId) {
        notify(*owner, kLikeNotification, nameOf(account) + " likes your photo.", account.userId,
               db.queryInt64("SELECT place_id FROM photo_places WHERE image_id = ?", {imageId}));
      }
    } else {
      execute("DELETE FROM likes WHERE image_id = ? AND user_id = ?", {imageId, account.userId});
    }
    return success(
        account,
        {{"likesCount", countOf("SELECT COUNT(*) FROM likes WHERE image_id = ?", {imageId})}});
  }

  void report(const Account& account, const std::string& kind, std::optional<std::int64_t> about,
              const std::string& body) {
    execute("INSERT INTO reports (user_id, kind, about, body, created) VALUES (?, ?, ?, ?, ?)",
            {account.userId, kind, about, body, nowSeconds()});
  }

  void keepUpload(const Account& account, const std::string& kind, const std::string& body) {
    // Stored as a blob because the body may hold bytes that are no text.
    execute("INSERT INTO uploads (user_id, kind, body, created) VALUES (?, ?, ?, ?)",
            {account.userId, kind, base::SqlValue::blob(body), nowSeconds()});
  }

  // The follows of a change set's "following" section; a new follow tells
  // the followed user.
  void applyFollows(ChangeSet& change, const json& entries) {
    for (const json& entry : entries) {
      const auto followed = entry.is_object() ? integerOf(entry, "userId") : std::nullopt;
      // A user cannot follow themselves, and an id without an account is passed over like other
      // entries that cannot be applied.
      if (!followed || *followed == change.account.userId || !profileOfUser(*followed)) {
        skipped("a follow", "no such user " + std::to_string(followed.value_or(0)));
        continue;
      }
      // An unfollow comes as "remove" (a follow as "add").
      if (isTrue(entry, "remove") || isTrue(entry, "deleted")) {
        execute("DELETE FROM follows WHERE follower = ? AND followed = ?",
                {change.account.userId, *followed});
        continue;
      }
      // Follows have no time stamp and do not raise the account's. They need none, since pull and
      // sync send the followed users' ratings whole.
      execute("INSERT OR IGNORE INTO follows (follower, followed) VALUES (?, ?)",
              {change.account.userId, *followed});
      // Zero when the follow existed already, so sending it again does not notify a second time.
      if (db.changes() > 0) {
        notify(*followed, kFollowNotification, nameOf(change.account) + " follows you now.",
               change.account.userId, std::nullopt);
      }
    }
  }

  // A rating that agrees with another user's rating tells its author.
  void noteAgreement(const ChangeSet& change, const json& entry) {
    const auto agreed = integerOf(entry, "recommendationId");
    if (!agreed || isTrue(entry, "deleted")) return;
    // Asks for a live rating of another account; agreeing with a rating of one's own or with a
    // deleted one tells nobody.
    auto row = db.query(
        "SELECT entry FROM records WHERE kind = ? AND id1 = ? AND deleted = 0 AND account != ?",
        {kRating, *agreed, change.account.name});
    if (!row.next()) return;
    const json other = base::parseJson(row.textValue("entry")).value_or(json::object());
    const auto author = integerOf(other, "authorId");
    if (!author || *author == change.account.userId) return;
    notify(*author, kAgreementNotification, nameOf(change.account) + " agrees with your rating.",
           change.account.userId, integerOf(other, "mapobjId"));
  }

  // Every live rating with its place, of every account.
  struct HeldRating {
    // A rating with the place it is about. `place` stays null when the rating names none or no
    // live record of it is left, so readers have to allow for that.
    json rating;
    json place;
  };
  // The city description of a rating's place; empty when the place has none
  // (or is gone).
  static std::string cityOf(const HeldRating& held) {
    if (!held.place.is_object()) return {};
    const auto city = held.place.find("locationDescriptionGlobal");
    return city != held.place.end() && city->is_string() ? city->get<std::string>() : std::string();
  }
  std::vector<HeldRating> heldRatings(const std::string& condition, const base::SqlArgs& args) {
    // `condition` is added behind the WHERE clause and has to begin with " AND " or be empty. As
    // the places are looked up one by one, a call costs one query more for a rating it returns.
    std::vector<HeldRating> found;
    for (const Record& record : records(
             "SELECT kind, id1, id2, entry, deleted, account FROM records WHERE kind = 'rating' "
             "AND deleted = 0" +
                 condition + " ORDER BY id1",
             args)) {
      HeldRating held;
      held.rating = sentForm(record);
      const auto place = integerOf(record.entry, "mapobjId");
      auto row = db.query(
          "SELECT entry FROM records WHERE kind = 'place' AND id1 = ? AND deleted = 0", {place});
      if (row.next()) {
        held.place = base::parseJson(row.textValue("entry")).value_or(json::object());
        // Set by hand, as sentForm() would do for a record; the query above asked for live places.
        held.place["deleted"] = false;
      }
      found.push_back(std::move(held));
    }
    return found;
  }

  // A tour: the places with the best ratings that have a photo, best first.
  Answer discovery(const Account& account) {
    struct Stop {
      double score = 0;
      json entry;
    };
    std::vector<Stop> stops;
    std::set<std::int64_t> seen;
    for (const HeldRating& held : heldRatings("", {})) {
      const auto uniqueId = integerOf(held.place, "uniqueId");
      // Ratings come in the order of their ids, so the first one of a place that has a photo
      // stands for the place, and later ones are passed over.
      if (!uniqueId || seen.count(*uniqueId)) continue;
      auto photo =
          db.query(std::string(kPhotoColumns) + " AND i.unique_id = ? ORDER BY p.image_id LIMIT 1",
                   {*uniqueId});
      if (!photo.next()) continue;
      seen.insert(*uniqueId);
      const std::int64_t author = integerOf(held.rating, "authorId").value_or(0);
      const auto profile = profileOfUser(author);
      json name = profile ? userJson(*profile, 0).value("name", json("")) : json("");
      const auto rating = held.rating.find("rating");
      // A rating without a number scores 0 and sorts behind the positive ones.
      stops.push_back(
          {rating != held.rating.end() && rating->is_number() ? rating->get<double>() : 0.0,
           {{"uniqueId", *uniqueId},
            {"imageId", photo.int64Value("image_id")},
            {"recommendationId", held.rating.value("id", json())},
            {"recMessage", held.rating.value("message", json(""))},
            {"userName", name},
            {"urlPreview", fileUrl("photos", photo.textValue("file_name"))},
            {"urlLarge", fileUrl("photos", photo.textValue("file_name"))}}});
    }
    // Stable, so places of equal score stay in the order of their ratings' ids and the tour does
    // not change between requests.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.score > b.score; });
    json pois = json::array();
    json top = nullptr;
    // At most 20 stops, numbered from 1 after sorting. The first one also gives the tour its top
    // image.
    for (std::size_t i = 0; i < stops.size() && i < 20; ++i) {
      stops[i].entry["orderIndex"] = static_cast<std::int64_t>(i + 1);
      if (top.is_null()) {
        top = {{"urlPreview", stops[i].entry["urlPreview"]},
               {"urlLarge", stops[i].entry["urlLarge"]}};
      }
      pois.push_back(stops[i].entry);
    }
    json reply = {{"pois", std::move(pois)}};
    // Left out when there is no stop.
    if (!top.is_null()) reply["topImage"] = std::move(top);
    return success(account, std::move(reply));
  }

  // The users whose ratings the Hub holds, best rated first, for each map
  // asked (the maps of the program; the places are not told apart by map).
  Answer recommendedUsers(const Account& account, const json& body) {
    std::map<std::int64_t, std::int64_t> counts;
    for (const HeldRating& held : heldRatings("", {})) {
      if (const auto author = integerOf(held.rating, "authorId")) ++counts[*author];
    }
    json maps = json::array();
    for (const std::int64_t map : idList(body.value("maps", json()))) {
      json users = json::array();
      for (const auto& [author, count] : counts) {
        if (author == account.userId) continue;
        if (const auto profile = profileOfUser(author)) {
          json user = userJson(*profile, account.userId);
          // The score is the number of live ratings the user has written, not their height.
          user["score"] = count;
          users.push_back(std::move(user));
        }
      }
      maps.push_back({{"mapid", map}, {"users", std::move(users)}});
    }
    return success(account, std::move(maps));
  }

  // The best ratings' places score highest: the mean rating of each place
  // asked for, as [hub id, score] pairs.
  Answer placeScores(const Account& account, const json& body) {
    json pairs = json::array();
    for (const std::int64_t place : idList(body.value("hubid", json()))) {
      double sum = 0;
      int count = 0;
      for (const HeldRating& held :
           heldRatings(" AND json_extract(entry, '$.mapobjId') = ?", {place})) {
        if (const auto rating = held.rating.find("rating");
            rating != held.rating.end() && rating->is_number()) {
          sum += rating->get<double>();
          ++count;
        }
      }
      // Ratings of 4 and 5 for place 1002 give [1002, 4.5]. A place without a numeric rating is
      // left out, which also avoids a division by zero.
      if (count > 0) pairs.push_back({place, sum / count});
    }
    return success(account, std::move(pairs));
  }

  Answer userRatingPlaces(const Account& account, std::int64_t userId) {
    std::map<std::string, std::int64_t> counts;
    for (const HeldRating& held :
         heldRatings(" AND json_extract(entry, '$.authorId') = ?", {userId})) {
      // Ratings whose place has no description are counted together under the empty text, and
      // userRatings() gives them for an empty "location".
      ++counts[cityOf(held)];
    }
    json places = json::array();
    for (const auto& [description, count] : counts) {
      places.push_back({{"c", count}, {"locationDescriptionGlobal", description}});
    }
    return success(account, {{"places", std::move(places)}});
  }

  // A user's ratings of the places in one city, with their places, as a
  // change set's sections. The city is the body's "location", as the list of
  // the user's rated places names it ("locationDescriptionGlobal"); the
  // program sends the body without a content type.
  Answer userRatings(const Account& account, std::int64_t userId, const std::string& body) {
    // Parsed here from the raw body, because communityRequest() reads JSON just for requests whose
    // content type names it.
    const auto asked = base::parseJson(body);
    if (!asked || !asked->is_object() || !asked->contains("location") ||
        !asked->at("location").is_string()) {
      return hubFailure(400, 400, "no \"location\"");
    }
    const std::string location = asked->at("location").get<std::string>();
    json places = json::array();
    json ratings = json::array();
    std::set<std::int64_t> sent;
    for (const HeldRating& held :
         heldRatings(" AND json_extract(entry, '$.authorId') = ?", {userId})) {
      if (cityOf(held) != location) continue;
      ratings.push_back(held.rating);
      const auto place = integerOf(held.place, "id");
      // Two ratings of one place send the place once; a rating without a live place is sent alone.
      if (place && sent.insert(*place).second) places.push_back(held.place);
    }
    return success(account, {{"mapobjs", std::move(places)},
                             {"recommendations", std::move(ratings)},
                             {"timestamp", account.ts}});
  }

  Answer notifications(const Account& account, const std::string& condition,
                       const base::SqlArgs& args) {
    json list = json::array();
    std::set<std::int64_t> about;
    // The user id is the statement's first value, so `args` has to begin with it and the values of
    // `condition` follow.
    auto row = db.query(
        "SELECT id, type, message, about, mapobj_id, created, status FROM notifications WHERE "
        "user_id = ?" +
            condition + " ORDER BY id",
        args);
    while (row.next()) {
      json entry = {{"id", row.int64Value("id")},
                    {"type", row.int64Value("type")},
                    {"message", row.textValue("message")},
                    {"createdOn", row.int64Value("created")},
                    {"status", row.int64Value("status")},
                    {"textId", 0},
                    {"userIdAbout", row.isNull("about") ? json() : json(row.int64Value("about"))}};
      if (!row.isNull("mapobj_id")) entry["mapobjId"] = row.int64Value("mapobj_id");
      if (!row.isNull("about")) about.insert(row.int64Value("about"));
      list.push_back(std::move(entry));
    }
    return success(account, {{"notifications", std::move(list)},
                             {"users", usersJson({about.begin(), about.end()}, account.userId)}});
  }

  // The community requests: an answer, or nothing for a path not served here.
  std::optional<Answer> communityRequest(const httplib::Request& request, const std::string& path,
                                         const Account& account, const std::string& tokenDigest) {
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    // Empty when the request is not JSON or cannot be parsed, so the handlers find fields missing
    // and need no case of their own for it.
    const json body =
        post && request.get_header_value("Content-Type").find("json") != std::string::npos
            ? base::parseJson(request.body).value_or(json::object())
            : json::object();
    // Cuts the number out from behind the prefix, whose length is `at`: "mapobj/12/images" with 7
    // and "/images" gives 12. `at` has to change with the prefix. A text that cannot be read as a
    // number becomes 0, which is no id, as they begin at 1001.
    const auto number = [&](std::size_t at, const std::string& suffix = {}) {
      return base::CommandLine::parseWholeNumber(path.substr(at, path.size() - at - suffix.size()))
          .value_or(0);
    };
    if (post && path == "user/profile/login") return login(tokenDigest, body);
    if (post && path == "user/profile") return profilePost(account, tokenDigest, body);
    if (post && path == "user/profile/picture") return pictureUpload(account, request.body);
    if (post && (path == "user/profile/verifyemail" || path == "user/profile/reverifyemail" ||
                 startsWith(path, "user/profile/forgotpassword/"))) {
      // No mail leaves this machine: a control request verifies an address.
      return success(account, json::object());
    }
    if (get && startsWith(path, "user/profile/") &&
        path.find('/', std::string("user/profile/").size()) == std::string::npos) {
      // The last part of the path is not read: the answer is the profile of the token's own
      // account.
      return profileGet(account);
    }
    if (post && path == "user/delete") {
      // Clearing the address frees it for a new sign-up, which the unique column would refuse
      // otherwise. The account and its records stay, and the token still leads to them.
      execute("UPDATE profiles SET email = NULL, password = NULL, deleted = 1 WHERE account = ?",
              {account.name});
      return success(account, json::object());
    }
    if (get && matchesNumbered(path, "user/", "")) {
      const auto profile = profileOfUser(number(5));
      if (!profile) return hubFailure(200, 12, "User not found");
      return success(account, {{"user", userJson(*profile, account.userId)}});
    }
    if (post && path == "user/stats") {
      json rows = json::array();
      for (const std::int64_t id : idList(body.value("user", json()))) {
        rows.push_back(
            {{"id", id},
             {"followers", countOf("SELECT COUNT(*) FROM follows WHERE followed = ?", {id})},
             {"following", countOf("SELECT COUNT(*) FROM follows WHERE follower = ?", {id})},
             {"ratings",
              static_cast<std::int64_t>(
                  heldRatings(" AND json_extract(entry, '$.authorId') = ?", {id}).size())}});
      }
      return success(account, std::move(rows));
    }
    if (post && matchesNumbered(path, "user/followingpost/", "")) {
      // 19 is the length of the prefix, here and for the followers below.
      return success(account,
                     usersPage(ids("SELECT followed AS id FROM follows WHERE follower = ? ORDER "
                                   "BY followed",
                                   {number(19)}),
                               body, account.userId));
    }
    if (post && matchesNumbered(path, "user/followerspost/", "")) {
      return success(account,
                     usersPage(ids("SELECT follower AS id FROM follows WHERE followed = ? ORDER "
                                   "BY follower",
                                   {number(19)}),
                               body, account.userId));
    }
    if (post && path == "user/searchpost") {
      // The term is a value of the statement, its wildcards taken as text.
      std::string term;
      // "50%" is searched as "50\%", which together with ESCAPE in the statement matches the sign
      // itself.
      for (const char c : textOf(body, "searchterm")) {
        if (c == '%' || c == '_' || c == '\\') term += '\\';
        term += c;
      }
      // A name matches by any part, an address only as a whole. Accounts without an address are
      // left out, so devices that never signed up do not show.
      return success(
          account,
          usersPage(ids("SELECT a.user_id AS id FROM accounts a JOIN profiles p ON p.account = "
                        "a.name WHERE p.deleted = 0 AND a.user_id != ? AND p.email IS NOT NULL "
                        "AND (json_extract(p.profile, '$.name') LIKE ? ESCAPE '\\' OR p.email = ? "
                        "COLLATE NOCASE) ORDER BY a.user_id",
                        {account.userId, "%" + term + "%", textOf(body, "searchterm")}),
                    body, account.userId));
    }
    if (post && path == "find/friends/email") {
      json users = json::array();
      const std::string emails = textOf(body, "emails");
      // Empty parts between commas are passed over, and so are addresses nobody has. The user
      // asking is not listed as a friend.
      for (std::size_t start = 0; start < emails.size();) {
        const std::size_t comma = std::min(emails.find(',', start), emails.size());
        const std::string email = emails.substr(start, comma - start);
        start = comma + 1;
        if (email.empty()) continue;
        const auto profile = profileWhere("p.email = ? COLLATE NOCASE AND p.deleted = 0", {email});
        if (profile && profile->userId != account.userId) {
          users.push_back(userJson(*profile, account.userId));
        }
      }
      return success(account, {{"users", std::move(users)}});
    }
    if (post && (path == "find/friends/twitter" || path == "find/friends/facebook")) {
      return success(account, {{"users", json::array()}});
    }
    if (post && path == "report") {
      report(account, "report", std::nullopt, request.body);
      return success(account, json::object());
    }
    if (post && matchesNumbered(path, "user/reportAbuse/poiImage/", "")) {
      report(account, "photo", number(26), request.body);
      return success(account, json::object());
    }
    if (post && path == "user/notification/get")
      return notifications(account, "", {account.userId});
    if (post && matchesNumbered(path, "user/notification/", "/get")) {
      // The user id stays in the condition, so the number of another user's notification gives an
      // empty list.
      return notifications(account, " AND id = ?", {account.userId, number(18, "/get")});
    }
    if (post && path == "user/notification/red") {
      for (const std::int64_t id : idList(body.value("notifIds", json()))) {
        // Restricted to the user's own notifications; ids of others in the list change nothing.
        execute("UPDATE notifications SET status = 1 WHERE id = ? AND user_id = ?",
                {id, account.userId});
      }
      return success(account, json::object());
    }
    if (post && path == "user/upload/poiImage") return photoUpload(account, request);
    if (post && matchesNumbered(path, "mapobj/", "/images")) {
      return photoList(account, "i.unique_id = ?", {number(7, "/images")});
    }
    if (post && matchesNumbered(path, "mapobj/", "/imagesCount")) {
      const std::int64_t uniqueId = number(7, "/imagesCount");
      auto first =
          db.query(std::string(kPhotoColumns) + " AND i.unique_id = ? ORDER BY p.image_id LIMIT 1",
                   {uniqueId});
      json reply = {{"likesCount", countOf("SELECT COUNT(*) FROM photos p JOIN photo_places i ON "
                                           "i.image_id = p.image_id WHERE p.deleted = 0 AND "
                                           "i.unique_id = ?",
                                           {uniqueId})}};
      if (first.next()) reply["urlPreview"] = fileUrl("photos", first.textValue("file_name"));
      return success(account, std::move(reply));
    }
    if (get && matchesNumbered(path, "user/", "/poiImages")) {
      return photoList(account, "i.user_id = ?", {number(5, "/poiImages")});
    }
    if (post && matchesNumbered(path, "poiImage/", "/like")) {
      return photoLike(account, number(9, "/like"), body);
    }
    if (get && matchesNumbered(path, "poiImage/", "/likeCount")) {
      // The count stands beside "return" in this answer and not inside it, so it is added after
      // success().
      Answer answer = success(account, json::object());
      answer.body["likesCount"] =
          countOf("SELECT COUNT(*) FROM likes WHERE image_id = ?", {number(9, "/likeCount")});
      return answer;
    }
    if (post && path == "map/discovery") return discovery(account);
    if (post && path == "user/recommendedOfMapPost") return recommendedUsers(account, body);
    if (post && path == "score/mapobj") return placeScores(account, body);
    if (get && matchesNumbered(path, "user/", "/recommendationplaces")) {
      return userRatingPlaces(account, number(5, "/recommendationplaces"));
    }
    if (post && matchesNumbered(path, "user/", "/recommendationspost")) {
      return userRatings(account, number(5, "/recommendationspost"), request.body);
    }
    if (post && path == "user/booking/checkavailability") return availability(account, body);
    if (post && path == "user/booking/hoteldescriptionPhotos") return hotelPhotos(account, body);
    if (post && path == "user/upload/bin") {
      keepUpload(account, "usage", request.body);
      return success(account, json::object());
    }
    // Tells serveHubRequest() to roll back and answer 404.
    return std::nullopt;
  }

  // GET "files/<users|photos>/<name>": a kept picture or photo;
  // "files/hotels/<unique id>/<name>": a hotel's photo.
  Answer keptFile(const std::string& path) {
    // 6 is the length of "files/". In "files/hotels/1200034/1-front.png" the folder is first
    // "hotels"; the branch below extends it to "hotels/1200034" and moves `slash` on, so that the
    // name is "1-front.png".
    auto slash = path.find('/', 6);
    std::string folder = slash == std::string::npos ? "" : path.substr(6, slash - 6);
    if (folder == "hotels" && slash != std::string::npos) {
      const auto next = path.find('/', slash + 1);
      const std::string hotel =
          next == std::string::npos ? "" : path.substr(slash + 1, next - slash - 1);
      // Digits alone, so this part cannot be ".." or name a folder elsewhere.
      if (!isDigits(hotel)) return hubFailure(404, 404, "no such file");
      folder += "/" + hotel;
      slash = next;
    }
    const std::string name = slash == std::string::npos ? "" : path.substr(slash + 1);
    // Only these folders are served. A further slash in the rest of the path ends up in the name
    // and is refused there.
    if ((folder != "users" && folder != "photos" && !startsWith(folder, "hotels/")) ||
        !isSafeFileName(name)) {
      return hubFailure(404, 404, "no such file");
    }
    auto bytes = base::files::readFile(filesDirectory() + "/" + folder + "/" + name);
    if (!bytes) return hubFailure(404, 404, "no such file");
    Answer answer;
    answer.raw = std::move(*bytes);
    // Profile pictures are PNG; a photo is JPEG unless it starts as a PNG
    // does (the demo's hotel photos are drawn as PNG).
    const bool png = answer.raw.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8));
    answer.contentType = folder == "users" || png ? "image/png" : "image/jpeg";
    return answer;
  }

  Answer verifyControl(const httplib::Request& request) {
    const auto body = base::parseJson(request.body);
    if (!body || !body->is_object()) return controlRefusal(400, "not a JSON object");
    const std::string email = textOf(*body, "email");
    if (email.empty()) return controlRefusal(400, "no \"email\"");
    // Runs outside a transaction, so the update is kept at once. It succeeds for an unknown
    // address too, and the number of changed rows tells the two cases apart.
    if (!db.update("UPDATE profiles SET verified = 1 WHERE email = ? COLLATE NOCASE", {email}) ||
        db.changes() == 0) {
      return controlRefusal(404, "no account with that address");
    }
    return controlAnswer({{"success", true}});
  }

  Answer notifyControl(const httplib::Request& request) {
    const auto body = base::parseJson(request.body);
    if (!body || !body->is_object()) return controlRefusal(400, "not a JSON object");
    std::optional<Profile> profile;
    // An id goes before an address, and with neither the default account is meant. An id that is
    // no user is refused below and does not fall back to the address.
    if (const auto userId = integerOf(*body, "userId")) {
      profile = profileOfUser(*userId);
    } else if (const std::string email = textOf(*body, "email"); !email.empty()) {
      profile = profileWhere("p.email = ? COLLATE NOCASE", {email});
    } else {
      profile = profileOf(options.defaultAccount);
    }
    const std::string message = textOf(*body, "message");
    if (!profile) return controlRefusal(404, "no such user");
    if (message.empty()) return controlRefusal(400, "no \"message\"");
    // Uses db.update() and not notify(), whose exception would meet no rollback here. The id of
    // the new row is read right after it for the answer.
    if (!db.update("INSERT INTO notifications (user_id, type, message, about, mapobj_id, created, "
                   "status) VALUES (?, ?, ?, ?, NULL, ?, 0)",
                   {profile->userId, integerOf(*body, "type").value_or(kMessageNotification),
                    message, integerOf(*body, "about"), nowSeconds()})) {
      return controlRefusal(500, "the store refused the notification");
    }
    return controlAnswer({{"success", true}, {"id", db.lastInsertRowId()}});
  }

  // --- The hotel-booking partner ---------------------------------------------------------

  // A hotel the partner offers: a place of a map's add-on database with a
  // page on the partner's site and a price range.
  struct Hotel {
    std::int64_t mapId = 0;
    std::int64_t id = 0;  // in the add-on database (the catalogue id)
    std::string name;
    std::int64_t priceMin = 0;
    std::int64_t priceMax = 0;
    std::string currency;
    double reviewsScore = 0;
    // The part of the address behind "booking/hotel/", by which bookingPage() finds the hotel
    // again.
    std::string page;
    // The map's id times 100000 plus the catalogue id, as maps searched
    // through the offline index name their places.
    std::int64_t uniqueId() const { return mapId * 100000 + id; }
  };

  // The partner's hotels of a map, best reviewed first; none for a map
  // without an add-on database.
  std::vector<Hotel> hotelsOf(std::int64_t mapId) const {
    std::vector<Hotel> hotels;
    const auto file = options.hotelDatabases.find(mapId);
    if (file == options.hotelDatabases.end()) return hotels;
    base::Database addon;
    // Treated like a map without hotels; the reason is found in the log alone.
    if (!addon.open(file->second, base::OpenMode::ReadOnly)) {
      base::logWarning(kLog) << "cannot open the hotels of map " << mapId << ": "
                             << addon.lastErrorMessage();
      return hotels;
    }
    // Takes the rows that have a page and both prices, as the answers need them. The id settles
    // equal scores, which keeps the ranking the same from call to call.
    auto rows = addon.query(
        "SELECT MM_OBJECT_ID, OBJECT_NAME, PRICE_MIN, PRICE_MAX, CURRENCY, REVIEWS_SCORE, URL "
        "FROM MM_OBJECT WHERE URL IS NOT NULL AND URL <> '' AND PRICE_MIN IS NOT NULL AND "
        "PRICE_MAX IS NOT NULL ORDER BY REVIEWS_SCORE DESC, MM_OBJECT_ID");
    while (rows.next()) {
      Hotel hotel;
      hotel.mapId = mapId;
      hotel.id = rows.int64Value("MM_OBJECT_ID");
      hotel.name = rows.textValue("OBJECT_NAME");
      hotel.priceMin = rows.int64Value("PRICE_MIN");
      hotel.priceMax = rows.int64Value("PRICE_MAX");
      hotel.currency = rows.getText("CURRENCY").value_or("EUR");
      hotel.reviewsScore = rows.doubleValue("REVIEWS_SCORE");
      hotel.page = rows.textValue("URL");
      hotels.push_back(std::move(hotel));
    }
    return hotels;
  }

  // The hotel that `matches`, of any map.
  std::optional<Hotel> findHotel(const std::function<bool(const Hotel&)>& matches) const {
    // Maps are tried one after another and the first hit counts. A catalogue id that occurs on two
    // maps therefore gives the hotel of the map that comes first; a unique id contains the map.
    for (const auto& [mapId, file] : options.hotelDatabases) {
      for (Hotel& hotel : hotelsOf(mapId)) {
        if (matches(hotel)) return std::move(hotel);
      }
    }
    return std::nullopt;
  }

  // The addresses of a hotel's photos: the files of "hotels/UNIQUE_ID/" in
  // the files folder, by name.
  std::vector<std::string> hotelPhotoUrls(std::int64_t uniqueId) const {
    std::vector<std::string> names;
    const std::string folder = "hotels/" + std::to_string(uniqueId);
    std::error_code error;
    // With `error` passed in, a folder that does not exist gives an empty range instead of an
    // exception, so a hotel without photos gets an empty list.
    for (const auto& entry :
         std::filesystem::directory_iterator(filesDirectory() + "/" + folder, error)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file(error) && isSafeFileName(name)) names.push_back(name);
    }
    // A directory has no fixed order, and availability() shows the first photo. Sorting puts
    // "1-front.png" before "2-room.png".
    std::sort(names.begin(), names.end());
    for (std::string& name : names) name = fileUrl(folder, name);
    return names;
  }

  // "user/booking/checkavailability": every hotel of the map has rooms for a
  // stay from today on; a row per hotel with the prices of its range for the
  // stay's nights. A stay that cannot be read, has no night or begins in the
  // past is refused (400), a map without hotels is unknown (404).
  Answer availability(const Account& account, const json& body) {
    const auto text = [&](const char* key) {
      const auto found = body.find(key);
      return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const auto checkIn = dayOf(text("startDate"));
    const auto checkOut = dayOf(text("endDate"));
    const auto guests = integerOf(body, "max_persons");
    const auto mapId = integerOf(body, "mapId");
    // Checked before the values are used below; the later tests rely on both days being there.
    if (!checkIn || !checkOut) {
      return hubFailure(400, 400, "\"startDate\" and \"endDate\" must be days (yyyy-MM-dd)");
    }
    if (!guests || *guests < 1) return hubFailure(400, 400, "no guests (\"max_persons\")");
    if (!mapId) return hubFailure(400, 400, "no \"mapId\"");
    if (*checkIn < localToday()) return hubFailure(400, 400, "the stay begins in the past");
    // Both are whole days, so the difference is the number of nights: from the 3rd to the 5th is
    // 2. The same day gives 0 and an earlier check-out a negative number, both refused next.
    const auto nights = (*checkOut - *checkIn).count();
    if (nights < 1) return hubFailure(400, 400, "the stay has no night");
    if (nights > 365) return hubFailure(400, 400, "the stay is longer than a year");
    const std::vector<Hotel> hotels = hotelsOf(*mapId);
    // Also the answer when the map's database could not be opened.
    if (hotels.empty()) return hubFailure(404, 404, "no hotels on map " + std::to_string(*mapId));
    json rows = json::array();
    std::int64_t ranking = 0;
    for (const Hotel& hotel : hotels) {
      const auto photos = hotelPhotoUrls(hotel.uniqueId());
      // A row is an array, so the position gives a value its meaning and the order must stay. A
      // range of 80 to 120 for 3 nights gives 240 and 360. The rank counts from 1 in the order of
      // hotelsOf(), and a hotel without photos has null in the photo's place.
      rows.push_back({std::to_string(hotel.id), hotel.priceMin * nights, hotel.priceMax * nights,
                      ++ranking, 1 + hotel.id % 5, 1, 1,
                      photos.empty() ? json(nullptr) : json(photos.front()), hotel.currency,
                      std::to_string(hotel.uniqueId())});
    }
    return success(account, std::move(rows));
  }

  // "user/booking/hoteldescriptionPhotos": the photo addresses of one hotel,
  // named by its unique id ("uniqueIds") or its catalogue id ("hotelIds") as
  // a decimal text; an id of no hotel is unknown (404).
  Answer hotelPhotos(const Account& account, const json& body) {
    // When both keys are sent, "uniqueIds" counts.
    const bool byUniqueId = body.contains("uniqueIds");
    const auto found = body.find(byUniqueId ? "uniqueIds" : "hotelIds");
    if (found == body.end() || !found->is_string() || !isDigits(found->get<std::string>())) {
      return hubFailure(400, 400, "no hotel id (\"uniqueIds\" or \"hotelIds\")");
    }
    const std::string asked = found->get<std::string>();
    const auto id = base::CommandLine::parseWholeNumber(asked);
    // Digits alone can still be too many for a number.
    if (!id) return hubFailure(400, 400, "the hotel id is not a number");
    const auto hotel = findHotel([&](const Hotel& candidate) {
      return (byUniqueId ? candidate.uniqueId() : candidate.id) == *id;
    });
    if (!hotel) return hubFailure(404, 404, "no hotel " + asked);
    // Keyed by the id exactly as the request wrote it, so the program finds it under the text it
    // sent.
    return success(account, {{"images", {{asked, hotelPhotoUrls(hotel->uniqueId())}}}});
  }

  // GET "booking/hotel/PAGE": the partner's page of a hotel, with the stay
  // the link's query carries.
  Answer bookingPage(const httplib::Request& request, const std::string& path) {
    const std::string page = path.substr(std::string("booking/hotel/").size());
    const auto hotel = findHotel([&](const Hotel& candidate) { return candidate.page == page; });
    if (!hotel) return hubFailure(404, 404, "no hotel has the page " + page);
    // Joins the two parts of the query without padding: "2030-05" and "7" give "2030-05-7". The
    // text comes from the link and goes into the page, so it is escaped. If a part is missing the
    // day is empty.
    const auto day = [&](const char* which) {
      const std::string monthDay = request.get_param_value(std::string(which) + "_monthday");
      const std::string yearMonth = request.get_param_value(std::string(which) + "_year_month");
      return monthDay.empty() || yearMonth.empty() ? std::string()
                                                   : base::htmlEscaped(yearMonth + "-" + monthDay);
    };
    const std::string checkIn = day("checkin");
    const std::string checkOut = day("checkout");
    const std::string name = base::htmlEscaped(hotel->name);
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Booking: " + name +
        "</title></head>\n<body>\n<h1>" + name + "</h1>\n";
    // Dates are shown if both are there; half a stay is treated like none.
    if (!checkIn.empty() && !checkOut.empty()) {
      html += "<p>Check-in: " + checkIn + "<br>Check-out: " + checkOut + "</p>\n";
    } else {
      html += "<p>No dates chosen yet.</p>\n";
    }
    html += "<p>Rooms from " + std::to_string(hotel->priceMin) + " to " +
            std::to_string(hotel->priceMax) + " " + base::htmlEscaped(hotel->currency) +
            " a night.</p>\n<p>The local booking partner's page: nothing is booked here.</p>\n"
            "</body></html>\n";
    Answer answer;
    answer.raw = std::move(html);
    answer.contentType = "text/html; charset=utf-8";
    return answer;
  }

  // --- Requests ------------------------------------------------------------------------

  Answer hubRequest(const httplib::Request& request, const std::string& path) {
    const std::string token = request.get_param_value("access_token");
    if (token.empty()) return hubFailure(400, 400, "no access token");
    const std::string installation = request.get_param_value("installation_uuid");
    // The token itself is not stored. The same digest is formed in failControl(), so a fault
    // ordered for a token is found here.
    const std::string digest = crypto::toHex(crypto::sha256(token));

    // A fault limited to a path is limited to the paths below it too
    // ("user/sync" holds "user/sync/1700000000").
    std::vector<std::string> limits = {path};
    // Cuts the path back at its slashes, the longest first. "user/sync/17" gives "user/sync/17",
    // "user/sync" and "user", and the empty limit added below matches faults without a path.
    for (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
      limits.push_back(path.substr(0, slash));
    }
    limits.emplace_back();
    std::optional<Fault> fault;
    for (const std::string& who : {"installation:" + installation, "token:" + digest}) {
      for (const std::string& limited : limits) {
        const auto found = faults.find(faultKey(who, limited));
        // The first fault found is the one played: the installation goes before the token, and a
        // longer path before a shorter one. The others are passed over without using up one of
        // their times.
        if (found == faults.end() || fault) continue;
        fault = found->second;
        // A fault with times 2 goes to 1 at the first request and is erased at the second, which
        // still fails through the copy taken above.
        if (found->second.times && --*found->second.times <= 0) faults.erase(found);
      }
    }
    // Fails before the store is touched, so the request leaves no trace there, not even a row for
    // a new token.
    if (fault && !fault->lost) {
      return hubFailure(fault->status, fault->code, "the stand-in was told to fail this request");
    }
    Answer served = serveHubRequest(request, path, digest, installation);
    // The request has been committed by now. Replacing its answer makes the device send it again,
    // which is how the handling of repeats can be tried.
    if (fault) return hubFailure(502, 502, "the answer was lost after the Hub served the request");
    return served;
  }

  Answer serveHubRequest(const httplib::Request& request, const std::string& path,
                         const std::string& digest, const std::string& installation) {
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    // The route is chosen before the transaction begins, so a request that fits none does not open
    // one.
    enum class Route {
      Pull,
      Push,
      Sync,
      PlacesPull,
      UniqueIds,
      EmptyObject,
      Null,
      PhotoDelete,
      Community
    };
    std::optional<Route> route;
    std::optional<std::int64_t> since;
    if (get && path == "user/pull") {
      route = Route::Pull;
    } else if (post && path == "user/push") {
      route = Route::Push;
    } else if (post && matchesNumbered(path, "user/sync/", "")) {
      route = Route::Sync;
      // The digits are there already; what can fail is a number too large to hold.
      since = base::CommandLine::parseWholeNumber(path.substr(10));
      if (!since) return hubFailure(400, 400, "the time stamp is not a number");
    } else if (post && path == "mapobj/pull") {
      route = Route::PlacesPull;
    } else if (post && path == "converter/hubIdToUid") {
      route = Route::UniqueIds;
    } else if ((post &&
                (path == "user/notification/setting/set" || path == "user/profile/device/info" ||
                 path == "user/profile/device/remove")) ||
               (get && (path == "user/whoami" || path == "user/notification/setting/get"))) {
      route = Route::EmptyObject;
    } else if (get && (path == "app/promoFreeAppADay" || path == "app/promoThirdParty")) {
      route = Route::Null;
    } else if (post && matchesNumbered(path, "user/delete/poiImage/", "")) {
      route = Route::PhotoDelete;
    } else if (get || post) {
      // Answered by communityRequest(), or 404 there.
      route = Route::Community;
    }
    // Reached by methods other than GET and POST, which have no route.
    if (!route) return hubFailure(404, 404, "no such Hub request: " + path);

    if (!db.beginTransaction()) return hubFailure(500, 500, "the store is not available");
    try {
      // Inside the transaction, so an account made for a new token vanishes if the request fails.
      const Account account = accountOf(digest, installation);
      Answer answer;
      switch (*route) {
        case Route::Pull:
          answer = pull(account);
          break;
        case Route::Push:
          answer = changeSet(account, request.body, std::nullopt);
          break;
        case Route::Sync:
          answer = changeSet(account, request.body, since);
          break;
        case Route::PlacesPull:
          answer = success(account, {{"mapobjs", json::array()}, {"timestamp", account.ts}});
          break;
        case Route::UniqueIds:
          answer = success(account, {{"uids", json::array()}});
          break;
        case Route::EmptyObject:
          answer = success(account, json::object());
          break;
        case Route::Null:
          answer = success(account, nullptr);
          break;
        case Route::PhotoDelete:
          // A number that cannot be read becomes 0, which makes deletePhoto() go by the file name.
          deletePhoto(account, base::CommandLine::parseWholeNumber(path.substr(21)).value_or(0),
                      request.get_param_value("f"));
          answer = success(account, json::object());
          break;
        case Route::Community:
          if (auto served = communityRequest(request, path, account, digest)) {
            answer = std::move(*served);
          } else {
            // Undoes what accountOf() wrote, so asking for an unknown path does not create an
            // account.
            db.rollback();
            return hubFailure(404, 404, "no such Hub request: " + path);
          }
          break;
      }
      // A handler that returns a hubFailure() also comes here, and what was written before is
      // kept: after a refused log-in the new token still has its account. To undo the work, a
      // handler has to throw.
      if (!db.commit()) throw ApplyFailed("the commit failed");
      return answer;
    } catch (const std::exception& failure) {
      // ApplyFailed, or a value the store could not take.
      db.rollback();
      base::logWarning(kLog) << "a request failed, nothing of it was kept: " << failure.what();
      return hubFailure(500, 500, failure.what());
    }
  }

  Answer failControl(const httplib::Request& request) {
    const auto body = base::parseJson(request.body);
    if (!body || !body->is_object()) return controlRefusal(400, "not a JSON object");
    const auto code = integerOf(*body, "code");
    if (!code) return controlRefusal(400, "no \"code\"");
    std::string who;
    // The installation counts if both are given. The keys built here must have the same form as
    // those hubRequest() looks up.
    if (const auto found = body->find("installation"); found != body->end() && found->is_string()) {
      who = "installation:" + found->get<std::string>();
    } else if (const auto token = body->find("token"); token != body->end() && token->is_string()) {
      who = "token:" + crypto::toHex(crypto::sha256(token->get<std::string>()));
    } else {
      return controlRefusal(400, "no \"installation\" or \"token\"");
    }
    std::string limited;
    if (const auto found = body->find("path"); found != body->end()) {
      if (!found->is_string()) return controlRefusal(400, "\"path\" is not a text");
      // Leading slashes are removed as for a request's path, otherwise "/user/sync" would match
      // nothing. Without "path" the limit is empty and the fault holds for the whole Hub.
      limited = hubPath(found->get<std::string>());
    }
    const std::string key = faultKey(who, limited);
    // Clears the fault of exactly this device and path; one set with another path stays.
    if (*code == 0) {
      faults.erase(key);
      return controlAnswer({{"success", true}});
    }
    Fault fault;
    fault.code = *code;
    // If it is left out the failure goes out as HTTP 200 with "success" false, like the Hub's own
    // refusals.
    if (body->contains("status")) {
      const auto status = integerOf(*body, "status");
      if (!status || *status < 400 || *status > 599) {
        return controlRefusal(400, "\"status\" is not an HTTP failure status");
      }
      fault.status = static_cast<int>(*status);
    }
    fault.lost = isTrue(*body, "lost");
    // If it is left out the fault lasts until it is cleared or replaced.
    if (body->contains("times")) {
      fault.times = integerOf(*body, "times");
      if (!fault.times || *fault.times <= 0) {
        return controlRefusal(400, "\"times\" is not a positive number");
      }
    }
    // Replaces a fault with the same key, its remaining times included.
    faults[key] = fault;
    return controlAnswer({{"success", true}});
  }

  Answer stateControl(const httplib::Request& request) {
    // Reads an account without creating it; one that no device has joined yet gives 404.
    const std::string name =
        request.has_param("account") ? request.get_param_value("account") : options.defaultAccount;
    const auto ts = db.queryInt64("SELECT ts FROM accounts WHERE name = ?", {name});
    if (!ts) return controlRefusal(404, "no account " + name);
    json state = {{"timestamp", *ts},
                  {"places", json::array()},
                  {"lists", json::array()},
                  {"memberships", json::array()},
                  {"bookmarks", json::array()},
                  {"attributes", json::array()},
                  {"recommendations", json::array()},
                  {"photos", json::array()},
                  {"following", json::array()}};
    // The names used in this answer differ from the sections of a change set. at() throws for a
    // kind that is missing here, so a new kind has to be added to this table as well as to
    // kSections.
    const std::map<std::string, const char*> keys = {
        {kPlace, "places"},       {kList, "lists"},           {kMembership, "memberships"},
        {kBookmark, "bookmarks"}, {kAttribute, "attributes"}, {kRating, "recommendations"}};
    for (const Record& record :
         records("SELECT kind, id1, id2, entry, deleted FROM records WHERE account = ? AND "
                 "deleted = 0 ORDER BY kind, id1, id2",
                 {name})) {
      state[keys.at(record.kind)].push_back(sentForm(record));
    }
    auto photos = db.query(
        "SELECT image_id, file_name FROM photos WHERE account = ? AND deleted = 0 ORDER BY "
        "image_id",
        {name});
    while (photos.next()) {
      state["photos"].push_back({{"imageId", photos.int64Value("image_id")},
                                 {"fileName", photos.textValue("file_name")}});
    }
    photos = base::ResultSet();
    // The Hub ids of the users the account's user follows.
    auto follows = db.query(
        "SELECT f.followed FROM follows f JOIN accounts a ON a.user_id = f.follower WHERE "
        "a.name = ? ORDER BY f.followed",
        {name});
    while (follows.next()) state["following"].push_back(follows.int64Value("followed"));
    return controlAnswer(std::move(state));
  }

  Answer answer(const httplib::Request& request) {
    // Tested before the lock is taken and before anything of the request is read.
    if (!isLoopbackAddress(request.remote_addr)) {
      return hubFailure(403, 403, "only loopback peers are served");
    }
    const std::string path = hubPath(request.path);
    // Held until the answer is complete, which is what lets the handlers below use the store
    // without locking. A slow request therefore holds up the others.
    std::lock_guard lock(storeMutex);
    // These paths are dealt with before hubRequest(), so they need no access token and planned
    // faults do not affect them.
    if (path == "control/fail" && request.method == "POST") return failControl(request);
    if (path == "control/state" && request.method == "GET") return stateControl(request);
    if (path == "control/verify" && request.method == "POST") return verifyControl(request);
    if (path == "control/notify" && request.method == "POST") return notifyControl(request);
    if (startsWith(path, "files/") && request.method == "GET") return keptFile(path);
    if (startsWith(path, "booking/hotel/") && request.method == "GET") {
      return bookingPage(request, path);
    }
    // Keeps a mistyped control request from being treated as a request to the Hub.
    if (startsWith(path, "control/")) return controlRefusal(404, "no such control");
    return hubRequest(request, path);
  }

  void serve(const httplib::Request& request, httplib::Response& response) {
    Answer reply;
    try {
      reply = answer(request);
    } catch (const std::exception& error) {
      // Nothing may escape into the server's thread.
      reply = hubFailure(500, 500, error.what());
    }
    response.status = reply.status;
    if (!reply.contentType.empty()) {
      response.set_content(reply.raw, reply.contentType);
    } else {
      response.set_content(reply.body.dump(), "application/json");
    }
    // Made from the path without its query, so the access token does not get into the line.
    std::string line = request.method + " " + request.path + " -> " + std::to_string(reply.status) +
                       (reply.success ? " success" : " failure");
    if (reply.code) line += ", code " + std::to_string(*reply.code);
    std::function<void(const std::string&)> notify;
    {
      std::lock_guard lock(observerMutex);
      // Copied and called after the lock is released, so that an observer may set another one
      // without blocking itself.
      notify = observer;
    }
    // Runs on the server's thread before the response is sent, so a slow observer delays the
    // client. storeMutex is free again by now.
    if (notify) notify(line);
  }

  // Can be run on a file that exists: the tables are created if missing and the id counter is not
  // reset, so ids go on where they stopped. After a failure the database is closed again and
  // start() can be repeated.
  base::Status openStore() {
    if (!db.open(options.databasePath)) {
      return base::Status::failure("cannot open " + options.databasePath + ": " +
                                   db.lastErrorMessage());
    }
    // A kill keeps every committed change set (only a power loss could lose
    // the last ones).
    if (!db.execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") ||
        !db.execute(kSchema) ||
        !db.update("INSERT OR IGNORE INTO counters (name, value) VALUES ('hubId', ?)",
                   {kFirstHubId - 1})) {
      // Taken while the database is still open.
      const std::string error = db.lastErrorMessage();
      db.close();
      return base::Status::failure("cannot set up " + options.databasePath + ": " + error);
    }
    return {};
  }
};

// Takes over the options alone; the file and the port are not touched before start().
HubStandIn::HubStandIn(HubStandInOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

HubStandIn::~HubStandIn() {
  // The thread has to be joined before Impl goes, since the request handlers refer to it.
  stop();
}

base::Status HubStandIn::start() {
  Impl& impl = *impl_;
  // Asked first, because opening the store again under a running server would disturb its
  // requests.
  if (impl.server) return base::Status::failure("already started");
  if (!isLoopbackAddress(impl.options.bindAddress)) {
    return base::Status::failure("refusing to listen on " + impl.options.bindAddress +
                                 ": only a loopback address is served");
  }
  {
    std::lock_guard lock(impl.storeMutex);
    if (const base::Status opened = impl.openStore(); !opened.ok()) return opened;
  }
  auto server = std::make_unique<httplib::Server>();
  // Holds a reference to Impl, which stays valid because the destructor stops the server first.
  // The methods registered below share this one handler, and answer() tells them apart.
  auto entry = [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.serve(request, response);
  };
  server->Get(".*", entry);
  server->Post(".*", entry);
  server->Put(".*", entry);
  server->Delete(".*", entry);
  server->set_payload_max_length(kMaxBodyBytes);
  // A restart may take the port over from connections that wait out their
  // close, but never shares it with a running server.
  server->set_socket_options([](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // One request per connection, so that stopping never waits for an idle keep-alive.
  server->set_keep_alive_max_count(1);
  int port = impl.options.port;
  if (port == 0) {
    port = server->bind_to_any_port(impl.options.bindAddress);
  } else if (!server->bind_to_port(impl.options.bindAddress, port)) {
    // Gives both ways of binding the same sign of failure for the test below.
    port = -1;
  }
  if (port <= 0) {
    // Closes what openStore() opened, so a failed start leaves nothing open and can be tried
    // again.
    std::lock_guard lock(impl.storeMutex);
    impl.db.close();
    return base::Status::failure("cannot listen on " + impl.options.bindAddress + " port " +
                                 std::to_string(impl.options.port));
  }
  impl.port = port;
  impl.server = std::move(server);
  // Needs `port`, and must be set before the thread starts: requests read it without a lock of
  // their own.
  impl.baseUrl = url();
  impl.thread = std::thread([&impl] { impl.server->listen_after_bind(); });
  // stop() only takes effect once the accept loop runs, so wait for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits up to 10 seconds, so a server that does not come up cannot hang the caller.
  while (!impl.server->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  return {};
}

void HubStandIn::stop() {
  Impl& impl = *impl_;
  // Makes a second call do nothing, such as the destructor's after an explicit stop().
  if (!impl.server) return;
  impl.server->stop();
  // Joined before the store is closed, so no request is left that could use it. An observer must
  // not call stop(), because the join would wait for the very request it runs in.
  if (impl.thread.joinable()) impl.thread.join();
  impl.server.reset();
  std::lock_guard lock(impl.storeMutex);
  impl.db.close();
}

base::Result<std::size_t> HubStandIn::drawHotelPhotos() {
  // Reads the options and the maps' databases and needs neither a running server nor the store.
  const Impl& impl = *impl_;
  std::size_t drawn = 0;
  for (const auto& [mapId, file] : impl.options.hotelDatabases) {
    for (const Impl::Hotel& hotel : impl.hotelsOf(mapId)) {
      const std::string folder =
          impl.filesDirectory() + "/hotels/" + std::to_string(hotel.uniqueId());
      // The running count serves as the colour index, so hotels that follow each other get
      // different walls, across maps as well.
      const auto front = drawHotelFront(drawn);
      const auto room = drawHotelRoom(drawn);
      if (!front || !room) return base::Result<std::size_t>::failure("cannot draw a hotel photo");
      // Clears older photos, which would otherwise be listed beside the new ones. The pictures are
      // drawn before this, so a failed drawing leaves the old ones in place.
      base::files::removeAll(folder);
      // The number at the front of the names decides the order in hotelPhotoUrls(), and with it
      // that the front is the photo shown first.
      if (!base::files::createDirectories(folder) ||
          !base::files::writeFileAtomically(folder + "/1-front.png", *front) ||
          !base::files::writeFileAtomically(folder + "/2-room.png", *room)) {
        return base::Result<std::size_t>::failure("cannot write the photos of hotel " +
                                                  std::to_string(hotel.uniqueId()) + " in " +
                                                  folder);
      }
      ++drawn;
    }
  }
  return drawn;
}

std::string HubStandIn::filesDirectory() const {
  return impl_->filesDirectory();
}

int HubStandIn::port() const {
  return impl_->port;
}

std::string HubStandIn::url() const {
  const std::string& host = impl_->options.bindAddress;
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(impl_->port) + "/";
}

void HubStandIn::setRequestObserver(std::function<void(const std::string&)> observer) {
  // May be called while the server runs; a request that has already copied the old observer still
  // uses it.
  std::lock_guard lock(impl_->observerMutex);
  impl_->observer = std::move(observer);
}

void HubStandIn::setApplyHookForTesting(std::function<bool(std::size_t)> hook) {
  // Waits for the request being served, so a change set does not change hooks halfway.
  std::lock_guard lock(impl_->storeMutex);
  impl_->applyHook = std::move(hook);
}

}  // namespace hubstand

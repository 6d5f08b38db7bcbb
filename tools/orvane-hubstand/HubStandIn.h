#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/base/Status.h"

namespace hubstand {

// What a stand-in serves and where.
struct HubStandInOptions {
  // The SQLite file that holds every account; made when missing.
  std::string databasePath;
  // 0: a free port.
  int port = 0;
  // Only a loopback address is accepted ("127.0.0.1", any 127.x.y.z, "::1").
  std::string bindAddress = "127.0.0.1";
  // The account that a token not seen before joins.
  std::string defaultAccount = "traveller";
  // A token not seen before gets an account of its own instead (a device
  // that has not logged in is a user of its own, as on the real Hub).
  bool accountPerToken = false;
  // A new or changed e-mail address counts as verified at once (no mail
  // leaves this machine); else POST "control/verify" verifies one.
  bool verifyNewAccounts = false;
  // Where user pictures and place photos are kept ("users/", "photos/");
  // empty: the database's path followed by ".files".
  std::string filesDirectory;
  // The hotel-booking partner's hotels: by map id, the map's add-on database
  // (its places with a page and a price range are the partner's hotels).
  std::map<std::int64_t, std::string> hotelDatabases;
};

// A Hub with accounts and state, for trying the sync of several devices of
// one account on one machine.
//
// Accounts are found by access token (the query's "access_token"): a token
// not seen before joins the default account, and that binding is stored
// (as a digest of the token, never the token). Each account has its places,
// lists, list memberships, bookmarks, notes and colours and ratings, each
// record with the account's time stamp of its last change; a deletion is kept
// as a tombstone so that "user/sync/TS" can report it. An account's time stamp
// follows the wall clock in seconds but grows by at least one with every
// committed change set. A change set is applied in one transaction: a kill at
// any moment keeps all of it or nothing. A re-sent new record (a place, list
// or rating whose acknowledgement was lost, sent again with its client id,
// changed or deleted since) is the record the first sending made; so is a
// re-sent photo upload (known by its file name), and a photo deleted by its
// file name ("user/delete/poiImage/0?f=NAME") is the one uploaded with it.
// A map place (one with a unique or catalogue id, not made by a user) has
// one Hub id for every account. A sync or pull answer also carries, whole,
// the ratings and agreements of the users the account follows, the ratings
// those agreements agree with, their authors and places: a device holds a
// followed user's ratings without asking for them.
//
// Hub paths: "user/pull", "user/push", "user/sync/TS", "mapobj/pull" and the
// other requests of a sync; the accounts' requests (sign-up, e-mail log-in,
// password and address change, profile and picture, search, follows through
// the change set's "following", followers and following); place photos
// (upload, lists, likes, reports, deletion), kept in the files folder and
// served as "files/photos/NAME" and "files/users/ID.png"; notifications
// (a follow, an agreement with a rating and a photo like post one); the
// tour, the recommended users and the place scores from the ratings held;
// reports and usage uploads, kept in the database. As the hotel-booking
// partner behind the Hub: every hotel of a map's add-on database has rooms
// for a stay from today on ("user/booking/checkavailability", the prices of
// its range for the stay's nights), its photos are the files of
// "hotels/UNIQUE_ID/" in the files folder ("user/booking/hoteldescriptionPhotos",
// served as "files/hotels/UNIQUE_ID/NAME"), and "GET /booking/hotel/PAGE"
// is the partner's page of the hotel of that page, saying the stay the
// link carries (the program's booking partner address is the stand-in's
// followed by "booking"). Any other path answers
// HTTP 404 with a failure envelope. Passwords are kept as salted digests.
// Control paths (not part of the Hub): "POST /control/fail",
// "GET /control/state", "POST /control/verify" {"email"} and
// "POST /control/notify" {"userId" or "email", "message"[, "type"]} (see
// README.md); a failure can be limited to one Hub path, answer an HTTP status
// (401: the session refused) or let the request be served and lose its
// answer.
//
// Requests are served on the server's own threads, one at a time; the
// object's calls may come from any thread.
class HubStandIn {
 public:
  explicit HubStandIn(HubStandInOptions options);
  // Stops the server if it runs.
  ~HubStandIn();
  HubStandIn(const HubStandIn&) = delete;
  HubStandIn& operator=(const HubStandIn&) = delete;

  // Opens the database and starts listening; fails (and serves nothing) on a
  // non-loopback address, a database that cannot be opened or a busy port.
  base::Status start();
  // Stops listening and waits for the requests under way. Idempotent.
  void stop();

  // The port listened on (0 before start()).
  int port() const;
  // "http://127.0.0.1:PORT/": the Hub's address as the program's "HUB_URL".
  std::string url() const;

  // Where pictures and photos are kept: the options' folder, else the
  // database's path with ".files".
  std::string filesDirectory() const;

  // For a demonstration without partner photos: draws a front and a room
  // ("1-front.png", "2-room.png", in a colour of the hotel's own) for every
  // hotel it offers, in place of the files of the hotel's photo folder. The
  // number of hotels drawn; a failure when a photo could not be written.
  base::Result<std::size_t> drawHotelPhotos();

  // Called after each request, on a server thread, with one line:
  // "<METHOD> <path> -> <HTTP status> <success|failure[, code N]>" (never the
  // query: it holds the access token).
  void setRequestObserver(std::function<void(const std::string&)> observer);
  // Called before each record of a change set is written, with the number of
  // records written so far; returning false fails the change set there (the
  // request is answered HTTP 500 and nothing of it stays). For tests.
  void setApplyHookForTesting(std::function<bool(std::size_t)> hook);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether `address` (a numeric IPv4 or IPv6 address, as a peer's or a bind
// address) is a loopback address.
bool isLoopbackAddress(const std::string& address);

}  // namespace hubstand

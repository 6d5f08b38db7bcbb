#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubResponse.h"
#include "platform/net/Http.h"

namespace base {
class ResultSet;
}
namespace net {
class HttpClient;
}
class ORVMapObject;

// The Hub data facade. This part holds what every Hub request shares (the
// request forms and the one way a request is run and its reply read) and the
// one reader of the place cache, the Hub database's table MapObject.
//
// Requests run synchronously on the calling thread (never the main thread's
// business: the sync and the facade call them on background threads).
class ORVHubObjectController {
 public:
  ORVHubObjectController() = delete;

  // The time-out of a Hub request that sets none of its own (seconds).
  static constexpr double kRequestTimeout = 10.0;

  // A POST to `url`: "User-Agent" the device's user agent (when there is
  // one), "Content-Type" "application/json", the body gzip-compressed with
  // "Content-Encoding: gzip", kRequestTimeout. The caller sets the body.
  static net::HttpRequest createPostRequest(const std::string& url);
  // A GET of `url` with the user agent and kRequestTimeout.
  static net::HttpRequest createGetRequest(const std::string& url);

  // Runs the request with the Hub's HTTP client and reads the reply
  // (ORVHubResponse::fromReply). A request without a URL (no usable server
  // address) fails with the transport code at once.
  static ORVHubResponse sendRequest(const net::HttpRequest& request,
                                    const ORVHubReplyReading& reading = {});

  // The client Hub requests use: the process's unless one is installed (tests).
  static std::shared_ptr<net::HttpClient> httpClient();
  static void setHttpClient(std::shared_ptr<net::HttpClient> client);

  // --- The place cache reader ---------------------------------------------------------

  using Places = std::vector<std::shared_ptr<ORVMapObject>>;

  // The largest inflated "meta" text read; a larger one gives no details.
  static constexpr std::size_t kMaxMetaBytes = 1 << 20;

  // The place of the row the result set stands on, with the class its kind
  // ("MapOBJ_TYPE") names: 0 a public place (a metro station in a guide
  // edition whose active map has stations, when the row has a catalogue or
  // unique id and a "station" column that is not NULL), 1 an add-on place, 2
  // a user-contributed public place, 3 a private place, 5 a private place of
  // the active user or else another user's rating place; null for any other
  // kind. A private place carries no catalogue or unique id. A NULL id column
  // gives no id (the local id of a public place included). "customscore" is
  // read as the real number it is. The details of kinds 1 and 2 come from the
  // gzip (or zlib) JSON "meta", which gives none when it is NULL, does not
  // inflate within kMaxMetaBytes or is not a JSON object; with `keepMeta` the
  // inflated text is kept as the place's meta instead and nothing is parsed.
  // When the row has the joined annotation columns ("anno_mapobj_id", ...),
  // the place gets its annotation: read from the row, or an empty one (not
  // pinned, not bookmarked) when the row has none or it is deleted (state 2).
  // The row's columns that the query did not select read as NULL. Runs on the
  // thread that holds the result set (the Hub queue's for its statements);
  // it asks the active user, and in a guide edition the active map.
  static std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet& row,
                                                               bool keepMeta = false);
  // The places of the remaining rows, in row order, leaving out rows that
  // give none; the result set ends up after its last row (it is not closed).
  // Nothing when the result set holds no statement (a query that failed).
  static std::optional<Places> getMapObjectsFromCacheByResultSet(base::ResultSet& rows,
                                                                 bool keepMeta = false);

  // Lookups by one identity. Each runs one statement inside the Hub database
  // queue and waits for it: never call them on that queue. Nothing for no
  // argument (without touching the database), no row, or a failed query.
  static std::shared_ptr<ORVMapObject> getMapObjectFromHubMapObjectID(
      std::optional<std::int64_t> hubId);
  static std::optional<std::int64_t> getLocalMapIDFromOrvaneID(
      std::optional<std::int64_t> orvaneId);
  static std::optional<std::int64_t> getLocalMapIDFromUniqueID(
      std::optional<std::int64_t> uniqueId);
  // The place of that local id, joined with the metro stations of the active
  // map in a guide edition whose active map has them (asked before entering
  // the queue); its ratings count as not loaded and its details as not
  // downloaded, so that the place screen loads both afresh.
  static std::shared_ptr<ORVMapObject> getMapObjectForLocalMapObjectID(
      std::optional<std::int64_t> localId);
};

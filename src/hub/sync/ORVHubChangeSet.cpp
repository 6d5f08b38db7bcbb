/*
 * Turns locally changed records into one JSON document, posts it to the Hub and applies the
 * changes the Hub answers with; a pull only fetches and applies. sync and push both run through
 * pushSync, which takes the URL from the communication model and the body from document, then
 * hands the reply to responseFromRequest. Only a successful reply reaches getSynResult, and
 * withApplied folds the outcome of storing it into the response the caller gets. The entry
 * builders keep no state; what is shared across the process here is the test timeout and the
 * installed rating sync.
 */
#include "hub/sync/ORVHubChangeSet.h"

#include <atomic>
#include <string>
#include <utility>

#include "hub/ORVHubObjectController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVPublicUserMapObject.h"
#include "platform/base/Clock.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/net/HttpClient.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"

namespace {

constexpr const char* kChangeSetLog = "ORVHubChangeSet";

// The language codes of the per-language keys, in the order of the places'
// language numbers (en 0, de 1, fr 2, it 3, es 4).
constexpr const char* kPlaceLanguageKeys[5] = {"EN", "DE", "FR", "IT", "ES"};
constexpr const char* kWikiKeys[5] = {"wiki_avail_en", "wiki_avail_de", "wiki_avail_fr",
                                      "wiki_avail_it", "wiki_avail_es"};

// Zero or less means no override; pushSync then uses kChangeSetTimeout. Atomic, because it may be
// set on one thread while another builds a request.
std::atomic<double> testTimeout{0};

// A reply whose records were not all stored counts as failed: nothing it
// covered is marked sent and its time stamp is not stored, so the next sync
// asks for its changes again.
ORVHubResponse unstored(ORVHubResponse response) {
  response.setSuccess(false);
  response.setLastOnline(std::nullopt);
  response.setMsg("the Hub's changes could not be stored");
  return response;
}

// The reply as its change set's apply left it: an incomplete apply is marked,
// an unstored one fails.
ORVHubResponse withApplied(ORVHubResponse response, ORVHubChangeSet::Applied applied) {
  // Stored passes the response on unchanged. Incomplete only adds its flag and does not touch the
  // success state, whereas NotStored turns the response into a failure.
  switch (applied) {
    case ORVHubChangeSet::Applied::Stored:
      break;
    case ORVHubChangeSet::Applied::Incomplete:
      response.setIncompleteApply(true);
      break;
    case ORVHubChangeSet::Applied::NotStored:
      return unstored(std::move(response));
  }
  return response;
}

base::InstalledService<ORVHubRatingSync>& ratingSyncSlot() {
  // Allocated once and never deleted, so the slot stays usable while static objects are destroyed
  // at program exit.
  static auto* slot = new base::InstalledService<ORVHubRatingSync>();
  return *slot;
}

void putIfPresent(nlohmann::json& entry, const char* key, const std::optional<std::string>& text) {
  // An absent text leaves the key out altogether, while a text that is set but empty is sent as an
  // empty string.
  if (text) entry[key] = *text;
}

template <typename Entry, typename Make>
nlohmann::json arrayOf(const std::vector<Entry>& records, Make make) {
  // Created explicitly as an array so that no records give [] and not null; null pointers are
  // skipped, so the result can be shorter than `records`.
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& record : records) {
    if (!record) continue;
    entries.push_back(make(*record));
  }
  return entries;
}

}  // namespace

void ORVHubChangeSet::setTimeoutForTesting(double seconds) {
  testTimeout.store(seconds);
}

std::shared_ptr<ORVHubRatingSync> ORVHubChangeSet::ratingSync() {
  // A default ORVHubRatingSync is made on demand when setRatingSync has not installed one.
  return ratingSyncSlot().getOrInstall([] { return std::make_shared<ORVHubRatingSync>(); });
}

void ORVHubChangeSet::setRatingSync(std::shared_ptr<ORVHubRatingSync> ratings) {
  ratingSyncSlot().install(std::move(ratings));
}

// --- The document ------------------------------------------------------------------------

std::optional<nlohmann::json> ORVHubChangeSet::ratingEntry(
    const ORVHubSyncRating& rating,
    const std::map<std::int64_t, std::vector<ORVHubDirectUserEmail>>& recipients) {
  // Gives no entry when the rating would have to be named by a local id it lacks. With local id 7
  // and Hub id 40, state 1 sends "clientId" 7, while state 2 sends "id" 40 and "deleted".
  nlohmann::json entry = nlohmann::json::object();
  if (rating.currentState == 1 || !rating.hubID) {
    // A rating without a Hub id names itself by its local id, also when it
    // was changed or deleted since it was sent: the Hub may hold it already
    // (its acknowledgement was lost) and knows it by that id.
    if (!rating.id) return std::nullopt;
    entry["clientId"] = *rating.id;
  } else {
    entry["id"] = *rating.hubID;
  }
  if (rating.currentState == 2) entry["deleted"] = true;
  entry["date"] = rating.dateNumber;
  putIfPresent(entry, "language", rating.languageDetected);
  // A rating that refers to another recommendation ends here: it carries its own id, a possible
  // deletion mark, the date, the language and the reference, but no score, price, place,
  // recipients or message.
  if (rating.recommendationID) {
    entry["recommendationId"] = *rating.recommendationID;
    return entry;
  }
  if (rating.rating) entry["rating"] = *rating.rating;
  if (rating.price) entry["price"] = *rating.price;
  if (rating.mapObjId) entry["mapobjId"] = *rating.mapObjId;
  // The recipients are keyed by the local id, so a rating without one is sent without recipients
  // even if it has a Hub id.
  if (rating.id) {
    if (const auto found = recipients.find(*rating.id); found != recipients.end()) {
      nlohmann::json users = nlohmann::json::array();
      nlohmann::json emails = nlohmann::json::array();
      for (const ORVHubDirectUserEmail& recipient : found->second) {
        // A recipient with both an e-mail and a user id goes out by e-mail only, and one with
        // neither is dropped. A list that stays empty gets no key.
        if (recipient.directEmail) {
          emails.push_back(*recipient.directEmail);
        } else if (recipient.directUserID) {
          users.push_back(*recipient.directUserID);
        }
      }
      if (!users.empty()) entry["directUser"] = std::move(users);
      if (!emails.empty()) entry["directEmail"] = std::move(emails);
    }
  }
  putIfPresent(entry, "message", rating.message);
  return entry;
}

std::optional<nlohmann::json> ORVHubChangeSet::followEntry(const ORVHubFollowingUser& follow) {
  // Only states 1 and 2 are pending changes: 1 becomes "add", 2 becomes "remove", and any other
  // state gives no entry.
  if (follow.currentState != 1 && follow.currentState != 2) return std::nullopt;
  nlohmann::json entry = {{"userId", follow.followingUserID}};
  entry[follow.currentState == 1 ? "add" : "remove"] = true;
  return entry;
}

nlohmann::json ORVHubChangeSet::placeEntry(ORVGenericMapObject& place, double now) {
  nlohmann::json entry = nlohmann::json::object();
  const auto hubId = place.hubMapObjectId();
  if (hubId) {
    entry["id"] = *hubId;
    if (place.currentState() == 2) entry["deleted"] = true;
  } else if (place.localMapObjectId()) {
    entry["clientId"] = *place.localMapObjectId();
  }

  // The kind goes by the exact class; the public fields by any public place.
  const std::type_info& kind = typeid(place);
  const bool isPrivate =
      kind == typeid(ORVPrivateUserMapObject) || kind == typeid(ORVPrivateUserRatingMapObject);
  std::int64_t objType = 0;
  // Points at the optional inside the place to avoid a copy, so it is valid only as long as the
  // place. It stays null for kinds without meta, which is why both the pointer and the optional
  // are tested before use.
  const std::optional<std::string>* meta = nullptr;
  if (isPrivate) {
    // Serves both private kinds, so it relies on ORVPrivateUserRatingMapObject deriving from
    // ORVPrivateUserMapObject.
    objType = static_cast<ORVPrivateUserMapObject&>(place).objType();
  } else if (kind == typeid(ORVAddonPublicMapObject)) {
    objType = 1;
    meta = &static_cast<ORVAddonPublicMapObject&>(place).meta();
  } else if (kind == typeid(ORVPublicUserMapObject)) {
    objType = 2;
    meta = &static_cast<ORVPublicUserMapObject&>(place).meta();
  }

  if (auto* addon = dynamic_cast<ORVAddonPublicMapObject*>(&place);
      addon && addon->overlappedID()) {
    entry["overlap_id"] = *addon->overlappedID();
  }
  if (auto* user = dynamic_cast<ORVPublicUserMapObject*>(&place); user && user->osmDeleted()) {
    entry["osmDeleted"] = *user->osmDeleted();
  }
  if (auto* publicPlace = dynamic_cast<ORVPublicMapObject*>(&place)) {
    // Present for every public place, with 0 standing for no export date; the wiki keys below are
    // instead left out when their value is 0.
    entry["osmExportDate"] = publicPlace->osmExportDate().value_or(0.0);
    for (int language = 0; language < 5; ++language) {
      const std::int32_t known = publicPlace->wikiAvailabilityAsKnown(language);
      if (known != 0) entry[kWikiKeys[language]] = known;
    }
  }

  double date = 0;
  if (isPrivate) {
    if (const auto& stored = static_cast<ORVPrivateUserMapObject&>(place).date()) {
      // Sent relative to `now`, so past dates are negative: stored 1000 at now 1060 gives -60.
      // Public places, and private ones without a date, send 0.
      date = *stored - now;
    }
  }
  entry["date"] = date;
  entry["publish"] = !isPrivate;
  const auto& latLon = place.latLon();
  // Both coordinates are always in the entry; a place without a position sends 0 for each.
  entry["latitude"] = latLon ? latLon->latitude : 0.0;
  entry["longitude"] = latLon ? latLon->longitude : 0.0;
  entry["categoryId"] = place.mapObjectTypeId();
  entry["objType"] = objType;
  if (place.orvaneId()) entry["orvaneId"] = *place.orvaneId();
  if (place.uniqueId()) entry["uniqueId"] = *place.uniqueId();
  if (meta && *meta) entry["meta"] = **meta;
  putIfPresent(entry, "locationDescription", place.locationDescription());
  putIfPresent(entry, "name", place.name());
  putIfPresent(entry, "locationDescriptionGlobal", place.locationDescriptionGlobal());
  for (int language = 0; language < 5; ++language) {
    // The index is the place's language number, so kPlaceLanguageKeys must keep that order:
    // language 1 gives "name_DE" and "locationDescriptionGlobal_DE". The joined key is a temporary
    // that lives until the putIfPresent call ends, long enough for its c_str().
    const std::string suffix = std::string("_") + kPlaceLanguageKeys[language];
    putIfPresent(entry, ("name" + suffix).c_str(), place.nameForLanguage(language));
    putIfPresent(entry, ("locationDescriptionGlobal" + suffix).c_str(),
                 place.locationDescriptionGlobalForLanguage(language));
  }
  // A score of exactly 0 is left out; any other is sent raised by 0.001, so 3.5 goes out as 3.501.
  if (place.score() != 0.0) entry["score"] = place.score() + 0.001;
  return entry;
}

nlohmann::json ORVHubChangeSet::bookmarkEntry(const ORVMapObjectAnnotation& annotation) {
  // "meta" is sent as JSON text inside the JSON document, hence the dump() below. Its note and pin
  // colour are fixed values here; the real ones travel through attributeEntry. Flags that are not
  // set count as false.
  const nlohmann::json meta = {{"pinned", annotation.pinned().value_or(false)},
                               {"note", ""},
                               {"pinColor", 0},
                               {"bookmarked", annotation.bookmarked().value_or(false)}};
  nlohmann::json entry = {{"meta", meta.dump()}, {"deleted", annotation.currentState() == 2}};
  entry["mapobjId"] =
      annotation.mapObjId() ? nlohmann::json(*annotation.mapObjId()) : nlohmann::json(0);
  return entry;
}

nlohmann::json ORVHubChangeSet::listEntry(const ORVHubList& list) {
  nlohmann::json entry = nlohmann::json::object();
  // The two ids use different keys, and the Hub id wins: the local id is sent only while the list
  // has no Hub id.
  if (const auto hubId = list.hubID()) {
    entry["listID"] = *hubId;
  } else if (const auto localId = list.id()) {
    entry["listClientID"] = *localId;
  }
  entry["name"] = list.name().value_or("");
  entry["index"] = list.index().value_or(0);
  if (list.defaultID()) entry["defaultID"] = *list.defaultID();
  entry["deleted"] = list.currentState() == 2;
  return entry;
}

nlohmann::json ORVHubChangeSet::membershipEntry(const ORVHubListMapObj& membership) {
  nlohmann::json entry = {{"listID", membership.listHubID()},
                          {"deleted", membership.currentState() == 2}};
  // A membership whose place has no Hub id is sent with 0, so the key is always there.
  entry["listmapobjId"] =
      membership.hubMapObjID() ? nlohmann::json(*membership.hubMapObjID()) : nlohmann::json(0);
  return entry;
}

nlohmann::json ORVHubChangeSet::attributeEntry(const ORVHubMapObjAttributes& attributes) {
  nlohmann::json entry = nlohmann::json::object();
  entry["mapobjId"] =
      attributes.mapObjId() ? nlohmann::json(*attributes.mapObjId()) : nlohmann::json(0);
  // A missing note or colour leaves its key out, so the entry tells "not set" apart from an empty
  // note. Unlike bookmarks, lists and memberships, attributes carry no deletion mark.
  putIfPresent(entry, "note", attributes.note());
  if (const auto colour = attributes.colorAsNumber()) entry["color"] = *colour;
  return entry;
}

// Every section is present even when nothing changed, as an empty array. The one `now` serves all
// places, so their relative dates refer to the same moment.
nlohmann::json ORVHubChangeSet::document(const ORVHubChangeSetInput& input, double now) {
  nlohmann::json ratings = nlohmann::json::array();
  for (const ORVHubSyncRating& rating : input.recommendations) {
    // Ratings and follows go through loops of their own because their builders may decline a
    // record, which arrayOf does not provide for.
    if (auto entry = ratingEntry(rating, input.directUsersOrEmail)) ratings.push_back(*entry);
  }
  nlohmann::json follows = nlohmann::json::array();
  for (const ORVHubFollowingUser& follow : input.following) {
    if (auto entry = followEntry(follow)) follows.push_back(*entry);
  }
  nlohmann::json places = nlohmann::json::array();
  for (const auto& place : input.mapobjs) {
    if (place) places.push_back(placeEntry(*place, now));
  }
  return {
      {"recommendations", std::move(ratings)},
      {"following", std::move(follows)},
      {"mapobjs", std::move(places)},
      {"bookmarks", arrayOf(input.bookmarks, bookmarkEntry)},
      {"lists", arrayOf(input.lists, listEntry)},
      {"listsMapObjIds", arrayOf(input.listMapObjs, membershipEntry)},
      {"mapobjattributes", arrayOf(input.mapObjAttr, attributeEntry)},
      {"language", ORVDeviceInformationSingleton::getSupportedLanguageString()},
      {"appName", ORVDeviceInformationSingleton::getAppIdentifier().value_or("")},
  };
}

// --- The requests ----------------------------------------------------------------------------

ORVHubResponse ORVHubChangeSet::sync(std::int64_t syncTimeStamp, const ORVHubChangeSetInput& input,
                                     const ORVHubSentRows* sent) {
  return pushSync(input, true, syncTimeStamp, sent);
}

ORVHubResponse ORVHubChangeSet::push(const ORVHubChangeSetInput& input,
                                     const ORVHubSentRows* sent) {
  return pushSync(input, false, 0, sent);
}

ORVHubResponse ORVHubChangeSet::pushSync(const ORVHubChangeSetInput& input, bool isSync,
                                         std::int64_t syncTimeStamp, const ORVHubSentRows* sent) {
  // With the time stamp 1700000000 a sync goes to "user/sync/1700000000"; a push ignores the
  // stamp, so the 0 it passes has no effect.
  const std::string path = isSync ? "user/sync/" + std::to_string(syncTimeStamp) : "user/push";
  const std::string url = OrvHubCommunicationModel::sharedInstance()->urlForPath(path);
  net::HttpRequest request = ORVHubObjectController::createPostRequest(url);
  // The document is dropped as soon as its text is made.
  request.body = document(input, base::clock().now()).dump();
  const double shortened = testTimeout.load();
  request.timeoutSeconds = shortened > 0 ? shortened : kChangeSetTimeout;
  // urlForPath gives an empty URL when there is no usable server address; returning here means
  // nothing is sent and no reply is applied.
  if (request.url.empty()) return ORVHubResponse::transportFailure("no usable Hub address");
  // Takes what follows the first "?" of the request's own URL, which is where urlForPath puts the
  // token string; without a "?" the query is empty.
  const auto mark = request.url.find('?');
  const std::string query = mark == std::string::npos ? "" : request.url.substr(mark + 1);
  return responseFromRequest(ORVHubObjectController::httpClient()->send(request), false, query,
                             sent);
}

ORVHubResponse ORVHubChangeSet::responseFromRequest(const net::HttpResponse& reply, bool userIsTemp,
                                                    const std::string& query,
                                                    const ORVHubSentRows* sent) {
  ORVHubResponse response =
      ORVHubResponse::fromReply(reply, {.whoAmI = true, .timestamp = true}, query);
  // A refused or failed reply returns before getSynResult, so it changes no local records.
  if (!response.success()) {
    base::logInfo(kChangeSetLog) << "the Hub did not take the change set: "
                                 << response.description();
    return response;
  }
  // Must run before the return below, which moves the response away while this call still reads
  // its object and user.
  const Applied applied =
      getSynResult(response.hubResponseObject(), response.whoAmI(), userIsTemp, sent);
  return withApplied(std::move(response), applied);
}

ORVHubResponse ORVHubChangeSet::pull() {
  const std::string url = OrvHubCommunicationModel::sharedInstance()->urlForPath("user/pull");
  const net::HttpRequest request = ORVHubObjectController::createGetRequest(url);
  // A failure keeps the Hub's code, so that a blocked or deleted account is
  // noticed on a first sync too.
  ORVHubResponse response =
      ORVHubObjectController::sendRequest(request, {.whoAmI = true, .timestamp = true});
  if (!response.success()) return response;
  // Nothing was sent with a pull: every row with unsent changes (a note typed
  // before the first sync, or since a forced log-out) keeps its local values
  // and goes out with the pass after it.
  const ORVHubSentRows nothingSent;
  const Applied applied =
      getSynResult(response.hubResponseObject(), response.whoAmI(), false, &nothingSent);
  // As after a sync, success alone does not say that everything was stored: an incomplete apply
  // shows only in its own flag.
  return withApplied(std::move(response), applied);
}

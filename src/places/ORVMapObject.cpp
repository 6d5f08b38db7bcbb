/*
 * Holds what a place does beyond its stored fields: it loads details, house numbers, annotation,
 * attributes and ratings on first use and keeps them. Changes go through the records and services
 * that ORVPlaceServices hands out; observers then hear of many of them by notification, and a push
 * to the Hub is requested at once or after a delay. Only the highlight state is guarded by a mutex
 * here. The Hub lookups block, so methods that use them must not run on the Hub database queue or
 * under a map connection's lock.
 */
#include "places/ORVMapObject.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <nlohmann/json.hpp>

#include "catalogue/model/ORVMap.h"
#include "places/ORVActiveUser.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVHubRecordStore.h"
#include "places/ORVHubSyncPolicy.h"
#include "places/ORVHubSyncRequests.h"
#include "places/ORVLanguageDetection.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVPersonalListService.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPlaceAttributesRecord.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVRatingService.h"
#include "places/ORVUserContentRecords.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Zlib.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kMapObjectLog = "places";
constexpr const char* kRecChange = "recChange";
constexpr const char* kMapObjAttrChange = "mapObjAttrChange";
constexpr const char* kListMapObjChange = "listMapObjChange";

// The items of a house-number list: [text, number, number] each, or nothing
// when any item is not.
std::optional<std::vector<ORVAddressEntry>> parseAddressList(const std::string& text) {
  // Size and nesting are limited before the text becomes a document, so a damaged list cannot take
  // unbounded memory.
  const auto document = base::parseJson(
      text, {ORVMapObject::kMaxAddressListBytes, base::kJsonMaxDepth}, "a house-number list");
  if (!document || !document->is_array()) return std::nullopt;
  std::vector<ORVAddressEntry> entries;
  entries.reserve(document->size());
  for (const auto& item : *document) {
    // One bad item rejects the whole list, so a road shows either all its numbers or none. The
    // order is text, latitude, longitude: ["12a", 48.1, 11.5] becomes house number 12a at latitude
    // 48.1.
    if (!item.is_array() || item.size() != 3 || !item[0].is_string() || !item[1].is_number() ||
        !item[2].is_number()) {
      return std::nullopt;
    }
    ORVAddressEntry entry;
    entry.houseNumber = item[0].get<std::string>();
    entry.latitude = item[1].get<double>();
    entry.longitude = item[2].get<double>();
    entries.push_back(std::move(entry));
  }
  return entries;
}

// "<place>, <country>" of the parts that are there.
std::optional<std::string> joinedPlaceAndCountry(const std::optional<std::string>& place,
                                                 const std::optional<std::string>& country) {
  // "Lyon" and "France" give "Lyon, France"; with one part missing or empty the other is returned
  // alone, without a comma.
  if (!place || place->empty()) return country;
  if (!country || country->empty()) return place;
  return *place + ", " + *country;
}

// Names a place in log messages, preferring the unique id over the map database id.
std::string idText(const ORVGenericMapObject& place) {
  if (place.uniqueId()) return "unique id " + std::to_string(*place.uniqueId());
  if (place.orvaneId()) return "id " + std::to_string(*place.orvaneId());
  return "a place without id";
}

}  // namespace

ORVMapObject::~ORVMapObject() = default;

std::uint64_t ORVMapObject::nextSerial() {
  // The counter is atomic, so places made on different threads at the same time get different
  // numbers.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// --- Highlights --------------------------------------------------------------

namespace {

// Guards every place's highlighter and highlighted texts: they are made on
// whichever thread reads them first, rarely and briefly.
base::Mutex& highlightMutex() {
  // Made on first use, which the language makes safe even when several threads arrive together.
  static base::Mutex mutex;
  return mutex;
}

}  // namespace

// Runs the waiting highlighter, if there is one, and stores its texts. It runs with the shared
// mutex held, so a highlighter should be short and should not ask a place for its highlights.
void ORVMapObject::makeHighlights() const {
  base::LockGuard lock(highlightMutex());
  if (!highlighter_) return;
  const auto highlighter = std::move(highlighter_);
  // A moved-from function has no defined content, so it is cleared explicitly; otherwise the check
  // above could let it run a second time.
  highlighter_ = nullptr;
  Highlights made = highlighter();
  // A text the highlighter did not make leaves the earlier one in place.
  if (made.title) highlightedTitle_ = std::move(made.title);
  if (made.subTitle) highlightedSubTitle_ = std::move(made.subTitle);
}

const std::optional<std::string>& ORVMapObject::highlightedTitle() const {
  makeHighlights();
  return highlightedTitle_;
}

void ORVMapObject::setHighlightedTitle(std::optional<std::string> v) {
  // A waiting highlighter must run first. If it ran at the next read instead, it would overwrite
  // the text set here.
  makeHighlights();
  base::LockGuard lock(highlightMutex());
  highlightedTitle_ = std::move(v);
}

const std::optional<std::string>& ORVMapObject::highlightedSubTitle() const {
  makeHighlights();
  return highlightedSubTitle_;
}

void ORVMapObject::setHighlightedSubTitle(std::optional<std::string> v) {
  makeHighlights();
  base::LockGuard lock(highlightMutex());
  highlightedSubTitle_ = std::move(v);
}

void ORVMapObject::setHighlighter(std::function<Highlights()> highlighter) {
  // A place kept between searches (a user's place) still gets the highlights
  // of the earlier one first, as when they were made at once.
  makeHighlights();
  // Taken only now because makeHighlights locks the same mutex itself.
  base::LockGuard lock(highlightMutex());
  highlighter_ = std::move(highlighter);
}

// --- Details -----------------------------------------------------------------

// clang-format off
std::optional<std::string> ORVMapObject::phone() { loadDownloadedDetailData(); return phone_; }
// Like the other getters of this group, it first calls loadDownloadedDetailData, so even a plain
// read can cause loading. The value is returned as a copy.
std::optional<std::string> ORVMapObject::website() { loadDownloadedDetailData(); return website_; }
std::optional<std::string> ORVMapObject::opening_hours() { loadDownloadedDetailData(); return openingHours_; }
std::optional<std::string> ORVMapObject::address_1() { loadDownloadedDetailData(); return address1_; }
std::optional<std::string> ORVMapObject::address_2() { loadDownloadedDetailData(); return address2_; }
std::optional<std::string> ORVMapObject::wikipediaTitle() { loadDownloadedDetailData(); return wikipediaTitle_; }
std::optional<std::string> ORVMapObject::wikipediaAbstract() { loadDownloadedDetailData(); return wikipediaAbstract_; }
std::optional<std::string> ORVMapObject::cuisine() { loadDownloadedDetailData(); return cuisine_; }
std::optional<std::string> ORVMapObject::denomination() { loadDownloadedDetailData(); return denomination_; }
std::optional<std::string> ORVMapObject::operatorName() { loadDownloadedDetailData(); return operatorName_; }
// clang-format on

ORVMapObject::DetailFields ORVMapObject::detailFieldsAsLoaded() const {
  // Reads the fields directly, without the loading the getters start. The values are matched by
  // position, so their order must follow the declaration of DetailFields.
  return DetailFields{cuisine_, denomination_, operatorName_, phone_,
                      website_, openingHours_, address1_};
}

std::shared_ptr<ORVWikiArticle> ORVMapObject::getWikiArticleForMap(const ORVMap*) {
  return nullptr;
}

// Compares names in the current language, not type ids: a place is a road when its own type name
// or its type's parent category reads like the localized "Road".
bool ORVMapObject::isRoad() {
  const std::string road = ORVLocalization::localizedString("Road");
  if (mapObjectTypeNameLocalized() == road) return true;
  const auto type = mapObjectType();
  const auto parent = type ? type->parentCategory() : nullptr;
  return parent && parent->nameLocalized() == road;
}

bool ORVMapObject::isNotShownInSearchResult() const {
  return mapObjectTypeId() == kHiddenFromSearchTypeId;
}

// --- House numbers -------------------------------------------------------------

const std::optional<std::vector<ORVAddressEntry>>& ORVMapObject::addresses() {
  // Unpacks the list on the first call and keeps it. Nothing means the place has no house-number
  // data; an empty list means the data held none or was damaged.
  if (addresses_ || !addressJSON_) return addresses_;
  // Set before decoding, so damaged data gives an empty list from then on and is neither decoded
  // nor logged again at each call.
  addresses_.emplace();
  const auto inflated = base::zlib::inflate(*addressJSON_, kMaxAddressListBytes);
  auto entries = inflated ? parseAddressList(*inflated) : std::nullopt;
  if (!entries) {
    base::logError(kMapObjectLog) << "the house numbers of " << idText(*this)
                                  << " are damaged; the road shows none";
    return addresses_;
  }
  // The entries belong to the road, so they point back to it weakly; a strong pointer would form a
  // cycle that keeps the road alive for good. If no shared pointer owns the road, the back pointer
  // is empty.
  const std::weak_ptr<ORVMapObject> road =
      std::static_pointer_cast<ORVMapObject>(weak_from_this().lock());
  for (auto& entry : *entries) entry.mapObj = road;
  *addresses_ = std::move(*entries);
  return addresses_;
}

// --- Annotation ------------------------------------------------------------------

std::shared_ptr<ORVPlaceAnnotationRecord> ORVMapObject::mapObjectAnnotation() {
  // A null answer is not remembered, so the next call asks the records again.
  if (!mapObjectAnnotation_) {
    mapObjectAnnotation_ =
        ORVPlaceServices::userContentRecords()->annotationForMapObject(*this, std::nullopt);
  }
  return mapObjectAnnotation_;
}

void ORVMapObject::setMapObjectAnnotation(std::shared_ptr<ORVPlaceAnnotationRecord> annotation) {
  mapObjectAnnotation_ = std::move(annotation);
}

std::optional<bool> ORVMapObject::pinned() {
  const auto annotation = mapObjectAnnotation();
  return annotation ? annotation->pinned() : std::nullopt;
}

void ORVMapObject::setPinned(std::optional<bool> pinned) {
  // Unpinning also takes the place out of the personal lists, except for a new user. Setting true
  // or nothing leaves the lists alone.
  if (pinned && !*pinned && !activeUserIsNew()) {
    ORVPlaceServices::listService()->removeFromAllList(*this);
  }
  // Without an annotation record the pin state is not kept anywhere.
  if (const auto annotation = mapObjectAnnotation()) annotation->setPinned(pinned);
}

// --- Attributes --------------------------------------------------------------------

std::shared_ptr<ORVPlaceAttributesRecord> ORVMapObject::mapObjectAttributes() {
  // Serves the request left by initEmptyMapObjectAttribute: the record is made without loading
  // stored values. The request counts once; if it yields no record, the normal loading below
  // follows.
  if (!mapObjectAttributes_ && emptyAttributesPending_) {
    emptyAttributesPending_ = false;
    mapObjectAttributes_ =
        ORVPlaceServices::userContentRecords()->attributesWithoutLoadingForMapObject(
            *this, defaultColor());
  }
  if (!mapObjectAttributes_) {
    mapObjectAttributes_ =
        ORVPlaceServices::userContentRecords()->attributesForMapObject(*this, defaultColor());
  }
  return mapObjectAttributes_;
}

void ORVMapObject::setMapObjectAttributes(std::shared_ptr<ORVPlaceAttributesRecord> attributes) {
  // A record given from outside replaces a waiting request for an empty one.
  emptyAttributesPending_ = false;
  mapObjectAttributes_ = std::move(attributes);
}

// Only notes the wish; the record is made when the attributes are first read. A place that already
// has a record keeps it.
void ORVMapObject::initEmptyMapObjectAttribute() {
  if (!mapObjectAttributes_) emptyAttributesPending_ = true;
}

std::optional<std::string> ORVMapObject::note() {
  const auto attributes = mapObjectAttributes();
  return attributes ? attributes->note() : std::nullopt;
}

void ORVMapObject::setNote(std::optional<std::string> note) {
  const auto attributes = mapObjectAttributes();
  if (!attributes) return;
  attributes->setNote(std::move(note));
  // The record's state tells whether there is something to report: kStateChanged posts the
  // notification, kStateInSync does not. Unlike in setColor, it is posted from the calling thread.
  if (attributes->currentState() != ORVHubRecord::kStateInSync) {
    base::NotificationCenter::defaultCenter().post(kMapObjAttrChange, attributes.get());
  }
}

std::optional<ORVColor> ORVMapObject::color() {
  const auto attributes = mapObjectAttributes();
  return attributes ? attributes->color() : std::nullopt;
}

void ORVMapObject::setColor(std::optional<ORVColor> color) {
  const auto attributes = mapObjectAttributes();
  if (!attributes) return;
  attributes->setColor(color);
  if (attributes->currentState() != ORVHubRecord::kStateInSync) {
    // Observers of the colour change hear of it on a background thread; the
    // task keeps the record alive until it has posted.
    base::dispatchGlobal(base::QueuePriority::Default, [attributes] {
      base::NotificationCenter::defaultCenter().post(kMapObjAttrChange, attributes.get());
    });
  }
}

// --- Ratings ---------------------------------------------------------------------

std::optional<std::string> ORVMapObject::languageForString(const std::string& text) {
  return detectLanguage(text);
}

// Loads the ratings once, from the rating service's cache first and from the Hub database when the
// cache has none. If neither has a rating, the result stays nothing rather than an empty list.
const std::optional<ORVRatingList>& ORVMapObject::recommendations() {
  if (didNotLoadRecommendations_ && !recommendations_ &&
      ORVPlaceServices::syncPolicy()->hubEnabled()) {
    auto cached = ORVPlaceServices::ratingService()->getRecommendationsForMapObject(*this);
    if (cached && !cached->empty()) {
      recommendations_ = std::move(cached);
    } else {
      auto stored = ORVPlaceServices::hubFacade()->recommendationsForLocalMapObject(*this);
      if (!stored.empty()) recommendations_ = std::move(stored);
    }
    // Cleared only when the Hub was enabled and asked. While it is disabled the mark stays, so a
    // later read can still load.
    didNotLoadRecommendations_ = false;
  }
  return recommendations_;
}

// Drops the kept ratings and makes the next read ask the cache and the database again.
void ORVMapObject::resetRecommendations() {
  didNotLoadRecommendations_ = true;
  recommendations_.reset();
}

// Makes a rating, puts it at the head of the list, stores it, requests a push and tells the rating
// service and observers. Returns null, with nothing else changed here, when no rating could be
// made.
std::shared_ptr<ORVRatingRecord> ORVMapObject::addRecommendationRatingDirectUserEmailAddresses(
    const std::optional<std::string>& message, std::int64_t rating,
    const std::optional<std::vector<std::string>>& directUserEmailAddresses) {
  auto record = ORVPlaceServices::ratingService()->recommendationForMapObject(
      *this, message, rating, directUserEmailAddresses);
  if (!record) {
    base::logError(kMapObjectLog) << "cannot rate " << idText(*this) << ": no rating could be made";
    return nullptr;
  }
  if (message) record->setLanguageDetected(languageForString(*message));
  if (directUserEmailAddresses) record->setDirectRecommendation(true);
  // The older ratings must be loaded before the new one is inserted and stored. A filled list is
  // not loaded any more, so the older ones would be missed; loading after the write could bring
  // the new rating in twice.
  recommendations();
  if (!recommendations_) recommendations_.emplace();
  // At the front, because the stored list is ordered newest first.
  recommendations_->insert(recommendations_->begin(), record);

  // Written before the push is requested, so that the push finds the row.
  ORVPlaceServices::recordStore()->persist(*record);
  ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
  if (const auto user = ORVPlaceServices::hubFacade()->activeUser()) {
    user->setNumberRatings(user->numberRatings() + 1);
  }
  ORVPlaceServices::ratingService()->addRecommendationMapobj(record, *this);
  base::NotificationCenter::defaultCenter().post(kRecChange);
  return record;
}

// Takes the rating off the list, stores it as deleted, requests a push and lowers the user's
// count. A null rating is ignored.
void ORVMapObject::removeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating) {
  if (!rating) return;
  recommendations();
  if (recommendations_) {
    // Compares pointers, so only this very record is removed; another object describing the same
    // rating would stay.
    auto& list = *recommendations_;
    list.erase(std::remove(list.begin(), list.end(), rating), list.end());
  }
  // Written as deleted here and now, without the record's own delayed write.
  rating->setPersisted(true);
  rating->setCurrentState(ORVHubRecord::kStateDeleted);
  // The write goes by the persist state, so the deleted state must be set before it. The row
  // itself remains until the push has reported the deletion.
  ORVPlaceServices::recordStore()->persist(*rating);
  // Lifts the loading mark so that later changes to the record are written again.
  rating->setPersisted(false);

  ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
  if (const auto user = ORVPlaceServices::hubFacade()->activeUser()) {
    user->setNumberRatings(user->numberRatings() - 1);
  }
  // Back to nothing, which is also what a place without ratings gives after loading.
  if (recommendations_ && recommendations_->empty()) recommendations_.reset();
  ORVPlaceServices::ratingService()->removeRecommendationMapobj(rating, *this);
  base::NotificationCenter::defaultCenter().post(kRecChange);
}

// The featured users' ratings without those already among the place's own. With own Hub ids 7 and
// 9 and featured ids 7 and 12, only 12 is left. When the filter removes all of them the result is
// nothing.
std::optional<ORVRatingList> ORVMapObject::recommendationsWithFeaturableRecommendations() {
  auto featured = ORVPlaceServices::ratingService()->getRecommendationsFromFeatureableUser(*this);
  if (!featured) return std::nullopt;
  const auto& own = recommendations();
  if (featured->empty() || !own || own->empty()) return featured;
  std::vector<std::int64_t> ownHubIds;
  for (const auto& rating : *own) {
    // Ratings the server has not numbered yet have no id to compare and are left out.
    if (rating && rating->hubID()) ownHubIds.push_back(*rating->hubID());
  }
  ORVRatingList kept;
  for (const auto& rating : *featured) {
    const auto id = rating ? rating->hubID() : std::nullopt;
    // A featured rating without a Hub id cannot be matched, so it is kept.
    if (!id || std::find(ownHubIds.begin(), ownHubIds.end(), *id) == ownHubIds.end()) {
      kept.push_back(rating);
    }
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

// --- Personal lists ------------------------------------------------------------------

bool ORVMapObject::isInList(const ORVPersonalList& list) {
  // Read anew at each call, so changes made elsewhere are seen, at the price of a blocking Hub
  // lookup. A list without an id contains no place.
  inLists_ = ORVPlaceServices::hubFacade()->listsForMapObject(*this);
  return list.id() && inLists_.count(*list.id()) > 0;
}

std::size_t ORVMapObject::isInLists() {
  inLists_ = ORVPlaceServices::hubFacade()->listsForMapObject(*this);
  return inLists_.size();
}

void ORVMapObject::addToList(ORVPersonalList& list) {
  // Done first, so the list receives a place that carries its local row id if the Hub database has
  // a row for it.
  resolveLocalMapObjectId();
  list.addMapObject(*this);
  list.setNumberOfItems(list.numberOfItems() + 1);
  // The bookmark list is mirrored in the annotation's bookmark mark; for other lists a delayed
  // push is requested instead.
  if (list.isBookmarkList()) {
    if (const auto annotation = mapObjectAnnotation()) annotation->setBookmarked(true);
  } else {
    storeDataInHub();
  }
  // Being in a list implies a pin, except for a new user. This is the counterpart of setPinned,
  // where unpinning empties the lists.
  if (!activeUserIsNew()) setPinned(true);
  base::NotificationCenter::defaultCenter().post(kListMapObjChange, this);
}

// Undoes addToList for one list but leaves the pin, since the place may still be in others or be
// pinned on its own.
void ORVMapObject::removeFromList(ORVPersonalList& list) {
  resolveLocalMapObjectId();
  list.removeMapObject(*this);
  list.setNumberOfItems(list.numberOfItems() - 1);
  if (list.isBookmarkList()) {
    if (const auto annotation = mapObjectAnnotation()) annotation->setBookmarked(false);
  } else {
    storeDataInHub();
  }
  base::NotificationCenter::defaultCenter().post(kListMapObjChange, this);
}

void ORVMapObject::removeFromAllLists() {
  // For a new user lists, pin and bookmark stay as they are, and only the notification is posted.
  if (!activeUserIsNew()) {
    ORVPlaceServices::listService()->removeFromAllList(*this);
    setPinned(false);
    if (const auto annotation = mapObjectAnnotation()) annotation->setBookmarked(false);
  }
  base::NotificationCenter::defaultCenter().post(kListMapObjChange, this);
}

// Requests a push after kStoreDelay, counted from the latest call: two calls on one thread within
// the delay lead to one request.
void ORVMapObject::storeDataInHub() {
  base::RunLoop* loop = base::RunLoop::current();
  // A thread without a run loop could not fire the timer, so the main loop takes it.
  if (!loop) loop = &base::RunLoop::main();
  const std::string key = storeKey();
  loop->cancelPerforms(key);
  // The push concerns all changed data, so the request needs nothing of the
  // place and does not keep it alive.
  loop->performAfter(key, kStoreDelay,
                     [] { ORVPlaceServices::syncRequests()->forcedAsyncPushToHub(); });
}

// Requests the push at once, without the delay of storeDataInHub.
void ORVMapObject::pushToHub() {
  ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
}

void ORVMapObject::setLocalizedDescriptions(const ORVMap& map) {
  setLocationDescriptionGlobal(joinedPlaceAndCountry(map.name(), map.country()));
  const int language = ORVDeviceInformationSingleton::getSupportedLanguage();
  // Only indexes from 1 to kLanguageCount - 1 are accepted: with a count of 5, language 4 is set
  // and 0 or 5 is skipped. The general description above is set in either case.
  if (language >= 1 && language < kLanguageCount) {
    setLocationDescriptionGlobalForLanguage(
        language, joinedPlaceAndCountry(map.name_localized(), map.countryNameLocalized()));
  }
}

void ORVMapObject::resolveLocalMapObjectId() {
  // An id already known is kept and spares the blocking lookup.
  if (localMapObjectId()) return;
  const auto facade = ORVPlaceServices::hubFacade();
  // The unique id decides when there is one; the map database id is used only without it. If no
  // row is found the id stays unset, and the next call looks again.
  if (uniqueId()) {
    setLocalMapObjectId(facade->getLocalMapIDFromUniqueID(uniqueId()));
  } else if (orvaneId()) {
    setLocalMapObjectId(facade->getLocalMapIDFromOrvaneID(orvaneId()));
  }
}

bool ORVMapObject::activeUserIsNew() {
  const auto user = ORVPlaceServices::hubFacade()->activeUser();
  // Having no active user counts as not new, so the callers then do touch lists and pins.
  return user && user->isNewUser();
}

std::string ORVMapObject::storeKey() const {
  // Built from the object's serial number because a place may have no id. Serial 7 gives
  // "ORVMapObject.pushToHub.7", so one place does not cancel another's waiting request.
  return "ORVMapObject.pushToHub." + std::to_string(serial_);
}

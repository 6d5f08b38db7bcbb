/*
 * Turns a typed term into a list of places on a dedicated run loop and hands the list to the main
 * thread. A request passes through searchText(), a keyed delay, processLastNotification(), a
 * second keyed delay and sendBackMessage(), so a newer request can withdraw an older one until its
 * list is posted to the main loop. A search works from one copy of the settings and widens in
 * steps: names, house numbers, street and number, coordinates. Lists travel back through
 * releaseResults() and wait under a mutex of their own until they are freed.
 */
#include "places/ORVSearchThread.h"

#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVAddressMapObjectSearchInterface.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVSearchEngineFactory.h"
#include "places/ORVWebAnalytics.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

namespace {

constexpr const char* kSearchThreadLog = "search";
// Every request of a search thread is a perform under this key on the
// thread's own loop, so cancelling the key cancels every pending request.
constexpr const char* kRequestKey = "ORVSearchThread.request";
// Typed coordinates: latitude, a comma, optional blanks, longitude.
constexpr const char* kCoordinatePattern = "^(\\-?\\d+(\\.\\d+)?),\\s*(\\-?\\d+(\\.\\d+)?)$";

// Lower-case letters and their replacements. "ł" folds to "l", as the
// folded name columns of the map databases written by citygen do.
const std::map<char32_t, const char*>& replacements() {
  // Built once, on first use, under C++'s thread-safe static initialisation and only read
  // afterwards, so folding needs no lock on any thread.
  static const std::map<char32_t, const char*> table = [] {
    std::map<char32_t, const char*> t;
    const auto add = [&t](std::u32string_view letters, const char* replacement) {
      for (char32_t c : letters) t[c] = replacement;
    };
    add(U"áàâăãåą", "a");
    add(U"äæ", "ae");
    add(U"ćčç", "c");
    add(U"ď", "d");
    add(U"éèêëěę", "e");
    add(U"ğ", "g");
    add(U"ıíìîï", "i");
    add(U"ł", "l");
    add(U"ńňñ", "n");
    add(U"óòôõø", "o");
    add(U"öœ", "oe");
    add(U"ř", "r");
    add(U"śšş", "s");
    add(U"ß", "ss");
    add(U"ťţ", "t");
    add(U"úùûů", "u");
    add(U"ü", "ue");
    add(U"ýÿ", "y");
    add(U"źżž", "z");
    return t;
  }();
  return table;
}

// Dropped characters leave no gap behind: "st. mary's-road" becomes "stmarysroad".
bool removed(char32_t c) {
  return c == U' ' || c == U'-' || c == U'/' || c == U'.' || c == U'(' || c == U')' || c == U'\'';
}

}  // namespace

// Lowers the whole text first, because the table holds lower-case letters only, then drops or
// replaces one code point at a time: "Łódź-Süd" becomes "łódź-süd" and then "lodzsued".
std::string ORVSearchThread::normalizeSearchText(std::string_view text) {
  icu::UnicodeString lower = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  lower.toLower(icu::Locale::getRoot());
  icu::UnicodeString folded;
  const auto& table = replacements();
  // Steps by code point, not by UTF-16 unit, so a character stored as a surrogate pair is looked
  // up and copied whole.
  for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
    const char32_t c = static_cast<char32_t>(lower.char32At(i));
    if (removed(c)) continue;
    const auto it = table.find(c);
    if (it != table.end()) {
      folded.append(icu::UnicodeString::fromUTF8(it->second));
    } else {
      folded.append(static_cast<UChar32>(c));
    }
  }
  std::string out;
  folded.toUTF8String(out);
  return out;
}

// --- The thread -----------------------------------------------------------------

namespace {

// Guards the pointer below, which is weak so that registering a thread does not keep it alive
// after its owner lets go.
base::Mutex sharedMutex;
std::weak_ptr<ORVSearchThread> sharedThread ORV_GUARDED_BY(sharedMutex);

icu::UnicodeString toIcu(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The text with every match of `pattern` replaced by `replacement` ("$1",
// "$2"); text outside a match stays. Nothing when the match fails (a group
// the pattern lacks, or the time limit).
std::optional<std::string> replaceAll(const icu::RegexPattern& pattern, const std::string& text,
                                      const char* replacement) {
  // ICU calls do nothing once the status holds a failure, so one check can cover several calls.
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to this string without copying it, so it must be a named variable that
  // outlives the matcher.
  const icu::UnicodeString input = toIcu(text);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
  if (U_FAILURE(status)) return std::nullopt;
  matcher->setTimeLimit(ORVSearchThread::kAddressPatternTimeLimit, status);
  // RegexMatcher::replaceAll() ends at a time-out as if nothing matched; the
  // loop sees it.
  icu::UnicodeString out;
  const icu::UnicodeString replacementText(replacement);
  while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
    matcher->appendReplacement(out, replacementText, status);
  }
  // Adds what follows the last match. A text without a match therefore comes back whole, not as
  // nothing.
  if (U_SUCCESS(status)) matcher->appendTail(out);
  if (U_FAILURE(status)) {
    base::logWarning(kSearchThreadLog)
        << "the address pattern failed on a search text: " << u_errorName(status);
    return std::nullopt;
  }
  return toUtf8(out);
}

// "latitude, longitude" within ±90 and ±180, or nothing.
std::optional<device::Coordinate> typedCoordinate(const std::string& term) {
  UErrorCode status = U_ZERO_ERROR;
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode s = U_ZERO_ERROR;
    UParseError parseError;
    return std::unique_ptr<icu::RegexPattern>(
        icu::RegexPattern::compile(toIcu(kCoordinatePattern), 0, parseError, s));
  }();
  if (!pattern) return std::nullopt;
  const icu::UnicodeString input = toIcu(term);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  // matches() requires the whole term to fit, and a failed status is treated like a term that is
  // no coordinate.
  if (U_FAILURE(status) || !matcher->matches(status) || U_FAILURE(status)) return std::nullopt;
  const auto number = [&](int group) -> std::optional<double> {
    UErrorCode s = U_ZERO_ERROR;
    const std::string text = toUtf8(matcher->group(group, s));
    if (U_FAILURE(s)) return std::nullopt;
    // \d also matches digits of other scripts, which are no decimal number here.
    double value = 0;
    // from_chars ignores the process locale, so "." is the decimal point everywhere; the check of
    // the end pointer rejects text that was read only in part.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  // Groups 1 and 3 are the complete numbers; 2 and 4 are just their fractions. "48.2, 16.37" gives
  // 48.2 and 16.37, "90,180" still passes, and "95, 10" gives nothing because 95 exceeds 90.
  const auto latitude = number(1);
  const auto longitude = number(3);
  if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) {
    return std::nullopt;
  }
  return device::Coordinate{*latitude, *longitude};
}

}  // namespace

std::shared_ptr<ORVSearchThread> ORVSearchThread::sharedInstance() {
  base::LockGuard lock(sharedMutex);
  return sharedThread.lock();
}

ORVSearchThread::ORVSearchThread() : thread_(kThreadName) {
  engines_.search = &ORVSearchEngineFactory::getSearchEngine;
  engines_.address = &ORVSearchEngineFactory::getAddressSearchEngine;
}

// Tasks on the loop capture a bare this, so the thread has to be joined before the members they
// use are destroyed.
ORVSearchThread::~ORVSearchThread() {
  stop();
}

void ORVSearchThread::start() {
  if (thread_.isRunning()) return;
  thread_.start();
  std::weak_ptr<ORVSearchThread> self = weak_from_this();
  // Registers from a task on the new loop and waits for it, so when start() returns the loop has
  // already run a task and sharedInstance() can find this thread.
  thread_.loop().postAndWait([self] {
    base::LockGuard lock(sharedMutex);
    sharedThread = self;
  });
}

// The thread ends first: from then on releaseResults() no longer queues lists, so the release
// below empties the queue for good unless the thread is started again.
void ORVSearchThread::stop() {
  thread_.stop();
  // Lists handed back while the thread ran and not yet released.
  releaseReturnedResults();
}

bool ORVSearchThread::isRunning() const {
  return thread_.isRunning();
}

base::RunLoop& ORVSearchThread::loop() {
  return thread_.loop();
}

void ORVSearchThread::setActiveMap(const std::shared_ptr<ORVMap>& map) {
  // The map's values take the catalogue lock and its connection opens the
  // database: both happen before the settings are locked.
  std::shared_ptr<base::Database> database;
  std::optional<std::string> regex;
  // Stays 2 (street first, number second) without a map or when the map has no position to give; 1
  // means the number comes first.
  std::int64_t position = 2;
  if (map) {
    database = map->mapDB();
    regex = map->addressRegex();
    // -1: the map could not read its country's format (no catalogue yet).
    if (const std::int64_t mapPosition = map->addressPosition(); mapPosition != -1) {
      position = mapPosition;
    }
  }
  {
    base::LockGuard lock(settingsMutex_);
    // The map and the values read from it change under one lock, so a snapshot cannot pair one map
    // with another map's address pattern.
    activeMap_ = map;
    mapDatabase_ = std::move(database);
    addressRegex_ = std::move(regex);
    addressPosition_ = position;
  }
  // The lists handed back belong to the map shown before: they go now.
  if (thread_.isRunning()) {
    thread_.loop().post([this] { releaseReturnedResults(); });
  } else {
    releaseReturnedResults();
  }
}

std::shared_ptr<ORVMap> ORVSearchThread::activeMap() const {
  base::LockGuard lock(settingsMutex_);
  return activeMap_;
}

void ORVSearchThread::setSearchMap(bool on) {
  base::LockGuard lock(settingsMutex_);
  searchMap_ = on;
}

void ORVSearchThread::setSearchArticles(bool on) {
  base::LockGuard lock(settingsMutex_);
  searchArticles_ = on;
}

void ORVSearchThread::setLocation(std::optional<device::Location> location) {
  base::LockGuard lock(settingsMutex_);
  location_ = std::move(location);
}

void ORVSearchThread::setDelegate(std::weak_ptr<ORVSearchThreadDelegate> delegate) {
  base::LockGuard lock(settingsMutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<ORVSearchThreadDelegate> ORVSearchThread::delegate() const {
  base::LockGuard lock(settingsMutex_);
  return delegate_.lock();
}

void ORVSearchThread::setAnalytics(std::shared_ptr<ORVWebAnalytics> analytics) {
  base::LockGuard lock(settingsMutex_);
  analytics_ = std::move(analytics);
}

void ORVSearchThread::setEnginesForTesting(Engines engines) {
  base::LockGuard lock(settingsMutex_);
  engines_ = std::move(engines);
}

void ORVSearchThread::setNearbyPlaces(NearbyPlaces nearbyPlaces) {
  base::LockGuard lock(settingsMutex_);
  nearbyPlaces_ = std::move(nearbyPlaces);
}

// Copies everything under one lock, and the copied pointer keeps the map alive for the search even
// if another becomes active meanwhile. The initialiser is positional: its order must follow the
// fields of Snapshot.
ORVSearchThread::Snapshot ORVSearchThread::snapshot() const {
  base::LockGuard lock(settingsMutex_);
  return Snapshot{activeMap_,      addressRegex_, addressPosition_, searchMap_,
                  searchArticles_, location_,     engines_,         nearbyPlaces_};
}

// Reaches only what schedule() queued under the key. Tasks queued with post(), such as those of
// performSearchText(), and lists already posted to the main loop are not withdrawn.
void ORVSearchThread::cancelPendingRequests() {
  thread_.loop().cancelPerforms(kRequestKey);
}

void ORVSearchThread::schedule(double delay, std::function<void()> task) {
  thread_.loop().performAfter(kRequestKey, delay, std::move(task));
}

void ORVSearchThread::performSearchText(ORVSearchParameter parameter) {
  thread_.loop().post([this, parameter = std::move(parameter)] { searchText(parameter); });
}

// Each request restarts the delay: on a map searched through its database, requests at 0, 0.3 and
// 0.6 s lead to one search, at about 1.3 s.
void ORVSearchThread::searchText(const ORVSearchParameter& parameter) {
  releaseReturnedResults();
  cancelPendingRequests();
  const std::shared_ptr<ORVMap> map = activeMap();
  const double delay = map && map->supportsQuarrix() ? 0.0 : kSqlSearchDelay;
  // Only the delay depends on the map active now; the search takes its own snapshot when it runs,
  // so settings changed during the delay still count.
  schedule(delay, [this, parameter] { processLastNotification(parameter); });
}

ORVSearchResults ORVSearchThread::processLastNotification(ORVSearchParameter parameter) {
  const Snapshot settings = snapshot();
  // The request's own location wins over the stored one. Any sort criterion other than 0 drops
  // both, so the engine gets no point to measure distances from.
  if (!parameter.location) parameter.location = settings.location;
  if (parameter.sortCriteria != 0) parameter.location.reset();
  // Needed when this is called directly: an older search still in its delay would otherwise run
  // later and deliver its list after this one.
  cancelPendingRequests();

  const std::shared_ptr<ORVMapObjectSearchInterface> engine =
      settings.map && settings.engines.search ? settings.engines.search(settings.map) : nullptr;
  ORVSearchResults results;
  // Either switch alone enables the same search. With both off the list stays empty, yet it is
  // still reported and delivered, so the receiver gets an answer.
  if (settings.searchMap || settings.searchArticles) {
    std::vector<std::shared_ptr<ORVMapObject>> places;
    if (engine) {
      // Only the name search gets the folded term. Folding removes blanks, points and minus signs,
      // which the address and coordinate patterns further down need, so those steps use the term
      // as typed.
      const auto answer = engine->mapObjectsWithNameInMapLocationSortCriteria(
          engine->normalizeSearchText(parameter.searchTerm), settings.map, parameter.location,
          parameter.sortCriteria);
      if (answer) {
        for (const auto& place : answer->mapObjects()) {
          // Hidden places are dropped before counting, so the limits below apply to what the user
          // would see.
          if (place && !place->isNotShownInSearchResult()) places.push_back(place);
        }
      }
    }
    results.assign(places.begin(), places.end());

    ORVSearchResults addressHits;
    // The count picks the next step: 1 to 9 places may gain house numbers, none leads to the
    // street-and-number reading, and 10 or more are left as they are. Nine places with four
    // streets among them gain nothing either, since at most three streets are expanded.
    if (!places.empty() && places.size() <= 9) {
      // A few places with at most three streets among them: the house numbers
      // of those streets follow.
      std::vector<std::shared_ptr<ORVMapObject>> roads;
      for (const auto& place : places) {
        if (place->isRoad()) roads.push_back(place);
      }
      const auto addressEngine = !roads.empty() && roads.size() <= 3 && settings.engines.address
                                     ? settings.engines.address(settings.map)
                                     : nullptr;
      if (addressEngine) {
        for (const auto& road : roads) {
          for (auto& hit : addressEngine->getAddressEntriesForMapEntryIDMapAddressPosition(
                   *road, settings.map, settings.addressPosition)) {
            addressHits.push_back(std::move(hit));
          }
        }
      }
    } else if (places.empty() && engine) {
      addressHits =
          typedAddressHits(settings, parameter.searchTerm, *engine, parameter.sortCriteria);
    }
    // Appended after the places, so name hits stay ahead of house numbers in the list.
    results.insert(results.end(), addressHits.begin(), addressHits.end());

    // Last resort, tried only when neither names nor addresses were found, so a term that finds a
    // place is not read as coordinates.
    if (results.empty()) results = typedCoordinateHits(settings, parameter.searchTerm);
  }

  // Length counts UTF-16 units of the unfolded term: "Bar" is reported under the short-term label,
  // "Bari" as typed.
  const std::string label =
      toIcu(parameter.searchTerm).length() <= 3 ? kShortTermLabel : parameter.searchTerm;
  base::logDebug(kSearchThreadLog) << "search found " << results.size() << " places";
  // Reported when the search has run, not when its list arrives, so a search whose delivery is
  // cancelled still counts.
  trackWebEvent(kAnalyticsCategory, kAnalyticsAction, label,
                static_cast<std::int64_t>(results.size()));
  const double delay = settings.map && settings.map->supportsQuarrix() ? 0.0 : kSqlDeliveryDelay;
  // The list is copied into the task because it is also returned. The delivery carries the request
  // key, so a new request within the delay discards it.
  schedule(delay, [this, results] { sendBackMessage(results); });
  return results;
}

ORVSearchResults ORVSearchThread::typedAddressHits(const Snapshot& settings,
                                                   const std::string& term,
                                                   ORVMapObjectSearchInterface& engine,
                                                   std::int32_t sortCriteria) {
  const std::string regex = settings.addressRegex.value_or(kDefaultAddressRegex);
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  // Compiled for each search, since the pattern belongs to the map and can change with it.
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(toIcu(regex), 0, parseError, status));
  if (U_FAILURE(status) || !pattern) {
    base::logWarning(kSearchThreadLog)
        << "the map's address pattern does not compile: " << u_errorName(status);
    return {};
  }
  const bool numberFirst = settings.addressPosition == 1;
  // Street and number are each cut out by replacing the match with one of its groups. With the
  // default pattern and position 2, "Main Street 12" gives "Main Street" and then "12"; with
  // position 1 the two groups swap roles.
  const auto street = replaceAll(*pattern, term, numberFirst ? "$2" : "$1");
  if (!street) return {};
  const auto number = replaceAll(*pattern, term, numberFirst ? "$1" : "$2");
  if (!number) return {};
  const std::string folded = engine.normalizeSearchText(*street);
  // Needs at least three units after folding: "Au 5" leaves "au" and ends here without a query.
  // The number is passed on unfolded.
  if (toIcu(folded).length() <= 2) return {};
  const auto addressEngine =
      settings.engines.address ? settings.engines.address(settings.map) : nullptr;
  if (!addressEngine) return {};
  ORVSearchResults hits;
  for (auto& hit :
       addressEngine
           ->getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
               folded, *number, settings.map, settings.addressPosition, sortCriteria)) {
    hits.push_back(std::move(hit));
  }
  return hits;
}

ORVSearchResults ORVSearchThread::typedCoordinateHits(const Snapshot& settings,
                                                      const std::string& term) {
  const auto coordinate = typedCoordinate(term);
  // Without a provider of nearby places even valid coordinates find nothing.
  if (!coordinate || !settings.nearbyPlaces) return {};
  device::Location location;
  location.coordinate = *coordinate;
  return settings.nearbyPlaces(location, settings.map);
}

void ORVSearchThread::sendBackMessage(ORVSearchResults results) {
  std::weak_ptr<ORVSearchThread> self = weak_from_this();
  deliverToDelegate(
      [self, results = std::move(results)](ORVSearchThreadDelegate& delegate) mutable {
        delegate.getSearchResultsFromThread(results);
        // The receiver keeps copies of what it shows; this one goes back too.
        if (const auto thread = self.lock()) thread->releaseResults(std::move(results));
      });
}

void ORVSearchThread::releaseResults(ORVSearchResults results) {
  // An empty list that still owns a buffer goes on to be handed back; one without a buffer has
  // nothing to free.
  if (results.empty() && results.capacity() == 0) return;
  {
    base::LockGuard lock(returnedMutex_);
    // stop() releases what is here after the thread has ended; a list
    // handed back later goes at once, on the caller's thread.
    if (thread_.isRunning()) {
      returned_.push_back(std::move(results));
      return;
    }
  }
  // Runs after the lock is released, so destroying places does not hold up other threads that hand
  // lists back.
  results.clear();
}

void ORVSearchThread::releaseReturnedResults() {
  // Declared outside the locked block: the swap is brief, and the lists are destroyed when the
  // function returns, with the mutex already free.
  std::vector<ORVSearchResults> lists;
  {
    base::LockGuard lock(returnedMutex_);
    lists.swap(returned_);
  }
}

void ORVSearchThread::deliverToDelegate(std::function<void(ORVSearchThreadDelegate&)> deliver) {
  std::weak_ptr<ORVSearchThread> self = weak_from_this();
  base::RunLoop::main().post([self, deliver = std::move(deliver)] {
    // Both strong pointers last for the whole call, so neither the search thread object nor the
    // receiver can be destroyed while the list is being delivered.
    const auto thread = self.lock();
    if (!thread) return;
    const auto receiver = thread->delegate();
    if (!receiver) {
      base::logDebug(kSearchThreadLog) << "a search list reached no delegate";
      return;
    }
    deliver(*receiver);
  });
}

void ORVSearchThread::trackWebEvent(std::string category, std::string action, std::string label,
                                    std::int64_t value) {
  std::shared_ptr<ORVWebAnalytics> analytics;
  {
    base::LockGuard lock(settingsMutex_);
    analytics = analytics_;
  }
  if (!analytics) return;
  // The task owns the hook rather than this object, so an event already posted is still reported
  // if the hook is replaced or the search thread is destroyed first.
  base::RunLoop::main().post([analytics, category = std::move(category), action = std::move(action),
                              label = std::move(label), value] {
    analytics->trackWebEventActionLabelValue(category, action, label, value);
  });
}

void ORVSearchThread::settleForTesting() {
  base::RunLoop& loop = thread_.loop();
  // pump() runs inside a posted task so that due work executes on the search thread, not on the
  // caller's. Lists it delivers are only posted to the main loop, which still has to run before
  // the delegate sees them.
  loop.postAndWait([&loop] { loop.pump(); });
}

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lists/ORVActiveMapFollower.h"
#include "places/ORVSearchThreadDelegate.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/device/Location.h"

class ORVAddressMapObjectSearchInterface;
class ORVMap;
class ORVMapObjectSearchInterface;
class ORVWebAnalytics;
namespace base {
class Database;
}

// One request of a search bar: the text as typed (trimmed by the caller), the
// point distance sorting refers to, and the sort criterion (0 by distance from
// the location, any other value by relevance).
struct ORVSearchParameter {
  std::string searchTerm;
  std::optional<device::Location> location;
  std::int32_t sortCriteria = 0;
};

// The search thread that serves the search bars: a dedicated thread ("orvane
// search thread") with its own run loop that searches the active map by name
// and, when the name search finds little or nothing, adds the house numbers
// of the streets found, tries the text as a street and house number and then
// as typed coordinates. The list goes to the delegate on the main thread.
//
// Requests: searchText() cancels every request still pending on the thread
// (searches inside their delay, deliveries inside theirs) and schedules the
// search 0.7 s later on maps searched through their database, at once on
// maps with a place index; a search delivers its list 0.1 s, respectively 0 s,
// after it ran. A running search is never interrupted.
//
// It also holds the one fold of search texts (normalizeSearchText) that
// typed text, the map databases' folded name columns, the catalogue search
// and the section keys of the map lists share.
//
// Threads: searchText(), processLastNotification() and sendBackMessage() run
// on the thread (post them with performSearchText() or loop().post()). The
// setters are called on the main thread while a search may run: they hand
// their values over under one mutex, and each search works on a snapshot of
// the settings taken when it starts. The delegate is read on the main thread
// when a list is delivered, so a list arriving after the screen cleared the
// delegate reaches nobody. The owner stops and joins the thread (stop(), also
// the destructor).
class ORVSearchThread : public ORVActiveMapFollower,
                        public std::enable_shared_from_this<ORVSearchThread> {
 public:
  static constexpr const char* kThreadName = "orvane search thread";
  // Delays of maps searched through their database; maps with a place index
  // search and deliver at once.
  static constexpr double kSqlSearchDelay = 0.7;
  static constexpr double kSqlDeliveryDelay = 0.1;
  // The address pattern used when the active map has none: a street, blanks,
  // digits.
  static constexpr const char* kDefaultAddressRegex = "(.+)\\s+(\\d+)";
  // A country's address pattern comes from the downloaded catalogue: a match
  // that takes longer than this many steps of the regular-expression engine
  // (about milliseconds) gives no address hits.
  static constexpr std::int32_t kAddressPatternTimeLimit = 200;
  // What the analytics event carries instead of a term of 3 characters or fewer.
  static constexpr const char* kShortTermLabel = "--- search text shorter than 4 chars";
  // The web-analytics category and action of an in-map search ("‐" is U+2010).
  static constexpr const char* kAnalyticsCategory = "in\u2010map_search";
  static constexpr const char* kAnalyticsAction = "/search";

  // The places of the guide's nearby list around a point of a map, nearest
  // first as that list has them: what typed coordinates find. The guide
  // answers it (installed by the program); called on the search thread.
  using NearbyPlaces = std::function<ORVSearchResults(const device::Location& location,
                                                      const std::shared_ptr<ORVMap>& map)>;

  // Where the engines of a map come from (ORVSearchEngineFactory unless a
  // test installs others).
  struct Engines {
    std::function<std::shared_ptr<ORVMapObjectSearchInterface>(const std::shared_ptr<ORVMap>&)>
        search;
    std::function<std::shared_ptr<ORVAddressMapObjectSearchInterface>(
        const std::shared_ptr<ORVMap>&)>
        address;
  };

  // The folded form in which names are compared with typed text: lower case
  // by the locale-independent Unicode mapping; blank, "-", "/", ".", "(", ")"
  // and "'" removed (other punctuation, digits, tabs and no-break spaces
  // stay); the Latin letters with diacritics replaced ("ß" by "ss", "ä" and
  // "æ" by "ae", "ö" and "œ" by "oe", "ü" by "ue", "é" by "e", "ł" by "l",
  // ...). Letters outside that table (ð, đ, Cyrillic, Greek, CJK) stay as
  // lowered. Text that is not UTF-8 is folded as far as it decodes. Pure; any
  // thread.
  static std::string normalizeSearchText(std::string_view text);

  // The search thread that started running last, or null before any did (or
  // after it was destroyed). Any thread.
  static std::shared_ptr<ORVSearchThread> sharedInstance();

  ORVSearchThread();
  ~ORVSearchThread() override;
  ORVSearchThread(const ORVSearchThread&) = delete;
  ORVSearchThread& operator=(const ORVSearchThread&) = delete;

  // Starts the thread (it must be held by a std::shared_ptr) and returns once
  // it runs and is registered as the shared instance. Does nothing when it
  // runs already.
  void start();
  // Ends the loop after the task that runs and joins the thread; pending
  // requests are dropped.
  void stop();
  bool isRunning() const;
  base::RunLoop& loop();

  // --- Settings (main thread; any thread is safe) ----------------------------

  // Stores the map (or nothing), takes (and so opens) its database connection
  // and copies its address pattern and position. Called by the map pool
  // whenever the active map changes; the map screen posts it to the thread
  // when a search begins. Reads the map's catalogue values: call it without
  // holding the catalogue lock or a map's lock.
  void setActiveMap(const std::shared_ptr<ORVMap>& map);
  void followActiveMap(const std::shared_ptr<ORVMap>& map) override { setActiveMap(map); }
  std::shared_ptr<ORVMap> activeMap() const;
  // A request searches at all only while at least one switch is on (both are
  // off when the thread is made).
  void setSearchMap(bool on);
  void setSearchArticles(bool on);
  // The location of requests that carry none.
  void setLocation(std::optional<device::Location> location);
  // The receiver of the lists (and of the catalogue results of the extended
  // thread). Not owned: a destroyed screen receives nothing.
  void setDelegate(std::weak_ptr<ORVSearchThreadDelegate> delegate);
  std::shared_ptr<ORVSearchThreadDelegate> delegate() const;
  // The web-analytics hook that receives one event per search (on the main
  // thread); none: nothing is reported.
  void setAnalytics(std::shared_ptr<ORVWebAnalytics> analytics);
  void setEnginesForTesting(Engines engines);
  // The nearby list of typed coordinates; without one they find nothing.
  void setNearbyPlaces(NearbyPlaces nearbyPlaces);

  // --- Requests -------------------------------------------------------------

  // Posts searchText() to the thread without waiting (what a search bar calls).
  void performSearchText(ORVSearchParameter parameter);
  // On the thread: cancels every request still pending and schedules the
  // search of `parameter` (see the class comment).
  void searchText(const ORVSearchParameter& parameter);
  // On the thread: runs one search, schedules its delivery and returns the list.
  ORVSearchResults processLastNotification(ORVSearchParameter parameter);
  // On the thread: hands the list to the delegate on the main thread, without
  // waiting.
  void sendBackMessage(ORVSearchResults results);

  // Takes back a list its receiver has replaced or dropped, so that the
  // places are freed on the thread that made them: freed on another thread
  // their memory goes back to this thread's allocator arena through a lock,
  // with the caches of another core. The lists are released on the thread
  // when its next search is requested, at once when the map changes, and
  // when it stops (on the caller's thread once it has stopped), so no list
  // keeps an earlier map's index alive. Any thread.
  void releaseResults(ORVSearchResults results);

  // Runs everything due on the thread now (searches and deliveries whose
  // time has come) and returns when it has run. Tests on a virtual clock call
  // it after moving the clock.
  void settleForTesting();

 protected:
  // Removes every search and delivery scheduled on the thread.
  void cancelPendingRequests();
  // Schedules `task` on the thread after `delay` seconds, cancellable by
  // cancelPendingRequests().
  void schedule(double delay, std::function<void()> task);
  // Reports one web-analytics event on the main thread.
  void trackWebEvent(std::string category, std::string action, std::string label,
                     std::int64_t value);
  // Hands `deliver` the delegate on the main thread, without waiting; nothing
  // reaches a delegate that was cleared or destroyed meanwhile.
  void deliverToDelegate(std::function<void(ORVSearchThreadDelegate&)> deliver);
  // Guards the settings of this class and of subclasses.
  mutable base::Mutex settingsMutex_;

 private:
  // What one search works with, taken at its start.
  struct Snapshot {
    std::shared_ptr<ORVMap> map;
    std::optional<std::string> addressRegex;
    std::int64_t addressPosition = 2;
    bool searchMap = false;
    bool searchArticles = false;
    std::optional<device::Location> location;
    Engines engines;
    NearbyPlaces nearbyPlaces;
  };
  Snapshot snapshot() const;
  // The address hits of the term read as street and house number; none when
  // the pattern does not compile or runs out of time.
  ORVSearchResults typedAddressHits(const Snapshot& settings, const std::string& term,
                                    ORVMapObjectSearchInterface& engine, std::int32_t sortCriteria);
  // The places of the nearby list around the term read as "latitude,
  // longitude"; none for any other term.
  static ORVSearchResults typedCoordinateHits(const Snapshot& settings, const std::string& term);

  // On the thread (or once it has stopped): drops the lists handed back.
  void releaseReturnedResults();

  base::RunLoopThread thread_;

  // Lists handed back by releaseResults(), guarded by returnedMutex_.
  base::Mutex returnedMutex_;
  std::vector<ORVSearchResults> returned_;

  // Guarded by settingsMutex_.
  std::shared_ptr<ORVMap> activeMap_;
  std::shared_ptr<base::Database> mapDatabase_;
  std::optional<std::string> addressRegex_;
  std::int64_t addressPosition_ = 2;
  bool searchMap_ = false;
  bool searchArticles_ = false;
  std::optional<device::Location> location_;
  std::weak_ptr<ORVSearchThreadDelegate> delegate_;
  std::shared_ptr<ORVWebAnalytics> analytics_;
  Engines engines_;
  NearbyPlaces nearbyPlaces_;
};

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogue/lists/ORVActiveMapFollower.h"
#include "places/ORVRatingService.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "userdata/ORVUserDataServices.h"

class ORVGenericMapObject;

// The in-memory index of every rating the user may see, filed by place, so
// that a place shows its ratings without a database query. It holds the Hub
// ratings of the Hub database (the user's own and those of followed users,
// without agreement duplicates) and the featured ratings the active map's
// database may carry.
//
// The Hub ratings are filed under a place's local id, catalogue id and
// unique id, one shared list per place, in the order of the rebuild's query;
// a rating added later goes first. A rating is filed only under the ids it
// has (a missing id files nothing, not an entry under 0). The featured
// ratings are filed by the place's unique id.
//
// A rebuild reads the whole set into new tables and swaps them in, so
// readers see the old set or the new one; a rating added or removed while a
// rebuild reads is applied to the new tables as well, and of rebuilds that
// overlap, one that read earlier never replaces the tables of one that read
// later. Every table is guarded
// by indexMutex_, and readers get copies of the lists. No call holds
// indexMutex_ while it enters the Hub database queue, a map connection's lock
// or another cache, so callers may hold those.
//
// It observes "recChangeBackend" and "hubULogOut" (rebuild with the place
// cache's reload) on the posting thread, and posts "recChange" after each
// rebuild. Any thread, except that the rebuild, the featured load and adding
// (which registers the place with the place cache) must not run inside the
// Hub database queue, and the featured load not under a map connection's lock.
class ORVRecommendationSingleton final : public ORVRatingService,
                                         public ORVRatingCacheLoading,
                                         public ORVActiveMapFollower {
 public:
  // The one instance, made on first use; it loads nothing until asked.
  static std::shared_ptr<ORVRecommendationSingleton> sharedInstance();
  static void resetSharedInstanceForTesting();
  // Installs the instance as the place model's rating service
  // (ORVPlaceServices::setRatingService), the saved places' rating cache
  // (ORVUserDataServices::setRatingCache) and the follower of the active map
  // (ORVMapDatabasePool::setRatingsCache). Main thread, at start-up, after
  // the Hub services.
  static void install();

  ORVRecommendationSingleton() = default;
  ~ORVRecommendationSingleton() override;
  ORVRecommendationSingleton(const ORVRecommendationSingleton&) = delete;
  ORVRecommendationSingleton& operator=(const ORVRecommendationSingleton&) = delete;

  // --- Reads (copies) ---------------------------------------------------------------

  // The place's ratings: by its local id when it has one (nothing when none
  // is filed there), else by its unique id when ratings are filed there, else
  // by its catalogue id; nothing when none is filed.
  std::optional<ORVRatingList> getRecommendationsForMapObject(const ORVMapObject& place) override;
  // The featured ratings of the place: by its unique id, or by its catalogue
  // id when it has none; nothing when none are filed.
  std::optional<ORVRatingList> getRecommendationsFromFeatureableUser(
      const ORVMapObject& place) override;
  // Every list filed under a local id.
  std::vector<ORVRatingList> getAllRecommendations() const;

  // --- Changes --------------------------------------------------------------------------

  // Puts the rating first in the place's list unless it is there already
  // (the same record, or one of the same row), files the list under the
  // place's ids and registers the place with the place cache. The list is the
  // one under the place's local id, else under its catalogue id, else under
  // its unique id, else a new one.
  void addRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>& rating,
                               const ORVMapObject& place) override;
  // Takes the rating out of the lists filed under the place's ids.
  void removeRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>& rating,
                                  const ORVMapObject& place) override;

  // --- Rebuild and featured load ------------------------------------------------------

  // reloadRecommendationListCascadingReloadToMapObjectSingleton(true).
  void reloadRecommendationList();
  // Reads every visible rating of the Hub database (not deleted here, by the
  // user or a followed user who is not temporary, without agreement
  // duplicates) into new tables and swaps them in; with `cascade` the place
  // cache then reloads. Posts "recChange" in every case. A failed query is
  // logged and gives empty tables.
  void reloadRecommendationListCascadingReloadToMapObjectSingleton(bool cascade) override;
  // The featured ratings of the map's database, in English and in the
  // interface language, each with its author from the map's "user" table (or
  // none): they replace the featured set. A map without a "recommendation"
  // table, or no map, leaves the featured set as it is.
  void loadRecommendationFromMap(const std::shared_ptr<ORVMap>& map);
  void followActiveMap(const std::shared_ptr<ORVMap>& map) override;

  // The rebuild's condition on the rows of table recommendation aliased r,
  // the data facade's rating-visibility condition. Its seven "?" take, in
  // order: own id, 2, own id, own id, 2, own id, 2 (own id: the active user's
  // local id).
  static const char* sqlStringForRatings();

  // --- ORVRatingService: making records -----------------------------------------------

  std::shared_ptr<ORVRatingRecord> recommendationWithResultSetAuthor(
      const base::ResultSet& row, std::shared_ptr<ORVHubUserRecord> author) override;
  std::shared_ptr<ORVRatingRecord> recommendationForMapObject(
      ORVMapObject& place, const std::optional<std::string>& message, std::int64_t rating,
      const std::optional<std::vector<std::string>>& directEmails) override;

  // --- ORVRatingCacheLoading ----------------------------------------------------------

  // The "hub.idx" entry of every filed Hub rating (each once) with whether it
  // is deleted locally. Enters the Hub database queue (the entries read their
  // places' positions).
  std::vector<std::pair<std::shared_ptr<QXIndexable>, bool>> ratingIndexEntries() override;

 private:
  using Ratings = std::vector<std::shared_ptr<ORVRatingRecord>>;
  using Shared = std::shared_ptr<Ratings>;
  using Table = std::unordered_map<std::int64_t, Shared>;
  struct HubTables {
    Table byLocalId;
    Table byObjId;
    Table byUniqueId;
  };
  // The ids a change was filed under.
  struct PlaceIds {
    std::optional<std::int64_t> localId, objId, uniqueId;
  };
  // A change made while a rebuild was reading, applied again to its tables.
  struct Change {
    bool add = true;
    std::shared_ptr<ORVRatingRecord> rating;
    PlaceIds ids;
  };

  void observe(const std::shared_ptr<ORVRecommendationSingleton>& self);
  static PlaceIds idsOf(const ORVGenericMapObject& place);
  static void addTo(HubTables& tables, const std::shared_ptr<ORVRatingRecord>& rating,
                    const PlaceIds& ids);
  static void removeFrom(HubTables& tables, const std::shared_ptr<ORVRatingRecord>& rating,
                         const PlaceIds& ids);
  static std::optional<ORVRatingList> copyOf(const Table& table, std::int64_t key);

  mutable base::Mutex indexMutex_;
  HubTables hub_ ORV_GUARDED_BY(indexMutex_);
  Table featured_ ORV_GUARDED_BY(indexMutex_);
  // Rebuilds between their start and their swap, and the changes made
  // meanwhile (kept until the last of them swapped).
  int rebuildsReading_ ORV_GUARDED_BY(indexMutex_) = 0;
  std::vector<Change> changesWhileReading_ ORV_GUARDED_BY(indexMutex_);
  // Rebuilds' reads of the Hub database, numbered as they start, and the
  // number of the read whose tables are in hub_.
  std::uint64_t readsStarted_ ORV_GUARDED_BY(indexMutex_) = 0;
  std::uint64_t newestSwapped_ ORV_GUARDED_BY(indexMutex_) = 0;
  std::vector<base::ObserverToken> observers_;
};

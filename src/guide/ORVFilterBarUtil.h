#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVSortableObject.h"

class ORVGuideStructure;
class ORVMapObjectType;
class ORVSortableObject;

// One key of a list sort, ascending.
enum class ORVSortKeyName { SortOrder, NameOrder1, NameOrder2, DistanceFromCurrentLocation };
using ORVSortDescriptors = std::vector<ORVSortKeyName>;

// Orders `objects` (stable) by the descriptors, each ascending; no
// descriptors leave the order. Names compare by the collation of the
// interface language, nothing first.
void ORVSortByDescriptors(std::vector<std::shared_ptr<ORVSortableObject>>& objects,
                          const ORVSortDescriptors& descriptors);
void ORVSortByDescriptors(ORVPlaceList& places, const ORVSortDescriptors& descriptors);
// Whether `a` comes before `b` by the descriptors.
bool ORVSortsBefore(const ORVSortableObject& a, const ORVSortableObject& b,
                    const ORVSortDescriptors& descriptors);
// Name keys in collation order: negative, 0 or positive.
int ORVCompareSortKeys(const ORVSortKey& a, const ORVSortKey& b);

// What the sort and filter bar offers for a list and how a chosen sort field
// or type narrows and orders it: ORVFilterBarUtil for maps searched through
// their database, which sorts and filters the loaded places in memory, and
// ORVQuarrixFilterBarUtil for maps with a place index, which mostly makes the
// guide node query the index again (the index answers ranked and filtered).
// ORVFilterBarUtilFactory chooses for the active map; callers take a new
// utility for each use.
//
// Sort field titles are the localised "Name", "Distance" and "Relevance",
// in that order where present. The last sort chosen is kept in the user
// defaults "searchorderkey" (by name) and "searchorderrelevkey" (by
// relevance); both false mean by distance.
//
// Name lists are the personal-list, pinned and notes nodes; relevance lists
// the article, top-places and top-places-by-score nodes. Main thread only.
class ORVFilterBarUtil {
 public:
  static constexpr const char* kSearchOrderKey = "searchorderkey";
  static constexpr const char* kSearchOrderRelevanceKey = "searchorderrelevkey";

  virtual ~ORVFilterBarUtil() = default;

  static bool isNameList(const ORVGuideStructure* node);
  static bool isRelevanceList(const ORVGuideStructure* node);

  // "Name"; "Distance" while a position is known; "Relevance" for relevance
  // lists. Sets relevanceSortOptionIndex (-1 without "Relevance").
  virtual std::optional<std::vector<std::string>> availableSortBarFieldWithGuideStructure(
      const std::shared_ptr<ORVGuideStructure>& node);
  // The position of "Relevance" in the fields last answered; 0 before.
  std::int64_t relevanceSortOptionIndex() const { return relevanceSortOptionIndex_; }
  // The segments that stand for a remembered sort by name (or relevance)
  // and by distance.
  virtual std::int64_t indexOfNameOrRelevanceSortOption() const { return 0; }
  virtual std::int64_t indexOfDistanceSortOption() const { return 1; }
  // Whether the bar shows its Sort section: the host's own wish, or a
  // relevance list.
  virtual bool shouldShowFilterBarSortSectionWithGuideStructure(
      bool wanted, const std::shared_ptr<ORVGuideStructure>& node);
  // 0: the map's order, then names ("searchorderkey" set); 1: distance,
  // then names (both flags cleared); others nothing, flags unchanged.
  virtual std::optional<ORVSortDescriptors> sortDiscriptorForSortBarIndex(std::int64_t index);
  // `places` by sort score (highest first), distance and names; remembers
  // the relevance order.
  virtual ORVPlaceList sortMapObjectsByRelevance(ORVPlaceList places,
                                                 const std::shared_ptr<ORVGuideStructure>& node,
                                                 bool trackSorting);
  // `places` by the descriptors of segment `index` (unchanged for none).
  virtual ORVPlaceList sortMapObjectsByNameOrDistance(
      ORVPlaceList places, const std::shared_ptr<ORVGuideStructure>& node, std::int64_t index,
      bool trackSorting);
  // The node's loaded places; with a type only those whose level-1 category
  // is the type.
  virtual ORVPlaceList filterMapObjectsForType(const std::shared_ptr<ORVMapObjectType>& type,
                                               const std::shared_ptr<ORVGuideStructure>& node);

 protected:
  static bool positionKnown();
  static void storeFlags(bool byName, bool byRelevance);
  static ORVPlaceList placesOf(const std::shared_ptr<ORVGuideStructure>& node);

  std::int64_t relevanceSortOptionIndex_ = 0;
};

// Maps with a place index.
class ORVQuarrixFilterBarUtil : public ORVFilterBarUtil {
 public:
  // "Name" for name lists; "Distance" while a position is known; "Relevance"
  // always (its index the last); nothing when fewer than two fields result.
  std::optional<std::vector<std::string>> availableSortBarFieldWithGuideStructure(
      const std::shared_ptr<ORVGuideStructure>& node) override;
  // Positions in the fields last answered: "Name" (else "Relevance") and
  // "Distance"; 1 and 0 before any fields were answered.
  std::int64_t indexOfNameOrRelevanceSortOption() const override;
  std::int64_t indexOfDistanceSortOption() const override;
  bool shouldShowFilterBarSortSectionWithGuideStructure(
      bool wanted, const std::shared_ptr<ORVGuideStructure>& node) override;
  // 0 while a position is known: distance, then names (both flags cleared);
  // otherwise nothing.
  std::optional<ORVSortDescriptors> sortDiscriptorForSortBarIndex(std::int64_t index) override;
  // The node's places loaded anew, in the index's order (`places` is not
  // used).
  ORVPlaceList sortMapObjectsByRelevance(ORVPlaceList places,
                                         const std::shared_ptr<ORVGuideStructure>& node,
                                         bool trackSorting) override;
  // By distance (the node reloads around the position), by name (name lists,
  // in memory) or else by relevance (as loaded); `places` is not used.
  ORVPlaceList sortMapObjectsByNameOrDistance(ORVPlaceList places,
                                              const std::shared_ptr<ORVGuideStructure>& node,
                                              std::int64_t index, bool trackSorting) override;
  // Narrows the node to the type (nothing restores its own ids) and answers
  // its places loaded anew.
  ORVPlaceList filterMapObjectsForType(const std::shared_ptr<ORVMapObjectType>& type,
                                       const std::shared_ptr<ORVGuideStructure>& node) override;
  // Sends "tap: filter bar sort segmented control" with "Sort selection" =
  // `label` when asked to.
  void trackMapObjectSortingIfRequired(const std::string& label, bool required);

 private:
  std::optional<std::vector<std::string>> lastFields_;
};

class ORVFilterBarUtilFactory {
 public:
  ORVFilterBarUtilFactory() = delete;
  // A new utility for the map pool's active map.
  static std::unique_ptr<ORVFilterBarUtil> getFilterBarUtil();
};

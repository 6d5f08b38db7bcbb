#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ORVGuideStructure;
class ORVSortableObject;

// One key of a list sort, ascending.
enum class ORVSortKeyName { SortOrder, NameOrder1, NameOrder2, DistanceFromCurrentLocation };
using ORVSortDescriptors = std::vector<ORVSortKeyName>;

// Orders `objects` (stable) by the descriptors, each ascending; no
// descriptors leave the order.
void ORVSortByDescriptors(std::vector<std::shared_ptr<ORVSortableObject>>& objects,
                          const ORVSortDescriptors& descriptors);
// Whether `a` comes before `b` by the descriptors.
bool ORVSortsBefore(const ORVSortableObject& a, const ORVSortableObject& b,
                    const ORVSortDescriptors& descriptors);

// What the sort and filter bar offers for a list and how a chosen sort field
// orders it; one kind for maps searched through their database, one for maps
// with a place index (ORVFilterBarUtilFactory chooses). Sort field titles are
// the localised "Name", "Distance" and "Relevance". The last sort chosen is
// kept in the user defaults "searchorderkey" (by name) and
// "searchorderrelevkey" (by relevance). So far the operations the map
// screen's search list uses, for no particular guide node; the guide's list
// screens will add the rules of their nodes. Main thread only.
class ORVFilterBarUtil {
 public:
  static constexpr const char* kSearchOrderKey = "searchorderkey";
  static constexpr const char* kSearchOrderRelevanceKey = "searchorderrelevkey";

  virtual ~ORVFilterBarUtil() = default;
  // "Name", then "Distance" while a position is known; the relevance index
  // -1 (there is none).
  virtual std::optional<std::vector<std::string>> availableSortBarFieldWithGuideStructure(
      const std::shared_ptr<ORVGuideStructure>& node);
  // The position of "Relevance" in the fields last answered; 0 before.
  std::int64_t relevanceSortOptionIndex() const { return relevanceSortOptionIndex_; }
  // 0: the map's order, then names ("searchorderkey" set); 1: distance,
  // then names (both flags cleared); others nothing, flags unchanged.
  virtual std::optional<ORVSortDescriptors> sortDiscriptorForSortBarIndex(std::int64_t index);

 protected:
  std::int64_t relevanceSortOptionIndex_ = 0;
};

// Maps with a place index: "Distance" while a position is known, then
// "Relevance" (its index the last); nothing when fewer than two fields.
class ORVQuarrixFilterBarUtil : public ORVFilterBarUtil {
 public:
  std::optional<std::vector<std::string>> availableSortBarFieldWithGuideStructure(
      const std::shared_ptr<ORVGuideStructure>& node) override;
  // 0 while a position is known: distance, then names (both flags cleared);
  // otherwise nothing.
  std::optional<ORVSortDescriptors> sortDiscriptorForSortBarIndex(std::int64_t index) override;
};

class ORVFilterBarUtilFactory {
 public:
  ORVFilterBarUtilFactory() = delete;
  // A new utility for the map pool's active map.
  static std::unique_ptr<ORVFilterBarUtil> getFilterBarUtil();
};

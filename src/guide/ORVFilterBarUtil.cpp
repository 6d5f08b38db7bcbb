#include "guide/ORVFilterBarUtil.h"

#include <algorithm>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVSortableObject.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"

namespace {

bool positionKnown() {
  auto location = ORVCLLocation::sharedInstance();
  return location && location->currentLocation().has_value();
}

void storeFlags(bool byName, bool byRelevance) {
  auto& defaults = base::UserDefaults::standard();
  defaults.setBool(ORVFilterBarUtil::kSearchOrderKey, byName);
  defaults.setBool(ORVFilterBarUtil::kSearchOrderRelevanceKey, byRelevance);
}

}  // namespace

bool ORVSortsBefore(const ORVSortableObject& a, const ORVSortableObject& b,
                    const ORVSortDescriptors& descriptors) {
  for (const ORVSortKeyName key : descriptors) {
    switch (key) {
      case ORVSortKeyName::SortOrder:
        if (a.sortOrder() != b.sortOrder()) return a.sortOrder() < b.sortOrder();
        break;
      case ORVSortKeyName::NameOrder1:
        if (a.nameOrder1() != b.nameOrder1()) return a.nameOrder1() < b.nameOrder1();
        break;
      case ORVSortKeyName::NameOrder2:
        if (a.nameOrder2() != b.nameOrder2()) return a.nameOrder2() < b.nameOrder2();
        break;
      case ORVSortKeyName::DistanceFromCurrentLocation:
        if (a.distanceFromCurrentLocation() != b.distanceFromCurrentLocation()) {
          return a.distanceFromCurrentLocation() < b.distanceFromCurrentLocation();
        }
        break;
    }
  }
  return false;
}

void ORVSortByDescriptors(std::vector<std::shared_ptr<ORVSortableObject>>& objects,
                          const ORVSortDescriptors& descriptors) {
  std::stable_sort(objects.begin(), objects.end(), [&](const auto& a, const auto& b) {
    return ORVSortsBefore(*a, *b, descriptors);
  });
}

std::optional<std::vector<std::string>> ORVFilterBarUtil::availableSortBarFieldWithGuideStructure(
    const std::shared_ptr<ORVGuideStructure>&) {
  std::vector<std::string> fields{ORVLocalization::localizedString("Name")};
  if (positionKnown()) fields.push_back(ORVLocalization::localizedString("Distance"));
  relevanceSortOptionIndex_ = -1;
  return fields;
}

std::optional<ORVSortDescriptors> ORVFilterBarUtil::sortDiscriptorForSortBarIndex(
    std::int64_t index) {
  using K = ORVSortKeyName;
  if (index == 0) {
    storeFlags(true, false);
    return ORVSortDescriptors{K::SortOrder, K::NameOrder1, K::NameOrder2};
  }
  if (index == 1) {
    storeFlags(false, false);
    return ORVSortDescriptors{K::DistanceFromCurrentLocation, K::NameOrder1, K::NameOrder2};
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>>
ORVQuarrixFilterBarUtil::availableSortBarFieldWithGuideStructure(
    const std::shared_ptr<ORVGuideStructure>&) {
  std::vector<std::string> fields;
  if (positionKnown()) fields.push_back(ORVLocalization::localizedString("Distance"));
  fields.push_back(ORVLocalization::localizedString("Relevance"));
  relevanceSortOptionIndex_ = static_cast<std::int64_t>(fields.size()) - 1;
  if (fields.size() < 2) return std::nullopt;
  return fields;
}

std::optional<ORVSortDescriptors> ORVQuarrixFilterBarUtil::sortDiscriptorForSortBarIndex(
    std::int64_t index) {
  using K = ORVSortKeyName;
  if (index != 0 || !positionKnown()) return std::nullopt;
  storeFlags(false, false);
  return ORVSortDescriptors{K::DistanceFromCurrentLocation, K::NameOrder1, K::NameOrder2};
}

std::unique_ptr<ORVFilterBarUtil> ORVFilterBarUtilFactory::getFilterBarUtil() {
  auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (map && map->supportsQuarrix()) return std::make_unique<ORVQuarrixFilterBarUtil>();
  return std::make_unique<ORVFilterBarUtil>();
}

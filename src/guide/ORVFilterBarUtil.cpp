/*
 * Orders and narrows the places of a guide list for its sort and filter bar, through one shared
 * comparator and two interchangeable strategies. The factory picks the strategy by the active map;
 * a caller then asks for the fields to offer and passes the chosen segment's index back to a sort
 * method. The base strategy works on the vector it is given, while the other changes the guide
 * node's state first and reads the places back from it. A sort that is carried out also writes the
 * two user defaults flags, so the choice outlives the object.
 */
#include "guide/ORVFilterBarUtil.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureBookmarked.h"
#include "guide/ORVGuideStructureNotes.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/ORVGuideStructureTopPlaceForScores.h"
#include "guide/ORVGuideStructureTopPlaces.h"
#include "guide/ORVGuideStructureWikiPlus.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectType.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLocalization.h"

namespace {

// The collation of the interface language, made once per thread.
const icu::Collator* collator() {
  // A failed creation is kept as null and not tried again on this thread, so users must test the
  // pointer. A language changed later does not reach a thread that already has its collator.
  thread_local std::unique_ptr<icu::Collator> made = [] {
    const auto languages = ORVDeviceInformationSingleton::preferredLanguages();
    const std::string language = languages.empty() ? "en" : languages.front();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(
        icu::Collator::createInstance(icu::Locale(language.c_str()), status));
    if (U_FAILURE(status)) c.reset();
    return c;
  }();
  return made.get();
}

// `key` is the untranslated title: it is localised here because `fields` holds titles as shown.
// Nothing comes back both for absent fields and for a title that is not among them.
std::optional<std::int64_t> indexOf(const std::optional<std::vector<std::string>>& fields,
                                    const std::string& key) {
  if (!fields) return std::nullopt;
  const auto found =
      std::find(fields->begin(), fields->end(), ORVLocalization::localizedString(key));
  if (found == fields->end()) return std::nullopt;
  return static_cast<std::int64_t>(found - fields->begin());
}

}  // namespace

int ORVCompareSortKeys(const ORVSortKey& a, const ORVSortKey& b) {
  // Keys of different kinds are ordered by their position in the variant, so the std::get calls
  // below cannot throw: past this line both hold the same alternative.
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  if (const auto* textA = std::get_if<std::string>(&a)) {
    const auto& textB = std::get<std::string>(b);
    if (const icu::Collator* c = collator()) {
      UErrorCode status = U_ZERO_ERROR;
      const UCollationResult result =
          c->compareUTF8(icu::StringPiece(*textA), icu::StringPiece(textB), status);
      if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    }
    // Reached without a collator, after a failed comparison, or when the collation holds the texts
    // equal. The byte order then decides, so 0 is answered only for identical texts.
    return textA->compare(textB) < 0 ? -1 : (*textA == textB ? 0 : 1);
  }
  if (const auto* numberA = std::get_if<std::int64_t>(&a)) {
    const auto numberB = std::get<std::int64_t>(b);
    return *numberA < numberB ? -1 : (*numberA == numberB ? 0 : 1);
  }
  // Neither key holds a text or a number, so there is nothing to tell them apart.
  return 0;
}

// The first descriptor whose values differ decides; later ones only break ties. With SortOrder and
// NameOrder1, orders 2 and 5 settle it at once, while 2 and 2 go on to the names. Objects equal in
// every key give false both ways round, as std::stable_sort requires of its comparison.
bool ORVSortsBefore(const ORVSortableObject& a, const ORVSortableObject& b,
                    const ORVSortDescriptors& descriptors) {
  for (const ORVSortKeyName key : descriptors) {
    switch (key) {
      case ORVSortKeyName::SortOrder:
        if (a.sortOrder() != b.sortOrder()) return a.sortOrder() < b.sortOrder();
        break;
      case ORVSortKeyName::NameOrder1:
      case ORVSortKeyName::NameOrder2: {
        const bool first = key == ORVSortKeyName::NameOrder1;
        const int order = ORVCompareSortKeys(first ? a.nameOrder1() : a.nameOrder2(),
                                             first ? b.nameOrder1() : b.nameOrder2());
        if (order != 0) return order < 0;
        break;
      }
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
  // The elements are dereferenced unchecked, so the list must hold no null pointers.
  std::stable_sort(objects.begin(), objects.end(), [&](const auto& a, const auto& b) {
    return ORVSortsBefore(*a, *b, descriptors);
  });
}

void ORVSortByDescriptors(ORVPlaceList& places, const ORVSortDescriptors& descriptors) {
  std::stable_sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
    return ORVSortsBefore(*a, *b, descriptors);
  });
}

// --- Maps searched through their database ------------------------------------

bool ORVFilterBarUtil::isNameList(const ORVGuideStructure* node) {
  // dynamic_cast of a null pointer gives null, so a missing node counts as no name list; classes
  // derived from these three match as well.
  return dynamic_cast<const ORVGuideStructureBookmarked*>(node) ||
         dynamic_cast<const ORVGuideStructurePinned*>(node) ||
         dynamic_cast<const ORVGuideStructureNotes*>(node);
}

bool ORVFilterBarUtil::isRelevanceList(const ORVGuideStructure* node) {
  return dynamic_cast<const ORVGuideStructureWikiPlus*>(node) ||
         dynamic_cast<const ORVGuideStructureTopPlaces*>(node) ||
         dynamic_cast<const ORVGuideStructureTopPlaceForScores*>(node);
}

bool ORVFilterBarUtil::positionKnown() {
  auto location = ORVCLLocation::sharedInstance();
  return location && location->currentLocation().has_value();
}

void ORVFilterBarUtil::storeFlags(bool byName, bool byRelevance) {
  auto& defaults = base::UserDefaults::standard();
  defaults.setBool(kSearchOrderKey, byName);
  defaults.setBool(kSearchOrderRelevanceKey, byRelevance);
}

// A missing node and a node without a result both give an empty list, so callers need no check of
// their own.
ORVPlaceList ORVFilterBarUtil::placesOf(const std::shared_ptr<ORVGuideStructure>& node) {
  const auto result = node ? node->mapObjectFactoryObj() : nullptr;
  return result ? result->mapObjects() : ORVPlaceList{};
}

std::optional<std::vector<std::string>> ORVFilterBarUtil::availableSortBarFieldWithGuideStructure(
    const std::shared_ptr<ORVGuideStructure>& node) {
  std::vector<std::string> fields{ORVLocalization::localizedString("Name")};
  if (positionKnown()) fields.push_back(ORVLocalization::localizedString("Distance"));
  relevanceSortOptionIndex_ = -1;
  if (isRelevanceList(node.get())) {
    // Taken before the push, the size is the index "Relevance" is about to get: 2 after "Name" and
    // "Distance", 1 when no position is known. sortDiscriptorForSortBarIndex reads 1 as distance
    // regardless, so a relevance choice has to be recognised by this index and sent to
    // sortMapObjectsByRelevance.
    relevanceSortOptionIndex_ = static_cast<std::int64_t>(fields.size());
    fields.push_back(ORVLocalization::localizedString("Relevance"));
  }
  return fields;
}

bool ORVFilterBarUtil::shouldShowFilterBarSortSectionWithGuideStructure(
    bool wanted, const std::shared_ptr<ORVGuideStructure>& node) {
  return wanted || isRelevanceList(node.get());
}

std::optional<ORVSortDescriptors> ORVFilterBarUtil::sortDiscriptorForSortBarIndex(
    std::int64_t index) {
  using K = ORVSortKeyName;
  // Merely asking for the descriptors stores the choice, so this is not a plain query.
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

ORVPlaceList ORVFilterBarUtil::sortMapObjectsByRelevance(ORVPlaceList places,
                                                         const std::shared_ptr<ORVGuideStructure>&,
                                                         bool) {
  using K = ORVSortKeyName;
  const ORVSortDescriptors then{K::DistanceFromCurrentLocation, K::NameOrder1, K::NameOrder2};
  std::stable_sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
    // The score runs downwards, which the ascending descriptors cannot express, so it is compared
    // here and they only break ties. Scores 5, 9, 5 at distances 300, 800, 100 come out as 9, then
    // the 5 at 100, then the 5 at 300.
    if (a->sortScore() != b->sortScore()) return a->sortScore() > b->sortScore();
    return ORVSortsBefore(*a, *b, then);
  });
  storeFlags(false, true);
  return places;
}

ORVPlaceList ORVFilterBarUtil::sortMapObjectsByNameOrDistance(
    ORVPlaceList places, const std::shared_ptr<ORVGuideStructure>&, std::int64_t index, bool) {
  if (const auto descriptors = sortDiscriptorForSortBarIndex(index)) {
    ORVSortByDescriptors(places, *descriptors);
  }
  return places;
}

ORVPlaceList ORVFilterBarUtil::filterMapObjectsForType(
    const std::shared_ptr<ORVMapObjectType>& type, const std::shared_ptr<ORVGuideStructure>& node) {
  ORVPlaceList places = placesOf(node);
  if (type) {
    // `places` is this method's own list, so erasing leaves the node's list whole. Null entries
    // are dropped along with the other types, but only when a type is given.
    std::erase_if(places, [&](const auto& place) {
      return !place || place->mapObjectRootTypeId() != type->categoryID();
    });
  }
  return places;
}

// --- Maps with a place index ---------------------------------------------------

std::optional<std::vector<std::string>>
ORVQuarrixFilterBarUtil::availableSortBarFieldWithGuideStructure(
    const std::shared_ptr<ORVGuideStructure>& node) {
  std::vector<std::string> fields;
  if (isNameList(node.get())) fields.push_back(ORVLocalization::localizedString("Name"));
  if (positionKnown()) fields.push_back(ORVLocalization::localizedString("Distance"));
  fields.push_back(ORVLocalization::localizedString("Relevance"));
  // "Relevance" is always pushed last. With a known position a name list has it at 2 and other
  // lists at 1; with neither name nor position it stands alone at 0.
  relevanceSortOptionIndex_ = static_cast<std::int64_t>(fields.size()) - 1;
  // Kept before the size test, so the index methods can look up even a single field for which the
  // caller is told nothing.
  lastFields_ = fields;
  if (fields.size() < 2) return std::nullopt;
  return fields;
}

std::int64_t ORVQuarrixFilterBarUtil::indexOfNameOrRelevanceSortOption() const {
  if (!lastFields_) return 1;
  // With "Distance" and "Relevance" only, the name is not found and the answer is 1, the place of
  // "Relevance".
  return indexOf(lastFields_, "Name").value_or(indexOf(lastFields_, "Relevance").value_or(1));
}

std::int64_t ORVQuarrixFilterBarUtil::indexOfDistanceSortOption() const {
  return indexOf(lastFields_, "Distance").value_or(0);
}

// Unlike in the base class, a relevance list does not force the section to show.
bool ORVQuarrixFilterBarUtil::shouldShowFilterBarSortSectionWithGuideStructure(
    bool wanted, const std::shared_ptr<ORVGuideStructure>&) {
  return wanted;
}

std::optional<ORVSortDescriptors> ORVQuarrixFilterBarUtil::sortDiscriptorForSortBarIndex(
    std::int64_t index) {
  using K = ORVSortKeyName;
  // Takes 0 as the distance segment, which it is in lists that offer no "Name".
  if (index != 0 || !positionKnown()) return std::nullopt;
  storeFlags(false, false);
  return ORVSortDescriptors{K::DistanceFromCurrentLocation, K::NameOrder1, K::NameOrder2};
}

ORVPlaceList ORVQuarrixFilterBarUtil::sortMapObjectsByRelevance(
    ORVPlaceList, const std::shared_ptr<ORVGuideStructure>& node, bool trackSorting) {
  storeFlags(false, true);
  // Must come before placesOf, or the node could answer with places it had already loaded in
  // another order.
  if (node) node->releaseCaches();
  trackMapObjectSortingIfRequired("Relevance sorting", trackSorting);
  return placesOf(node);
}

ORVPlaceList ORVQuarrixFilterBarUtil::sortMapObjectsByNameOrDistance(
    ORVPlaceList, const std::shared_ptr<ORVGuideStructure>& node, std::int64_t index,
    bool trackSorting) {
  const bool nameList = isNameList(node.get());
  // The distance segment moves with the fields: with a known position it is 0 in most lists, but 1
  // in name lists, where "Name" comes first.
  if ((!nameList && positionKnown() && index == 0) || (nameList && index == 1)) {
    storeFlags(false, false);
    const auto& here = ORVCLLocation::sharedInstance()->currentLocation();
    // The node itself reloads around the position, so the places read below need no sorting here.
    if (node && here) node->loadMapObjectsForLocation(*here);
    trackMapObjectSortingIfRequired("Distance sorting", trackSorting);
    return placesOf(node);
  }
  if (nameList && index == 0) {
    storeFlags(true, false);
    trackMapObjectSortingIfRequired("Name sorting", trackSorting);
    ORVPlaceList places = placesOf(node);
    using K = ORVSortKeyName;
    // Sorts the local list only; the node keeps its own order.
    ORVSortByDescriptors(places, {K::SortOrder, K::NameOrder1, K::NameOrder2});
    return places;
  }
  // What remains is the relevance segment, for instance 2 in a name list with a known position.
  // The caches are not released here, unlike in sortMapObjectsByRelevance.
  storeFlags(false, true);
  trackMapObjectSortingIfRequired("Relevance sorting", trackSorting);
  return placesOf(node);
}

ORVPlaceList ORVQuarrixFilterBarUtil::filterMapObjectsForType(
    const std::shared_ptr<ORVMapObjectType>& type, const std::shared_ptr<ORVGuideStructure>& node) {
  if (!node) return {};
  // The old places are released and the ids set before placesOf reads, so the answer reflects the
  // new type. The narrowing is stored on the node, not applied to the returned list; no type
  // clears the ids.
  node->releaseCaches();
  node->setMapObjectObjTypeIDs(type ? std::optional(ORVGuideStructure::TypeIds{type->categoryID()})
                                    : std::nullopt);
  return placesOf(node);
}

void ORVQuarrixFilterBarUtil::trackMapObjectSortingIfRequired(const std::string& label,
                                                              bool required) {
  if (!required) return;
  // trackEvent is not among the members current() fills in, so it may be empty and is tested
  // before the call.
  const auto track = ORVGuideServices::current().trackEvent;
  if (track) track("tap: filter bar sort segmented control", {{"Sort selection", label}});
}

std::unique_ptr<ORVFilterBarUtil> ORVFilterBarUtilFactory::getFilterBarUtil() {
  // Without an active map the in-memory utility is used. A new index utility remembers no fields,
  // so its segment lookups only mean something after availableSortBarFieldWithGuideStructure was
  // called on the same object.
  auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (map && map->supportsQuarrix()) return std::make_unique<ORVQuarrixFilterBarUtil>();
  return std::make_unique<ORVFilterBarUtil>();
}

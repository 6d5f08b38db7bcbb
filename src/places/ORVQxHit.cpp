/*
 * Splits each question about a search hit between two sources: match figures go through
 * reported(), which prefers the category's hit, while the record, the hash and the description
 * stay with the place's own hit.
 */
#include "places/ORVQxHit.h"

#include <functional>

#include "places/ORVMapObject.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndexable.h"
#include "shell/ORVCLLocation.h"

ORVQxHit::ORVQxHit(std::shared_ptr<QXHit> hit) : hit_(std::move(hit)) {}

// The pointer is borrowed: setCategoryHit may release the hit behind it, so callers use it at once
// and don't keep it.
const QXHit* ORVQxHit::reported() const {
  return categoryHit_ ? categoryHit_.get() : hit_.get();
}

std::shared_ptr<QXIndexable> ORVQxHit::userData() const {
  return hit_ ? hit_->userData() : nullptr;
}

std::uint64_t ORVQxHit::distance() const {
  const QXHit* h = reported();
  return h ? h->distance() : 0;
}

std::uint64_t ORVQxHit::proximityDistance() const {
  const QXHit* h = reported();
  return h ? h->proximityDistance() : 0;
}

std::uint64_t ORVQxHit::firstMatchedWord() const {
  const QXHit* h = reported();
  return h ? h->firstMatchedWord() : 0;
}

std::uint64_t ORVQxHit::nbExactWords() const {
  const QXHit* h = reported();
  return h ? h->nbExactWords() : 0;
}

std::vector<std::string> ORVQxHit::matchedWords() const {
  const QXHit* h = reported();
  return h ? h->matchedWords() : std::vector<std::string>{};
}

std::vector<std::string> ORVQxHit::matchedPrefixes() const {
  const QXHit* h = reported();
  return h ? h->matchedPrefixes() : std::vector<std::string>{};
}

// The wrapper holds its place weakly, so the local pointer keeps it alive during the measurement;
// a place never set or already released gives kUnknownDistance.
double ORVQxHit::geoDistance() const {
  const auto place = mapObj();
  return place ? place->distanceFromDeviceLocation(
                     ORVCLLocation::sharedInstance()->currentLocationCopy())
               : ORVGenericMapObject::kUnknownDistance;
}

// Wrappers of one record hash alike though they are not equal, and those lacking a record or id
// share one fallback value.
std::size_t ORVQxHit::hash() const {
  const auto record = userData();
  const auto uid = record ? record->getUID() : std::nullopt;
  return std::hash<std::string>()(uid.value_or(""));
}

std::string ORVQxHit::description() const {
  return (hit_ ? hit_->description() : std::string("(null)")) + "d";
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ORVMapObject;
class QXHit;
class QXIndexable;

// One hit of an index search of places, linked both ways with the place made
// from it: the place holds its hit (orvHit), the hit holds the place weakly.
// A hit found through a category keeps the category's hit too, and then
// reports the category's match (typos, proximity, words), so that it ranks by
// the category match. Two wrappers are equal only when they are the same
// object.
class ORVQxHit {
 public:
  explicit ORVQxHit(std::shared_ptr<QXHit> hit);
  static std::shared_ptr<ORVQxHit> initWithHit(std::shared_ptr<QXHit> hit) {
    return std::make_shared<ORVQxHit>(std::move(hit));
  }

  const std::shared_ptr<QXHit>& hit() const { return hit_; }
  const std::shared_ptr<QXHit>& categoryHit() const { return categoryHit_; }
  void setCategoryHit(std::shared_ptr<QXHit> hit) { categoryHit_ = std::move(hit); }
  bool isTag() const { return isTag_; }
  void setIsTag(bool isTag) { isTag_ = isTag; }
  // The typed words are all the words of one of the record's names: such a
  // hit ranks before every other (set by the engine that ranks).
  bool exactName() const { return exactName_; }
  void setExactName(bool exact) { exactName_ = exact; }
  // The characters of the record's name: of two hits that match alike, the
  // shorter name ranks first (set by the engine that ranks).
  std::size_t nameLength() const { return nameLength_; }
  void setNameLength(std::size_t length) { nameLength_ = length; }
  // The custom score of the record: of two hits that match alike, the higher
  // ranks first (set by the engine that ranks, which compares it often).
  double recordScore() const { return recordScore_; }
  void setRecordScore(double score) { recordScore_ = score; }
  std::shared_ptr<ORVMapObject> mapObj() const { return mapObj_.lock(); }
  void setMapObj(const std::shared_ptr<ORVMapObject>& place) { mapObj_ = place; }

  // The record of `hit`; null without one.
  std::shared_ptr<QXIndexable> userData() const;
  // From the category's hit when set, else from `hit` (0 or empty without).
  std::uint64_t distance() const;
  std::uint64_t proximityDistance() const;
  std::uint64_t firstMatchedWord() const;
  std::uint64_t nbExactWords() const;
  std::vector<std::string> matchedWords() const;
  std::vector<std::string> matchedPrefixes() const;
  // The place's distance from the device's current position, in metres
  // (the position's copy for other threads). Any thread.
  double geoDistance() const;
  // From the record's unique id.
  std::size_t hash() const;
  // The hit's description followed by "d".
  std::string description() const;

 private:
  const QXHit* reported() const;

  std::shared_ptr<QXHit> hit_;
  std::shared_ptr<QXHit> categoryHit_;
  bool isTag_ = false;
  bool exactName_ = false;
  std::size_t nameLength_ = 0;
  double recordScore_ = 0;
  std::weak_ptr<ORVMapObject> mapObj_;
};

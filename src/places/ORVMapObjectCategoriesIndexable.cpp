/*
 * Writes a category's tag and name to the search index as two strings and reads them back in that
 * order; each read also sets the fixed custom score.
 */
#include "places/ORVMapObjectCategoriesIndexable.h"

#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXSerializer.h"

QXRecordFactory ORVMapObjectCategoriesIndexable::factory() {
  return [] { return std::make_shared<ORVMapObjectCategoriesIndexable>(); };
}

std::optional<std::vector<std::string>> ORVMapObjectCategoriesIndexable::getTags() const {
  // No tag gives an empty list, not an absent one.
  if (!tagID_) return std::vector<std::string>();
  return std::vector<std::string>{*tagID_};
}

void ORVMapObjectCategoriesIndexable::serialize(QXSerializer& out) const {
  out.writeString(tagID_);
  out.writeString(categoryName_);
}

void ORVMapObjectCategoriesIndexable::deserializeClassVersion(QXDeserializer& in, uint64_t) {
  // Must keep the order of serialize(). The class version is ignored.
  tagID_ = in.readString();
  categoryName_ = in.readString();
  setCustomScore(kCustomScore);
}

std::string ORVMapObjectCategoriesIndexable::description() const {
  return "ORVMapObjectCategoriesIndexable\n tagID: " + tagID_.value_or("(null)") +
         "\n categoryName: " + categoryName_.value_or("(null)");
}

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "places/ORVIndexable.h"

// The record of one category in the category index "category_names.idx" of
// the application package: the category's tag (its id as decimal text) and
// its name as indexed. Its bytes: tagID, categoryName (strings). Every record
// read has the custom score 999; categories are not ranked against each
// other.
class ORVMapObjectCategoriesIndexable : public ORVIndexable {
 public:
  static constexpr double kCustomScore = 999;
  static QXRecordFactory factory();

  std::optional<std::string> getUID() const override { return tagID_; }
  // The tag alone, so that the category is also found by its tag.
  std::optional<std::vector<std::string>> getTags() const override;
  void serialize(QXSerializer& serializer) const override;
  void deserializeClassVersion(QXDeserializer& deserializer, uint64_t classVersion) override;
  // Always the same order.
  std::optional<int> compare(const QXIndexable&) const override { return 0; }
  std::string description() const override;

  const std::optional<std::string>& tagID() const { return tagID_; }
  void setTagID(std::optional<std::string> tag) { tagID_ = std::move(tag); }
  const std::optional<std::string>& categoryName() const { return categoryName_; }
  void setCategoryName(std::optional<std::string> name) { categoryName_ = std::move(name); }

 private:
  std::optional<std::string> tagID_;
  std::optional<std::string> categoryName_;
};

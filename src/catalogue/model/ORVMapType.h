#pragma once

#include <cstdint>

#include "catalogue/model/ORVGenericMapGroup.h"

// A map type (a catalogue category) with the number of downloadable maps of
// that type in the country (and state) asked for, or the "all types" entry
// the store adds (isWildcard), which the catalogue queries treat like no type.
// Any thread: the fields are read and written under the record's lock.
class ORVMapType : public ORVGenericMapGroup {
 public:
  ORVMapType() = default;

  // The category id, bound to queries by map type.
  std::int64_t database_id() const;
  void setDatabase_id(std::int64_t databaseId);
  std::int64_t mapcount() const;
  void setMapcount(std::int64_t mapcount);
  bool isWildcard() const;
  void setIsWildcard(bool isWildcard);

 private:
  std::int64_t databaseId_ = 0;
  std::int64_t mapcount_ = 0;
  bool isWildcard_ = false;
};

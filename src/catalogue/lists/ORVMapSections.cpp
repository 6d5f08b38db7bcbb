#include "catalogue/lists/ORVMapSections.h"

std::string ORVMapSections::sectionKeyFor(const ORVGenericMapGroup& record) {
  if (auto key = record.dictKey()) return *key;
  // The section key is made from a localised name only; a stand-in record
  // gives the key of the English name by the same rule.
  if (const auto name = record.name(); name && !name->empty()) {
    ORVGenericMapGroup standIn;
    standIn.setName_localized(*name);
    if (auto key = standIn.dictKey()) return *key;
  }
  return "#";
}

#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/model/ORVGenericMapGroup.h"

// Records of a map list grouped into sections: the section key ("A", "B",
// "1", ...) to the records listed under it, in display order. The keys are
// kept in plain string order.
template <typename T>
using ORVSectionedList = std::map<std::string, std::vector<std::shared_ptr<T>>>;

// Sorting and grouping of list records by section key. Any thread.
class ORVMapSections {
 public:
  ORVMapSections() = delete;

  // The key a record is listed under: its dictKey(). A record without a
  // localised name (a country the catalogue does not name in the content
  // language) is listed under the key its English name would give, and one
  // without any name under "#", so that no record drops out of a list.
  static std::string sectionKeyFor(const ORVGenericMapGroup& record);

  // Sorts by section key ascending, then by localised name ascending (plain,
  // case-sensitive comparison of the UTF-8 bytes); equal records keep their
  // order. Null records are dropped.
  template <typename T>
  static std::vector<std::shared_ptr<T>> sorted(std::vector<std::shared_ptr<T>> records) {
    std::vector<std::pair<std::pair<std::string, std::string>, std::shared_ptr<T>>> keyed;
    keyed.reserve(records.size());
    for (auto& record : records) {
      if (!record) continue;
      keyed.push_back(
          {{sectionKeyFor(*record), record->name_localized().value_or("")}, std::move(record)});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<T>> result;
    result.reserve(keyed.size());
    for (auto& entry : keyed) result.push_back(std::move(entry.second));
    return result;
  }

  // Groups records, already sorted, under their section keys, keeping their order.
  template <typename T>
  static ORVSectionedList<T> grouped(const std::vector<std::shared_ptr<T>>& sortedRecords) {
    ORVSectionedList<T> sections;
    for (const auto& record : sortedRecords) {
      if (record) sections[sectionKeyFor(*record)].push_back(record);
    }
    return sections;
  }

  // The records of all sections, in key order.
  template <typename T>
  static std::vector<std::shared_ptr<T>> flattened(const ORVSectionedList<T>& sections) {
    std::vector<std::shared_ptr<T>> records;
    for (const auto& [key, section] : sections) {
      records.insert(records.end(), section.begin(), section.end());
    }
    return records;
  }
};

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "places/ORVGenericDataEntry.h"

class ORVPublicMapObject;

// One offline Wikipedia article of a city map: its title (the entry's name),
// the absolute path of its HTML file in the map's article set, and the place
// it belongs to. The path does not say whether the file exists; callers check
// before they open it. The record holds its place.
class ORVWikiArticle : public ORVGenericDataEntry {
 public:
  using ORVGenericDataEntry::ORVGenericDataEntry;

  std::int64_t sortOrder() const override { return 0; }

  // The title an article page's URL (or path) names: the reverse of the file
  // name rule. The last path component without its extension, percent
  // escapes undone (UTF-8), every "_" a blank: ".../Old_Town_Hall.html"
  // gives "Old Town Hall". Query and fragment are not part of it.
  static std::string titleForPageURL(const std::string& url);

  const std::optional<std::string>& uri() const { return uri_; }
  void setUri(std::optional<std::string> uri) { uri_ = std::move(uri); }
  const std::shared_ptr<ORVPublicMapObject>& mapEntry() const { return mapEntry_; }
  void setMapEntry(std::shared_ptr<ORVPublicMapObject> place) { mapEntry_ = std::move(place); }

 private:
  std::optional<std::string> uri_;
  std::shared_ptr<ORVPublicMapObject> mapEntry_;
};

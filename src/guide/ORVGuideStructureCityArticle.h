#pragma once

#include <memory>
#include <optional>
#include <string>

#include "guide/ORVGuideStructure.h"

class ORVPublicMapObject;

// The place of the city's own article, with the city place built from the
// article table alone and the article's abstract, both asked of the SQL
// engine on first use (an answer of nothing is asked again). Releasing the
// caches drops the places and the abstract, not the city place.
class ORVGuideStructureCityArticle : public ORVGuideStructure {
 public:
  using ORVGuideStructure::ORVGuideStructure;

  std::optional<std::string> wikiabstract();
  void setWikiabstract(std::optional<std::string> text) { wikiabstract_ = std::move(text); }
  std::shared_ptr<ORVPublicMapObject> cityMapObject();
  void setCityMapObject(std::shared_ptr<ORVPublicMapObject> place) {
    cityMapObject_ = std::move(place);
  }

  Result mapObjectFactoryObj() override;
  void releaseCaches() override;

 private:
  std::optional<std::string> wikiabstract_;
  std::shared_ptr<ORVPublicMapObject> cityMapObject_;
};

/*
 * Serves the article of a map's city in three parts, each kept once answered: the listed place
 * comes from the map's query engine, the city place and the abstract from the SQL engine.
 */
#include "guide/ORVGuideStructureCityArticle.h"

#include "guide/ORVGuideServices.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVPublicMapObject.h"

std::optional<std::string> ORVGuideStructureCityArticle::wikiabstract() {
  if (!wikiabstract_) {
    if (const auto sql = ORVGuideServices::current().sqlEngine()) {
      wikiabstract_ = sql->cityArticleAbstract(guideStructureMap());
    }
  }
  return wikiabstract_;
}

std::shared_ptr<ORVPublicMapObject> ORVGuideStructureCityArticle::cityMapObject() {
  if (!cityMapObject_) {
    if (const auto sql = ORVGuideServices::current().sqlEngine()) {
      cityMapObject_ = sql->cityArticleOnlyWithArticle(guideStructureMap());
    }
  }
  return cityMapObject_;
}

ORVGuideStructure::Result ORVGuideStructureCityArticle::mapObjectFactoryObj() {
  return cachedOr([this]() -> Result {
    const auto queries = engine();
    return queries ? queries->cityArticle(guideStructureMap()) : nullptr;
  });
}

void ORVGuideStructureCityArticle::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
  // This also drops a text given through the setter, so the next read asks the SQL engine.
  wikiabstract_.reset();
}

#pragma once

#include <memory>

#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVWikiViewScreens.h"

// The add-to-list screen as the place screen and the article viewer open
// it: the lists of one place with their check buttons. This is the article
// viewer's screen factory; placeListScreens() is the place screen's. Main
// thread.
class ORVListScreens final : public ORVWikiViewScreens {
 public:
  // From the article viewer: opened from the viewer (Done on a tablet).
  std::shared_ptr<ui::ViewController> manageListScreen(
      const std::shared_ptr<ORVMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) override;
  // The rating screen belongs to the ratings module: none from here.
  std::shared_ptr<ui::ViewController> writeRecommendationScreen(
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::weak_ptr<ORVWriteRecommendationFromWikiDelegate>& fromWiki) override;

  // The place screen's list screens: the screen is pushed there.
  static std::shared_ptr<ORVPlaceListScreens> placeListScreens();

 private:
  // The place screen's list screens: the screen is pushed there.
  class FromPlaceScreen;
};

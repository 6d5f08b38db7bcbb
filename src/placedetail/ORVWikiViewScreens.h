#pragma once

#include <memory>

class ORVGenericMapObject;
class ORVMapObject;
class ORVMapViewPresentationDelegate;
namespace ui {
class ViewController;
}

// What the rating screen calls back in the article viewer when it closes
// itself from there. Main thread.
class ORVWriteRecommendationFromWikiDelegate {
 public:
  virtual ~ORVWriteRecommendationFromWikiDelegate() = default;
  virtual void closePopover() = 0;
};

// Makes the screens the article viewer opens that belong to later modules:
// the list-membership screen ("Add to List" for one place, opened from the
// viewer) and the rating screen. The user-data and ratings modules install
// one with ORVWikiViewController::setScreens(); without it the viewer's
// list and rate buttons log a line. Main thread.
class ORVWikiViewScreens {
 public:
  virtual ~ORVWikiViewScreens() = default;
  // ORVManageListTableViewController for `place`, opened from the viewer,
  // handing on the viewer's presentation delegate.
  virtual std::shared_ptr<ui::ViewController> manageListScreen(
      const std::shared_ptr<ORVMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) = 0;
  // ORVWriteRecommendationViewController for `place`, closing through
  // `fromWiki`.
  virtual std::shared_ptr<ui::ViewController> writeRecommendationScreen(
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::weak_ptr<ORVWriteRecommendationFromWikiDelegate>& fromWiki) = 0;
};

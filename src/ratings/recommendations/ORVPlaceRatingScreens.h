#pragma once

#include <memory>

#include "placedetail/ORVMapEntryServices.h"

class ORVGenericMapObject;
class ORVWriteRecommendationFromWikiDelegate;

// The place screen's rating rows and screens (the rating cell, the rating
// detail, the rating screen), installed by the program in the place
// screen's services; and the rating screen the article viewer opens.
// Ratings that are not Hub ratings get no row of this module. Main thread.
class ORVPlaceRatingScreens : public ORVPlaceRatingViews {
 public:
  std::shared_ptr<ui::TableViewCell> ratingCell(
      ui::TableView& table, const std::shared_ptr<ORVRatingRecord>& rating) override;
  bool hasMessage(const ORVRatingRecord& rating) override;
  bool authorFollowed(const ORVRatingRecord& rating) override;
  // The detail screen hides the bottom bar when pushed.
  std::shared_ptr<ui::ViewController> ratingDetailScreen(
      const std::shared_ptr<ORVRatingRecord>& rating,
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) override;
  // Null for a place that cannot be rated (not a map object).
  std::shared_ptr<ui::ViewController> writeRecommendationScreen(
      const std::shared_ptr<ORVGenericMapObject>& place) override;

  // The rating screen as the article viewer opens it (the root of a
  // popover's stack on tablets): Save closes it through `fromWiki`. Null for
  // a place that cannot be rated.
  static std::shared_ptr<ui::ViewController> writeRecommendationFromWiki(
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::weak_ptr<ORVWriteRecommendationFromWikiDelegate>& fromWiki);
};

#pragma once

#include <memory>

#include "shell/ui/ORVUITableViewController.h"

class ORVGenericMapObject;
class ORVHubRatingRecord;
class ORVMapViewPresentationDelegate;

// "Rating Detail": one rating with its author, text, date and mark, the
// rating it agrees with, and the actions the user may take on it (agree or
// revoke, rate the place, report, delete an own one). Opened from the place
// screen and the Ratings overview. Its view comes from the layout
// "ORVRecommendationDetailTableViewController". Main thread.
class ORVRecommendationDetailTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kNibName = "ORVRecommendationDetailTableViewController";
  static constexpr const char* kScreenName = "Rating Detail";

  ORVRecommendationDetailTableViewController();
  ~ORVRecommendationDetailTableViewController() override;

  void setRecommendation(std::shared_ptr<ORVHubRatingRecord> rating) {
    recommendation_ = std::move(rating);
  }
  const std::shared_ptr<ORVHubRatingRecord>& recommendation() const { return recommendation_; }
  void setMapEntry(std::shared_ptr<ORVGenericMapObject> place) { mapEntry_ = std::move(place); }
  const std::shared_ptr<ORVGenericMapObject>& mapEntry() const { return mapEntry_; }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }

 private:
  std::shared_ptr<ORVHubRatingRecord> recommendation_;
  std::shared_ptr<ORVGenericMapObject> mapEntry_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
};

#pragma once

#include <memory>

#include "shell/ui/ORVUIViewController.h"

class ORVMapObject;
class ORVWriteRecommendationFromWikiDelegate;

// "Rate": the user rates one place with one of four marks and a short
// optional text, and Save hands the rating to the place model, which stores
// it and starts its upload. Opened by the place screen, the rating detail
// screen and the article viewer (there as the root of a popover's stack,
// closing through the viewer). Main thread.
class ORVWriteRecommendationViewController : public ORVUIViewController {
 public:
  static constexpr const char* kScreenName = "Rate";

  ORVWriteRecommendationViewController();
  ~ORVWriteRecommendationViewController() override;

  void setMapObject(std::shared_ptr<ORVMapObject> place) { mapObject_ = std::move(place); }
  const std::shared_ptr<ORVMapObject>& mapObject() const { return mapObject_; }
  void setWriteRecFromWikiDelegate(std::weak_ptr<ORVWriteRecommendationFromWikiDelegate> delegate) {
    writeRecFromWikiDelegate_ = std::move(delegate);
  }

 private:
  std::shared_ptr<ORVMapObject> mapObject_;
  std::weak_ptr<ORVWriteRecommendationFromWikiDelegate> writeRecFromWikiDelegate_;
};

#pragma once

#include <memory>
#include <vector>

#include "shell/ui/ORVUIViewController.h"

class ORVGenericMapObject;
class ORVMapViewPresentationDelegate;

// "Discovery screen": the discovery tour of a city one place at a time over
// the full screen. It embeds the pager (segue "embedCollectionView") and
// shows the current place's texts in an overlay that fades while the user
// swipes. The opener sets the places and the presentation delegate before
// the view loads. Main thread.
class ORVDiscoveryModeContainerViewController : public ORVUIViewController {
 public:
  static constexpr const char* kScreenName = "Discovery screen";

  ORVDiscoveryModeContainerViewController();
  ~ORVDiscoveryModeContainerViewController() override;

  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  // The tour's places in paging order.
  void setDiscoveryModeObjects(std::vector<std::shared_ptr<ORVGenericMapObject>> places) {
    discoveryModeObjects_ = std::move(places);
  }
  const std::vector<std::shared_ptr<ORVGenericMapObject>>& discoveryModeObjects() const {
    return discoveryModeObjects_;
  }

 private:
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::vector<std::shared_ptr<ORVGenericMapObject>> discoveryModeObjects_;
};

#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Types.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVGenericMapObject;
class ORVMapViewPresentationDelegate;

// "Top places with discovery screen": the Top Places screen of the active
// city map. Under a header photo inviting to discover the city it lists the
// map's hotels node, the tours partner's offer and the map's top places by
// score with live distances and compass arrows; the header opens the
// discovery pager when the map has a tour. The presenter sets the inputs
// before the view loads. Main thread.
class ORVDiscoveryModeTopPlacesTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kScreenName = "Top places with discovery screen";

  ORVDiscoveryModeTopPlacesTableViewController();
  ~ORVDiscoveryModeTopPlacesTableViewController() override;

  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setShowDiscoveryMode(bool show) { showDiscoveryMode_ = show; }
  bool showDiscoveryMode() const { return showDiscoveryMode_; }
  void setIsOffline(bool offline) { isOffline_ = offline; }
  bool isOffline() const { return isOffline_; }
  // The tour's places, sorted by order index.
  void setDiscoveryModeObjects(std::vector<std::shared_ptr<ORVGenericMapObject>> places) {
    discoveryModeObjects_ = std::move(places);
  }
  const std::vector<std::shared_ptr<ORVGenericMapObject>>& discoveryModeObjects() const {
    return discoveryModeObjects_;
  }
  // The map's top photo (large copy), when there is one.
  void setTopImage(std::optional<ui::Image> image) { topImage_ = std::move(image); }
  const std::optional<ui::Image>& topImage() const { return topImage_; }

 private:
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  bool showDiscoveryMode_ = false;
  bool isOffline_ = false;
  std::vector<std::shared_ptr<ORVGenericMapObject>> discoveryModeObjects_;
  std::optional<ui::Image> topImage_;
};

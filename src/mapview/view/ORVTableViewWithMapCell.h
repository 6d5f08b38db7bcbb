#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVUIViewController.h"

namespace ui {
class ImageView;
class Label;
class TableViewCell;
}  // namespace ui

class ORVGenericMapObject;
class ORVMapTiledScrollView;

// The base of table screens about one place (the place screen above all):
// one section holds a cell with a small map centred on the place with its
// marker, and, when the user's position is known, the distance to the place
// and an arrow pointing towards it (or a spot when the user stands within
// the position's accuracy of it). The distance follows the location service
// at most once every 10 s, the arrow the compass at most once every 0.1 s.
//
// The screen builds its table (data source and delegate: the screen) when it
// loads without one; subclasses answer the other sections. Main thread.
class ORVTableViewWithMapCell : public ORVUIViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  explicit ORVTableViewWithMapCell(std::string nibName = {});
  ~ORVTableViewWithMapCell() override;

  static constexpr const char* kMapCellReuseIdentifier = "c11";
  static constexpr double kMapWidth = 320;
  static constexpr double kMapHeight = 200;
  static constexpr double kMapZoom = 17;
  static constexpr int kMapMinResolution = 10;
  static constexpr int kMapMaxResolution = 18;
  static constexpr double kDistanceRefreshDelay = 10.0;
  static constexpr double kArrowRefreshDelay = 0.1;
  static constexpr const char* kArrowBackgroundImage = "direction_info";
  static constexpr const char* kArrowImage = "direction_arrow";
  static constexpr const char* kOnSpotImage = "MapMarkerLocation";

  const std::shared_ptr<ORVGenericMapObject>& mapEntry() const { return mapEntry_; }
  void setMapEntry(std::shared_ptr<ORVGenericMapObject> place) { mapEntry_ = std::move(place); }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  void setTableView(std::shared_ptr<ui::TableView> table) { tableView_ = std::move(table); }
  // Null when no installed map holds the place.
  const std::shared_ptr<ORVMapTiledScrollView>& mapView() const { return mapView_; }
  void setMapView(std::shared_ptr<ORVMapTiledScrollView> map) { mapView_ = std::move(map); }
  const std::shared_ptr<ui::ImageView>& arrowBackgroundImageView() const {
    return arrowBackgroundImageView_;
  }
  const std::shared_ptr<ui::ImageView>& arrowImageView() const { return arrowImageView_; }
  const std::shared_ptr<ui::ImageView>& onSpotPointImageView() const {
    return onSpotPointImageView_;
  }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }

  // The section of the map cell.
  virtual int mapCellSection() const { return 1; }

  // The small map of the installed map that holds the place: 320 x 200
  // points at zoom 17, centred on the place with its marker, taking no
  // touches. No map when no installed map holds it.
  void setupMapCellForEntry(const std::shared_ptr<ORVGenericMapObject>& place);

  // "newLocation" and "locationError", "newHeading": schedule the refreshes.
  void locationDidUpdate(const base::Notification& notification);
  void headingDidUpdate(const base::Notification& notification);
  // The label shows the distance from the current position to the place.
  void refreshDistance();
  // Outside the position's accuracy, the arrow follows the compass.
  void refreshArrow();
  // A current position exists and the place lies at least its horizontal
  // accuracy away.
  bool outsideRadiusOfUncertainty() const;
  // Outside: the arrow, turned by -(heading - bearing to the place); inside:
  // the spot.
  void updateDirectionArrowWithLocation();

  // Life cycle.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidUnload() override;

  // ui::TableViewDataSource: the map section has the map cell alone; the
  // other sections are the subclasses'.
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  // ui::TableViewDelegate: the map cell is as high as the map.
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;

 private:
  // The map cell: the map, and with a position the distance and the arrow.
  std::shared_ptr<ui::TableViewCell> mapCell(ui::TableView& tableView);
  std::string performKey(const char* kind) const;

  std::shared_ptr<ORVGenericMapObject> mapEntry_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ORVMapTiledScrollView> mapView_;
  std::shared_ptr<ui::ImageView> arrowBackgroundImageView_;
  std::shared_ptr<ui::ImageView> arrowImageView_;
  std::shared_ptr<ui::ImageView> onSpotPointImageView_;
  std::shared_ptr<ui::Label> distanceLabel_;
  base::ObserverToken locationObserver_;
  base::ObserverToken locationErrorObserver_;
  base::ObserverToken headingObserver_;
};

#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "mapview/view/ORVTableViewWithMapCell.h"

class ORVGenericMapObject;
class ORVMapTiledScrollView;
class ORVMapViewPresentationDelegate;
class ORVPopoverAndWikiViewDelegate;
namespace ui {
class TextView;
}

// The place screen as far as the map screen opens and serves it: the place
// with its map section, the delegates it hands the map back through, and the
// note editor whose pending edit the map screen saves before its popover
// goes. The place screen's other sections and actions are the place-detail
// module's. Main thread.
class ORVMapEntryViewController : public ORVTableViewWithMapCell {
 public:
  // The longest note kept, in characters.
  static constexpr std::size_t kMaxNoteLength = 400;
  static constexpr const char* kNibName = "ORVMapObjectDetailView";

  ORVMapEntryViewController(std::string nibName, std::shared_ptr<ORVGenericMapObject> mapObject,
                            std::weak_ptr<ORVMapTiledScrollView> mainMapView);

  std::shared_ptr<ORVMapTiledScrollView> mainMapView() const { return mainMapView_.lock(); }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVPopoverAndWikiViewDelegate> popoverAndWikiViewDelegate() const {
    return popoverAndWikiViewDelegate_.lock();
  }
  void setPopoverAndWikiViewDelegate(std::weak_ptr<ORVPopoverAndWikiViewDelegate> delegate) {
    popoverAndWikiViewDelegate_ = std::move(delegate);
  }
  bool showMapButton() const { return showMapButton_; }
  void setShowMapButton(bool show) { showMapButton_ = show; }

  // The editor of the place's note, holding the stored note at first.
  const std::shared_ptr<ui::TextView>& noteTextView();
  // Saves the note being edited: line breaks at both ends go, the text is
  // cut to 400 characters, put back into the editor and stored as the
  // place's note; editing ends.
  void doneToolbarButtonPressed();

  void viewDidLoad() override;

 private:
  std::weak_ptr<ORVMapTiledScrollView> mainMapView_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::weak_ptr<ORVPopoverAndWikiViewDelegate> popoverAndWikiViewDelegate_;
  bool showMapButton_ = true;
  std::shared_ptr<ui::TextView> noteTextView_;
};

#pragma once

#include <memory>

#include "platform/ui/SearchBar.h"

namespace ui {
class ActivityIndicatorView;
class ImageView;
}  // namespace ui

// The search bar of the map screen: no automatic correction or
// capitalisation, and a small grey spinner over the field's left end that
// the map screen shows while the search thread works. Main thread.
class ORVSearchBar : public ui::SearchBar {
 public:
  // The image behind the spinner (from the application package).
  static constexpr const char* kActivityIndicatorBackground =
      "ORVSearchBarActivityIndicatorBackground.png";

  ORVSearchBar();
  explicit ORVSearchBar(const ui::Rect& frame);
  ~ORVSearchBar() override;

  // Shows the spinner, started and scaled to 0.75, on its background image,
  // at (12, 12) (at (5, 12) with the tablet's place-search layout), or hides
  // and drops both. Showing while shown, or hiding while hidden, does nothing.
  void setActivityIndicatorVisible(bool visible);
  bool getActivityIndicatorVisible() const { return activityIndicatorVisible_; }
  bool fixIOS8iPadPOISearchIndicator() const { return fixIOS8iPadPOISearchIndicator_; }
  void setFixIOS8iPadPOISearchIndicator(bool on) { fixIOS8iPadPOISearchIndicator_ = on; }

  // Present only while the spinner shows.
  const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const {
    return activityIndicator_;
  }
  const std::shared_ptr<ui::ImageView>& activityIndicatorBackground() const {
    return activityIndicatorBackground_;
  }

 private:
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<ui::ImageView> activityIndicatorBackground_;
  bool activityIndicatorVisible_ = false;
  bool fixIOS8iPadPOISearchIndicator_ = false;
};

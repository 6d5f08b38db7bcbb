#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Action.h"
#include "platform/ui/Object.h"
#include "platform/ui/Types.h"

namespace ui {

class View;

// A button on a navigation bar or toolbar: a title, an image, a system item
// (done, cancel, action, fixed or flexible space, ...) or a custom view. The
// bar that shows the item makes a view for it (unless it has a custom view);
// a tap on that view sends the item's action with the item as sender. Changes
// to the item show on the bar at its next layout. Main thread only.
class BarButtonItem : public Object {
 public:
  BarButtonItem();
  ~BarButtonItem() override;

  static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style,
                                                  Action action);
  static std::shared_ptr<BarButtonItem> withImage(Image image, BarButtonItemStyle style,
                                                  Action action);
  static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item,
                                                       Action action = {});
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  // Shorthands for the two spacing system items.
  static std::shared_ptr<BarButtonItem> fixedSpace(double width);
  static std::shared_ptr<BarButtonItem> flexibleSpace();

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const Image& image() const { return image_; }
  void setImage(Image image);
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style);
  std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
  std::shared_ptr<View> customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view);
  // Fixed spaces and explicitly sized items; 0: the natural width.
  double width() const { return width_; }
  void setWidth(double width);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  EdgeInsets imageInsets() const { return imageInsets_; }
  void setImageInsets(const EdgeInsets& insets);
  std::optional<Color> tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
  // The identifier of the view that shows the item (the bar's view for it,
  // or its custom view), by which tests and assistive tools find it; empty:
  // the view keeps its own.
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id);

  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }
  // The selector of the action ("" when none).
  const std::string& actionSelector() const { return action_.selector; }

  bool isFlexibleSpace() const { return systemItem_ == BarButtonSystemItem::FlexibleSpace; }
  bool isFixedSpace() const { return systemItem_ == BarButtonSystemItem::FixedSpace; }
  // The text a system item shows ("Done", "Cancel", ...); empty for symbols.
  static std::string systemItemTitle(BarButtonSystemItem item);

  // Used by bars: the view shown for the item now (its custom view or the
  // view the bar made), and the bar to refresh when the item changes.
  std::shared_ptr<View> displayView() const;
  void setDisplayView(std::weak_ptr<View> view) { displayView_ = std::move(view); }

 private:
  void changed();

  std::string title_;
  Image image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::optional<BarButtonSystemItem> systemItem_;
  std::shared_ptr<View> customView_;
  double width_ = 0;
  bool enabled_ = true;
  int tag_ = 0;
  EdgeInsets imageInsets_;
  std::optional<Color> tintColor_;
  std::string accessibilityLabel_;
  std::string accessibilityIdentifier_;
  Action action_;
  std::weak_ptr<View> displayView_;
};

}  // namespace ui

#pragma once

#include <memory>

#include "platform/ui/Button.h"

namespace ui {

class BarButtonItem;

// The view a bar makes for a bar button item without a custom view: a
// borderless button showing the item's title, image or system symbol that
// sends the item's action (with the item as sender) when tapped. It follows
// the item's changes at every layout. Used by navigation bars and toolbars.
class BarItemView : public Button {
 public:
  explicit BarItemView(const std::shared_ptr<BarButtonItem>& item);
  ~BarItemView() override;

  std::shared_ptr<BarButtonItem> item() const { return item_.lock(); }
  // Copies the item's title, image, state and tint.
  void refresh();
  // The width the item takes on a bar (its own width when set).
  double naturalWidth() const;
  // A back button: a chevron before the title.
  void setBackStyle(bool on) { back_ = on; }
  bool isBackStyle() const { return back_; }

  void layoutSubviews() override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 private:
  std::weak_ptr<BarButtonItem> item_;
  bool back_ = false;
};

}  // namespace ui

#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
}

// A row of the guide start screen that opens a partner's offers: an icon at
// the left of the text and its detail. Loaded from its layout (kLayoutName);
// not reused. Main thread.
class ORVGuideScreenTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kLayoutName = "ORVGuideScreenTableViewCell";
  static constexpr double kIconSide = 32;

  ORVGuideScreenTableViewCell();
  ~ORVGuideScreenTableViewCell() override;

  const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
  void setIconImageView(std::shared_ptr<ui::ImageView> view) { iconImageView_ = std::move(view); }

  void layoutSubviews() override;

  // Registers the layout (once).
  static void registerLayout();

 private:
  std::shared_ptr<ui::ImageView> iconImageView_;
};

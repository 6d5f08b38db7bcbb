#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class Label;
}

// The notice shown in place of a feature that lacks a permission or a
// connection: a main sentence saying what is missing (`primaryLabel`) and a
// hint saying how to fix it (`secondaryLabel`), built from the layout
// "ORVLockedView". The labels follow the notice's size. Main thread only.
class ORVLockedView : public ui::View {
 public:
  static constexpr const char* kLayoutName = "ORVLockedView";

  // The first ORVLockedView of the layout, given `frame`; null when the
  // layout holds none.
  static std::shared_ptr<ORVLockedView> initViewWithFrame(const ui::Rect& frame);

  explicit ORVLockedView(const ui::Rect& frame = {});
  ~ORVLockedView() override;

  // Outlets; the caller sets their texts.
  const std::shared_ptr<ui::Label>& primaryLabel() const { return primaryLabel_; }
  void setPrimaryLabel(std::shared_ptr<ui::Label> label) { primaryLabel_ = std::move(label); }
  const std::shared_ptr<ui::Label>& secondaryLabel() const { return secondaryLabel_; }
  void setSecondaryLabel(std::shared_ptr<ui::Label> label) { secondaryLabel_ = std::move(label); }

  // Places the two labels, centred one above the other, within the margins.
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> primaryLabel_;
  std::shared_ptr<ui::Label> secondaryLabel_;
};

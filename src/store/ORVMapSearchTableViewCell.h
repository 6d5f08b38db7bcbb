#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The row of a place hit (layout "ORVMapSearchTableViewCell"): the map's
// icon at the left, the place's name, its state and country, and the map
// that holds it on three lines. Main thread.
class ORVMapSearchTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "ORVMapSearchTableViewCell";
  explicit ORVMapSearchTableViewCell(const std::string& reuseIdentifier);

  const std::shared_ptr<ui::ImageView>& myImageView() const { return myImageView_; }
  void setMyImageView(std::shared_ptr<ui::ImageView> view) { myImageView_ = std::move(view); }
  const std::shared_ptr<ui::Label>& firstLine() const { return firstLine_; }
  void setFirstLine(std::shared_ptr<ui::Label> label) { firstLine_ = std::move(label); }
  const std::shared_ptr<ui::Label>& secondLine() const { return secondLine_; }
  void setSecondLine(std::shared_ptr<ui::Label> label) { secondLine_ = std::move(label); }
  const std::shared_ptr<ui::Label>& thirdLine() const { return thirdLine_; }
  void setThirdLine(std::shared_ptr<ui::Label> label) { thirdLine_ = std::move(label); }

 private:
  std::shared_ptr<ui::ImageView> myImageView_;
  std::shared_ptr<ui::Label> firstLine_;
  std::shared_ptr<ui::Label> secondLine_;
  std::shared_ptr<ui::Label> thirdLine_;
};

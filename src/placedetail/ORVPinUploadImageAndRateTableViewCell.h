#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

// The place screen's row of three action buttons (save the place, add a
// photo, rate it), each with its label below. A disabled photo or rate
// button is hidden with its label and the buttons left share the row; the
// cell never shows them again. Loaded from the layout
// "ORVPinUploadImageAndRateTableViewCell". Main thread.
class ORVPinUploadImageAndRateTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kLayoutName = "ORVPinUploadImageAndRateTableViewCell";

  ORVPinUploadImageAndRateTableViewCell();

  const std::shared_ptr<ui::Button>& pinButton() const { return pinButton_; }
  const std::shared_ptr<ui::Button>& photoUploadButton() const { return photoUploadButton_; }
  const std::shared_ptr<ui::Button>& rateButton() const { return rateButton_; }
  const std::shared_ptr<ui::Label>& pinLabel() const { return pinLabel_; }
  const std::shared_ptr<ui::Label>& photoUploadLabel() const { return photoUploadLabel_; }
  const std::shared_ptr<ui::Label>& rateLabel() const { return rateLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Button> pinButton_;
  std::shared_ptr<ui::Button> photoUploadButton_;
  std::shared_ptr<ui::Button> rateButton_;
  std::shared_ptr<ui::Label> pinLabel_;
  std::shared_ptr<ui::Label> photoUploadLabel_;
  std::shared_ptr<ui::Label> rateLabel_;
};

#pragma once

#include <string>

#include "platform/ui/TableViewCell.h"

// A table cell whose image sits 1 point lower than the platform places it.
// Main thread only.
class ORVTableViewCellWithCenteredImage : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  ~ORVTableViewCellWithCenteredImage() override;

  void layoutSubviews() override;
};

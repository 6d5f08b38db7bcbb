#pragma once

#include "platform/ui/TableViewCell.h"

// A row of the phone's album list: the album's picture at (5, 5), 49 × 49
// points, and the name and count labels moved 20 points to the left and
// widened by as much. Main thread.
class ORVPhotoAlbumTableViewCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  ~ORVPhotoAlbumTableViewCell() override;

  void layoutSubviews() override;
};

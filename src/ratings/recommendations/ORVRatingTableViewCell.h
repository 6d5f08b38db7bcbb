#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

class ORVHubRatingRecord;

// A rating row of the place screen and the Ratings overview: the author's
// picture, name and date, the mark (with the agreed overlay for an
// agreement) and the text, top-aligned. Made by the layout
// "ORVRatingTableViewCell". Main thread.
class ORVRatingTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "ORVRatingTableViewCell";
  static constexpr const char* kReuseIdentifier = "c5";

  ORVRatingTableViewCell();
  ~ORVRatingTableViewCell() override;

  // A cell from its layout.
  static std::shared_ptr<ORVRatingTableViewCell> fromNib();
  void configureWithRecommendation(ORVHubRatingRecord& rating);
};

/*
 * Adjusts the row after the base class has laid it out.
 */
#include "ratings/screens/ORVPhotoAlbumTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ORVPhotoAlbumTableViewCell::~ORVPhotoAlbumTableViewCell() = default;

void ORVPhotoAlbumTableViewCell::layoutSubviews() {
  // Runs first, because the label frames are read back and shifted below.
  ui::TableViewCell::layoutSubviews();
  imageView()->setFrame({5, 5, 49, 49});
  for (const auto& label : {textLabel(), detailTextLabel()}) {
    if (!label) continue;
    ui::Rect frame = label->frame();
    // The right edge stays put: x 79 and width 200 become x 59 and width 220, both ending at 279.
    frame.x -= 20;
    frame.width += 20;
    label->setFrame(frame);
  }
}

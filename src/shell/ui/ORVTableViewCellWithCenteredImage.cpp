/*
 * Lets the platform lay out the cell first, then shifts the resulting image frame down by 1 point.
 */
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"

#include "platform/ui/ImageView.h"

ORVTableViewCellWithCenteredImage::~ORVTableViewCellWithCenteredImage() = default;

void ORVTableViewCellWithCenteredImage::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto image = imageView();
  image->setFrame(image->frame().offsetBy(0, 1));
}

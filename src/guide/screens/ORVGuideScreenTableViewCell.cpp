/*
 * Builds and lays out the partner row. The nib loader calls the registered builder, which makes
 * the cell and gives it an icon view; each layout pass then places that icon and moves the base
 * cell's labels beside it. The layout must be registered before a cell is loaded by name.
 */
#include "guide/screens/ORVGuideScreenTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"

namespace {

constexpr double kIconLeft = 10;
constexpr double kTextLeft = kIconLeft + ORVGuideScreenTableViewCell::kIconSide + 10;

std::vector<std::shared_ptr<ui::Object>> guideScreenCell(ui::Object*) {
  auto cell = std::make_shared<ORVGuideScreenTableViewCell>();
  auto icon = std::make_shared<ui::ImageView>();
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  cell->contentView()->addSubview(icon);
  cell->setIconImageView(icon);
  return {cell};
}

}  // namespace

ORVGuideScreenTableViewCell::ORVGuideScreenTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, kLayoutName) {}

ORVGuideScreenTableViewCell::~ORVGuideScreenTableViewCell() = default;

void ORVGuideScreenTableViewCell::layoutSubviews() {
  // The base goes first: the label heights and vertical positions kept below are the ones it sets.
  ui::TableViewCell::layoutSubviews();
  const ui::Rect content = contentView()->bounds();
  if (iconImageView_) {
    iconImageView_->setFrame({kIconLeft, (content.height - kIconSide) / 2, kIconSide, kIconSide});
  }
  // The labels move right of the icon, keeping their heights.
  for (const auto& label : {textLabel(), detailTextLabel()}) {
    if (!label) continue;
    ui::Rect frame = label->frame();
    // A content width of 320 leaves 320 - 52 - 5 = 263 points; a very narrow cell gives 0, not a
    // negative width.
    frame.width = std::max(0.0, content.width - kTextLeft - 5);
    frame.x = kTextLeft;
    label->setFrame(frame);
  }
}

void ORVGuideScreenTableViewCell::registerLayout() {
  if (!ui::Nib::exists(kLayoutName)) ui::Nib::registerNib(kLayoutName, guideScreenCell);
}

/*
 * Stacks up to three text labels in a table row and computes the height that row needs. bind sets
 * the texts and asks for a new layout. fittingHeight and layoutSubviews walk the same labels with
 * the same measuring function, margins and gap, so a change to one must be made in the other.
 */
#include "placedetail/MapEntryTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "places/ORVGenericMapObject.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kSideMargin = 15;
constexpr double kTopMargin = 10;
constexpr double kGap = 2;

double labelHeight(const ui::Label& label, double width) {
  // Zero marks a line that takes no space and no gap.
  if (label.text().empty()) return 0;
  gfx::TextStyle style;
  style.font = label.font();
  style.lineBreak = gfx::LineBreakMode::WordWrap;
  return std::ceil(gfx::measureText(label.text(), style, {width, 0}).height);
}

}  // namespace

MapEntryTableViewCell::MapEntryTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void MapEntryTableViewCell::bind(const ORVGenericMapObject& place) {
  if (poiNameLabel_) poiNameLabel_->setText(place.nameLocalized().value_or(""));
  if (poiTypeLabel_) poiTypeLabel_->setText(place.mapObjectTypeNameLocalized().value_or(""));
  if (poiLocationLabel_) poiLocationLabel_->setText(place.locationDescription().value_or(""));
  setNeedsLayout();
}

double MapEntryTableViewCell::fittingHeight(double width) const {
  const double inner = std::max(0.0, width - 2 * kSideMargin);
  double height = 2 * kTopMargin;
  int shown = 0;
  for (const auto* label : {&poiNameLabel_, &poiTypeLabel_, &poiLocationLabel_}) {
    if (!*label) continue;
    const double h = labelHeight(**label, inner);
    if (h <= 0) continue;
    // The gap precedes every shown line but the first. Heights 20, 0 and 16 give 20 + 20 + 18 =
    // 58.
    height += h + (shown++ > 0 ? kGap : 0);
  }
  return std::ceil(height);
}

void MapEntryTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = contentView()->bounds().width;
  const double inner = std::max(0.0, width - 2 * kSideMargin);
  double y = kTopMargin;
  for (const auto* label : {&poiNameLabel_, &poiTypeLabel_, &poiLocationLabel_}) {
    if (!*label) continue;
    const double h = labelHeight(**label, inner);
    (*label)->setFrame({kSideMargin, y, inner, h});
    // An empty label keeps y where it is, so the next text closes up. With heights 20, 0 and 16
    // the last label starts at 32.
    if (h > 0) y += h + kGap;
  }
}

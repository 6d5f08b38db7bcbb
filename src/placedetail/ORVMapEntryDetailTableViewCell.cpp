/*
 * Sizes and places the value label of a detail row. getSizeWithText() serves both the row height
 * and layoutSubviews(), so the row and the label inside it agree; changing one use alone would
 * break the centring.
 */
#include "placedetail/ORVMapEntryDetailTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/TextLayout.h"
#include "platform/ui/Label.h"

namespace {

// The platform's label font size.
constexpr double kDetailFontSize = 17;

}  // namespace

ORVMapEntryDetailTableViewCell::ORVMapEntryDetailTableViewCell(ui::TableViewCellStyle style,
                                                               std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  for (const auto& label : {textLabel(), detailTextLabel()}) {
    if (!label) continue;
    // 0 lifts the line limit, so the value can wrap.
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  }
}

ui::Size ORVMapEntryDetailTableViewCell::getSizeWithText(const std::string& text) {
  gfx::TextStyle style;
  style.font = gfx::UIFont::boldSystem(kDetailFontSize);
  style.lineBreak = gfx::LineBreakMode::TruncateTail;
  const gfx::Size size = gfx::measureText(text, style, {kValueWidth, kValueMaxHeight});
  return {std::min(size.width, kValueWidth), std::min(size.height, kValueMaxHeight)};
}

double ORVMapEntryDetailTableViewCell::getCellHeightWithTextAndDetailText(const std::string& text,
                                                                          const std::string&) {
  return getSizeWithText(text).height + kRowPadding;
}

void ORVMapEntryDetailTableViewCell::layoutSubviews() {
  // The base layout runs first because the x it gives the label is kept below.
  ui::TableViewCell::layoutSubviews();
  auto value = detailTextLabel();
  if (!value) return;
  const ui::Size size = getSizeWithText(value->text());
  // A value 41 high gives a row of 66; in bounds of that height y is floor(12.5) = 12, a whole
  // point.
  const float y = std::floor(static_cast<float>(bounds().height - size.height) / 2.0f);
  value->setFrame({value->frame().x, y, size.width, size.height});
}

/*
 * Lays out one row of up to three button and label pairs, dividing the cell's width evenly among
 * the pairs still visible. The constructor creates the views and gives only the buttons' image
 * insets; frames come from layoutSubviews, which reads each button's enabled state, so a change to
 * that state takes effect at the next layout pass.
 */
#include "placedetail/ORVPinUploadImageAndRateTableViewCell.h"

#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kButtonHeight = 75;
constexpr double kLabelY = 49;
constexpr double kLabelHeight = 21;

std::shared_ptr<ui::Label> makeLabel() {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::system(13));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

}  // namespace

ORVPinUploadImageAndRateTableViewCell::ORVPinUploadImageAndRateTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kLayoutName),
      pinButton_(std::make_shared<ui::Button>()),
      photoUploadButton_(std::make_shared<ui::Button>()),
      rateButton_(std::make_shared<ui::Button>()),
      pinLabel_(makeLabel()),
      photoUploadLabel_(makeLabel()),
      rateLabel_(makeLabel()) {
  setFrame({0, 0, 320, 73});
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  for (const auto& button : {pinButton_, photoUploadButton_, rateButton_}) {
    // The icon sits in the upper part, the label below it.
    button->setImageEdgeInsets({-22, 0, 0, 0});
    contentView()->addSubview(button);
  }
  // Added after the buttons, so the labels lie in front of them; their clear background lets the
  // button show through.
  for (const auto& label : {pinLabel_, photoUploadLabel_, rateLabel_}) {
    contentView()->addSubview(label);
  }
}

void ORVPinUploadImageAndRateTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  if (!photoUploadButton_->isEnabled()) {
    photoUploadButton_->setHidden(true);
    photoUploadLabel_->setHidden(true);
  }
  if (!rateButton_->isEnabled()) {
    rateButton_->setHidden(true);
    rateLabel_->setHidden(true);
  }
  // The pin pair is in the list unconditionally, so the division by its size below never meets
  // zero.
  std::vector<std::pair<std::shared_ptr<ui::Button>, std::shared_ptr<ui::Label>>> shown{
      {pinButton_, pinLabel_}};
  if (!photoUploadButton_->isHidden()) shown.emplace_back(photoUploadButton_, photoUploadLabel_);
  if (!rateButton_->isHidden()) shown.emplace_back(rateButton_, rateLabel_);
  const double w = bounds().width;
  // At width 320, three pairs get about 106.7 each, two get 160.
  const double part = w / static_cast<double>(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const double x = part * static_cast<double>(i);
    // One point wider on each side than its share, so neighbours overlap by two: with two pairs at
    // width 320, the first ends at 161 and the second starts at 159.
    shown[i].first->setFrame({x - 1, -1, part + 2, kButtonHeight});
    shown[i].second->setFrame({x, kLabelY, part, kLabelHeight});
  }
}

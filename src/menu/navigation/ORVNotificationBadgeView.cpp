/*
 * Builds the badge from a layout written in code and fits it to the text of its count. The layout
 * function creates the pill and the label and hands both to the badge through its setters;
 * badgeWithCount() loads such a badge, then fetches them back to set image, text, colour and
 * frames. Loading registers the layout first when it is not there yet, so callers need no set-up.
 */
#include "menu/navigation/ORVNotificationBadgeView.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"

namespace {

// Width of the pill around a count of `digits` characters.
double badgeWidthForDigits(std::size_t digits) {
  // One character needs 12 + 7 = 19 and is raised to the height of 20, which gives a circle; two
  // give 26 and three 33.
  return std::max(ORVNotificationBadgeView::kHeight, 12.0 + 7.0 * static_cast<double>(digits));
}

std::vector<std::shared_ptr<ui::Object>> notificationBadgeLayout(ui::Object*) {
  const double side = ORVNotificationBadgeView::kHeight;
  auto badge = std::make_shared<ORVNotificationBadgeView>(ui::Rect(0, 0, side, side));
  badge->setUserInteractionEnabled(false);
  auto background = std::make_shared<ui::ImageView>(badge->bounds());
  background->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  badge->addSubview(background);
  badge->setBadgeBackgroundImageView(background);
  auto label = std::make_shared<ui::Label>(badge->bounds());
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  label->setFont(ui::Font::boldSystem(12));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setBackgroundColor(std::nullopt);
  badge->addSubview(label);
  badge->setNotificationCountLabel(label);
  return {badge};
}

}  // namespace

ORVNotificationBadgeView::~ORVNotificationBadgeView() = default;

void ORVNotificationBadgeView::registerLayout() {
  ui::Nib::registerNib(kNibName, &notificationBadgeLayout);
}

std::shared_ptr<ORVNotificationBadgeView> ORVNotificationBadgeView::loadFromNib() {
  if (!ui::Nib::exists(kNibName)) registerLayout();
  return ui::Nib::loadFirst<ORVNotificationBadgeView>(kNibName, nullptr);
}

std::shared_ptr<ORVNotificationBadgeView> ORVNotificationBadgeView::badgeWithCount(
    std::int64_t count, const char* backgroundImage) {
  auto badge = loadFromNib();
  if (!badge) return nullptr;
  // The longest 64-bit number takes 20 characters with its minus sign, so the text and its
  // terminator fit.
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, count);
  badge->setFrame({0, 0, badgeWidthForDigits(std::strlen(text)), kHeight});
  // The names are compared by content, so a caller's own copy of the red name works too. Null
  // falls back to the white pill, and a name other than the red one gets the red text colour.
  const bool red = backgroundImage && std::strcmp(backgroundImage, kRedBackground) == 0;
  if (const auto& background = badge->badgeBackgroundImageView()) {
    background->setImage(ui::imageNamed(backgroundImage ? backgroundImage : kWhiteBackground));
    background->setImageCapInsets({0, kCapInset, 0, kCapInset});
    background->setFrame(badge->bounds());
  }
  if (const auto& label = badge->notificationCountLabel()) {
    label->setText(text);
    label->setTextColor(red ? ui::Color::white(1)
                            : ui::Color::rgb255(kTextRed, kTextGreen, kTextBlue));
    label->setFrame(badge->bounds());
  }
  return badge;
}

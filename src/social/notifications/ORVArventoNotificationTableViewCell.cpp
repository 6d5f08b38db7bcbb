/*
 * Builds and fills the notification list's row for the opt-in programme. registerLayout hands the
 * layout function to the nib registry, cellFromNibNamed loads a cell from there and adds the
 * backgrounds, and bind then puts a notification's message and unread state into it. The layout
 * function passes its label and badge to the cell, and bind and prepareForReuse work through those
 * two pointers, so they do nothing for a part that a layout did not set.
 */
#include "social/notifications/ORVArventoNotificationTableViewCell.h"

#include <vector>

#include "hub/ORVHubNotification.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"

namespace {

using ArventoCell = ORVArventoNotificationTableViewCell;

constexpr double kArventoCellWidth = 320;
constexpr double kArventoBadgeSize = 12;
constexpr double kArventoTitleX = 34;

std::vector<std::shared_ptr<ui::Object>> arventoNotificationCellLayout(ui::Object*) {
  auto cell = std::make_shared<ArventoCell>(ui::TableViewCellStyle::Default, ArventoCell::kNibName);
  cell->setFrame({0, 0, kArventoCellWidth, ArventoCell::kRowHeight});
  const auto content = cell->contentView();
  auto badge = std::make_shared<ui::ImageView>(ui::imageNamed(ArventoCell::kUnreadBadgeImage));
  // Centred in the strip left of the title: x is (34 - 12) / 2 = 11 and y is (105 - 12) / 2 =
  // 46.5.
  badge->setFrame({(kArventoTitleX - kArventoBadgeSize) / 2,
                   (ArventoCell::kRowHeight - kArventoBadgeSize) / 2, kArventoBadgeSize,
                   kArventoBadgeSize});
  // Both vertical margins stretch, so the badge stays centred when the row's height changes.
  badge->setAutoresizingMask(ui::kAutoresizingFlexibleTopMargin |
                             ui::kAutoresizingFlexibleBottomMargin);
  badge->setHidden(true);
  // The title is 320 - 34 - 40 = 246 wide and 105 - 16 = 89 high, which leaves 40 free at the
  // right and 8 above and below.
  auto title = std::make_shared<ui::Label>(ui::Rect(
      kArventoTitleX, 8, kArventoCellWidth - kArventoTitleX - 40, ArventoCell::kRowHeight - 16));
  title->setFont(ui::Font::boldSystem(15));
  title->setTextColor(ui::Color::rgb255(74, 44, 12));
  title->setBackgroundColor(std::nullopt);
  title->setOpaque(false);
  title->setNumberOfLines(4);
  title->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  content->addSubview(badge);
  content->addSubview(title);
  cell->setUnreadBadgeImageView(badge);
  cell->setTitleLabel(title);
  return {cell};
}

std::shared_ptr<ui::ImageView> arventoBackgroundView() {
  auto view = std::make_shared<ui::ImageView>(ui::imageNamed(ArventoCell::kBackgroundImage));
  view->setContentMode(ui::ContentMode::ScaleToFill);
  return view;
}

}  // namespace

ORVArventoNotificationTableViewCell::~ORVArventoNotificationTableViewCell() = default;

void ORVArventoNotificationTableViewCell::registerLayout() {
  ui::Nib::registerNib(kNibName, &arventoNotificationCellLayout);
}

std::shared_ptr<ORVArventoNotificationTableViewCell>
ORVArventoNotificationTableViewCell::cellFromNibNamed(const std::string& nibName) {
  if (!ui::Nib::exists(kNibName)) registerLayout();
  auto cell = ui::Nib::loadFirst<ORVArventoNotificationTableViewCell>(nibName, nullptr);
  if (!cell) return nullptr;
  cell->setBackgroundView(arventoBackgroundView());
  // A second view is made here, so the normal and the selected state do not share one.
  cell->setSelectedBackgroundView(arventoBackgroundView());
  return cell;
}

void ORVArventoNotificationTableViewCell::bind(const ORVHubNotification& notification) {
  if (titleLabel_) titleLabel_->setText(notification.message());
  // Status 0 is the unread state; any other value hides the badge.
  if (unreadBadgeImageView_) unreadBadgeImageView_->setHidden(notification.status() != 0);
}

void ORVArventoNotificationTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  // Clears what the last notification left, so a reused row does not show an old message or badge
  // before the next bind.
  if (titleLabel_) titleLabel_->setText("");
  if (unreadBadgeImageView_) unreadBadgeImageView_->setHidden(true);
}

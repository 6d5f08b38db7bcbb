/*
 * Builds the list's table and its row in code, and registers both builders with ui::Nib under the
 * names that the list and the cell ask for. Each builder makes a fresh object, fills it and hands
 * it back as the one top-level object. The list calls registerLayoutsOnce from its constructor, so
 * the names exist before its view or a row is loaded.
 */
#include "social/screens/ORVNotificationListLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "social/screens/ORVNotificationTableViewCell.h"
#include "social/screens/ORVNotificationTableViewController.h"

namespace {

using NotificationListObjects = std::vector<std::shared_ptr<ui::Object>>;

constexpr double kNotificationCellHeight = 63;
// The picture spans 7 to 51 points across, which leaves 7 points before the labels at 58.
constexpr double kNotificationPictureSide = 44;
constexpr double kNotificationButtonSide = 44;

NotificationListObjects notificationListLayout(ui::Object*) {
  auto table =
      std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  table->setRowHeight(kNotificationCellHeight);
  return {table};
}

NotificationListObjects notificationCellLayout(ui::Object*) {
  // The reuse identifier is the one the list dequeues with, so a row built here can come back for
  // reuse.
  auto cell = std::make_shared<ORVNotificationTableViewCell>(
      ui::TableViewCellStyle::Default, ORVNotificationTableViewController::kCellIdentifier);
  const double width = ui::Screen::mainScreen().bounds().width;
  cell->setFrame({0, 0, width, kNotificationCellHeight});
  const auto content = cell->contentView();

  auto picture = std::make_shared<ui::ImageView>(
      ui::Rect(7, 6, kNotificationPictureSide, kNotificationPictureSide));
  picture->setContentMode(ui::ContentMode::Center);
  content->addSubview(picture);
  cell->setNotificationImageView(picture);

  auto message = std::make_shared<ui::Label>(ui::Rect(
      ORVNotificationTableViewController::kLabelX, ORVNotificationTableViewController::kLabelY,
      ORVNotificationTableViewController::kFollowLabelWidth,
      ORVNotificationTableViewController::kLabelHeight));
  message->setFont(ui::Font::system(ORVNotificationTableViewController::kFontSize));
  message->setNumberOfLines(0);
  // No background, so the read or unread colour that the list paints on the content view shows
  // through.
  message->setBackgroundColor(std::nullopt);
  content->addSubview(message);
  cell->setNotificationLabel(message);

  auto date =
      std::make_shared<ui::Label>(ui::Rect(ORVNotificationTableViewController::kLabelX, 42,
                                           ORVNotificationTableViewController::kFollowLabelWidth,
                                           ORVNotificationTableViewController::kDateLabelHeight));
  date->setFont(ui::Font::system(12));
  date->setTextColor(ui::Color::white(0.5));
  date->setBackgroundColor(std::nullopt);
  content->addSubview(date);
  cell->setNotificationDateLabel(date);

  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  // On a 320-point screen the button starts at 320 - 44 - 6 = 270, clear of a follow label that
  // ends at 58 + 205 = 263. It sits (63 - 44) / 2 = 9.5 points down.
  button->setFrame({width - kNotificationButtonSide - 6,
                    (kNotificationCellHeight - kNotificationButtonSide) / 2,
                    kNotificationButtonSide, kNotificationButtonSide});
  // The free left margin keeps the button at the right edge when the row widens; the free top and
  // bottom margins keep it centred when the list gives the row another height than 63.
  button->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                              ui::kAutoresizingFlexibleTopMargin |
                              ui::kAutoresizingFlexibleBottomMargin);
  content->addSubview(button);
  cell->setNotificationRightSidedButton(button);
  return {cell};
}

}  // namespace

void ORVNotificationListLayouts::registerLayouts() {
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  ui::Nib::registerNib(ORVNotificationTableViewController::kNibName, &notificationListLayout);
  ui::Nib::registerNib(ORVNotificationTableViewCell::kNibName, &notificationCellLayout);
}

void ORVNotificationListLayouts::registerLayoutsOnce() {
  // One missing name is enough to register both again.
  if (!ui::Nib::exists(ORVNotificationTableViewController::kNibName) ||
      !ui::Nib::exists(ORVNotificationTableViewCell::kNibName)) {
    registerLayouts();
  }
}

#include "ratings/recommendations/ORVRecommendedLayouts.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ratings/recommendations/ORVRecommendedTableViewController.h"

namespace {

using RecommendedObjects = std::vector<std::shared_ptr<ui::Object>>;
using RatingsScreen = ORVRecommendedTableViewController;

constexpr const char* kBannerImage = "TableViewBottomInfoBanner";
// The banner's text sits on the image right of its figure.
constexpr double kBannerTextX = 35;
constexpr double kBannerTextY = 4;

// The root view with the table filling it, so that the sign-up banner lies
// below the table, inside the screen; the banner, its text and the table
// are the owner's outlets.
RecommendedObjects ratingsScreenLayout(ui::Object* owner) {
  const ui::Rect bounds = ui::Screen::mainScreen().bounds();
  constexpr unsigned kFlexibleSize =
      ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;
  auto root = std::make_shared<ui::View>(bounds);
  root->setAutoresizingMask(kFlexibleSize);
  root->setBackgroundColor(ui::Color::white(1));
  auto table = std::make_shared<ui::TableView>(ui::Rect(0, 0, bounds.width, bounds.height),
                                               ui::TableViewStyle::Plain);
  table->setAutoresizingMask(kFlexibleSize);
  table->setRowHeight(RatingsScreen::kPlaceRowHeight);
  table->setBackgroundColor(ui::Color::white(1));
  root->addSubview(table);

  // The banner spans the screen's width: its picture keeps the figure at the
  // left and stretches its red band (a tablet's screen is wider than it).
  const ui::Image image = ui::imageNamed(kBannerImage);
  const ui::Size size = image.size();
  const double width = std::max(size.width, bounds.width);
  auto banner = std::make_shared<ui::ImageView>(image);
  banner->setFrame({0, 0, width, size.height});
  banner->setContentMode(ui::ContentMode::ScaleToFill);
  banner->setImageCapInsets({0, kBannerTextX, 0, 2});
  banner->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  banner->setUserInteractionEnabled(true);
  auto label = std::make_shared<ui::Label>(
      ui::Rect(kBannerTextX, kBannerTextY, width - 60, size.height - 6));
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  label->setBackgroundColor(std::nullopt);
  label->setOpaque(false);
  label->setFont(ui::Font::boldSystem(12));
  label->setTextColor(ui::Color::white(1));
  label->setNumberOfLines(2);
  banner->addSubview(label);

  if (auto* screen = dynamic_cast<RatingsScreen*>(owner)) {
    screen->setView(root);
    screen->setTableView(table);
    screen->setSignUpBanner(banner);
    screen->setSignUpBannerLabel(label);
  }
  return {root, table, banner};
}

// The header row of the recommended users: its text centred; the screen
// gives it the text and the chevron.
RecommendedObjects usersHeaderCellLayout(ui::Object*) {
  const double width = ui::Screen::mainScreen().bounds().width;
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  cell->setFrame({0, 0, width, RatingsScreen::kUsersHeaderHeight});
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
  cell->textLabel()->setFont(ui::Font::boldSystem(16));
  return {cell};
}

}  // namespace

void ORVRecommendedLayouts::registerLayouts() {
  ui::Nib::registerNib(ORVRecommendedTableViewController::kRecommendedNibName,
                       &ratingsScreenLayout);
  ui::Nib::registerNib(kUsersHeaderCellName, &usersHeaderCellLayout);
}

void ORVRecommendedLayouts::registerLayoutsOnce() {
  if (!ui::Nib::exists(ORVRecommendedTableViewController::kRecommendedNibName) ||
      !ui::Nib::exists(kUsersHeaderCellName)) {
    registerLayouts();
  }
}

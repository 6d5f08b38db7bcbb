/*
 * Builds the map store's cells and list screens in code and registers each builder under a layout
 * name, so that ui::Nib can make them by name. A cell builder creates the cell at the screen's
 * width, adds its subviews to the content view and then hands the same objects to the cell's
 * setters. A list builder instead hands its table to the owner, through a cast or through a
 * callback given at registration. Registration has to come before the first use of a name, and the
 * "Once" variants can be called repeatedly.
 */
#include "store/ORVStoreLayouts.h"

#include <memory>
#include <utility>
#include <vector>

#include "places/ui/ORVSearchBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVTableViewControllerWithBottomCell.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "store/ORVMapDownloadTableViewCell.h"
#include "store/ORVMapSearchTableViewCell.h"
#include "store/ORVMapUpdateTableViewCell.h"
#include "store/ORVRootMapsTableViewController.h"

namespace {

using StoreLayoutObjects = std::vector<std::shared_ptr<ui::Object>>;

// The icon and the text where the plain rows have theirs.
constexpr double kStoreIconSide = 32;
// The icon starts at 15 and is 32 wide, so it ends at 47 and leaves a gap of 15 before the text.
constexpr double kStoreTextX = 62;
constexpr double kUpdateRowHeight = 60;
constexpr double kUpdateButtonWidth = 96;
constexpr double kUpdateButtonHeight = 30;
constexpr double kDownloadRowHeight = 64;

// Gives the cells their starting width only; the autoresizing masks set on the labels, the button
// and the progress bar adapt them when the cell gets another width.
double storeScreenWidth() {
  return ui::Screen::mainScreen().bounds().width;
}

std::shared_ptr<ui::Label> storeLabel(const ui::Rect& frame, const ui::Font& font,
                                      const ui::Color& color) {
  auto label = std::make_shared<ui::Label>();
  label->setFrame(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setBackgroundColor(std::nullopt);
  // The left edge stays put and the width follows the content view, so the frame passed in must be
  // right for the width the cell is built with.
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  return label;
}

StoreLayoutObjects mapSearchCellLayout(ui::Object*) {
  auto cell = std::make_shared<ORVMapSearchTableViewCell>(
      ORVRootMapsTableViewController::kPlaceHitCellIdentifier);
  const double width = storeScreenWidth();
  cell->setFrame({0, 0, width, ORVRootMapsTableViewController::kPlaceHitRowHeight});
  const auto content = cell->contentView();
  // 14 above the icon and 32 for the icon leave 14 below it in a row 60 points high.
  auto icon = std::make_shared<ui::ImageView>(ui::Rect(15, 14, kStoreIconSide, kStoreIconSide));
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);
  cell->setMyImageView(icon);
  // On a screen 320 wide the text gets 320 - 62 - 10 = 248. The three lines below touch without
  // overlapping: 3 to 24, 24 to 40 and 40 to 56.
  const double textWidth = width - kStoreTextX - 10;
  auto first =
      storeLabel({kStoreTextX, 3, textWidth, 21}, ui::Font::system(17), ui::Color::black());
  auto second =
      storeLabel({kStoreTextX, 24, textWidth, 16}, ui::Font::system(13), ui::Color::white(0.5));
  auto third =
      storeLabel({kStoreTextX, 40, textWidth, 16}, ui::Font::system(13), ui::Color::white(0.5));
  for (const auto& label : {first, second, third}) content->addSubview(label);
  cell->setFirstLine(first);
  cell->setSecondLine(second);
  cell->setThirdLine(third);
  return {cell};
}

StoreLayoutObjects mapUpdateCellLayout(ui::Object*) {
  auto cell = std::make_shared<ORVMapUpdateTableViewCell>("ORVMapUpdateTableViewCell");
  const double width = storeScreenWidth();
  cell->setFrame({0, 0, width, kUpdateRowHeight});
  cell->setBackgroundColor(ui::Color::clear());
  const auto content = cell->contentView();
  // On a screen 320 wide this is 320 - 15 - 96 - 16 = 193, so the text ends at 208. The button
  // starts at 320 - 96 - 8 = 216, which keeps 8 points between them.
  const double textWidth = width - 15 - kUpdateButtonWidth - 16;
  auto primary = storeLabel({15, 8, textWidth, 22}, ui::Font::boldSystem(16), ui::Color::white(1));
  auto secondary =
      storeLabel({15, 32, textWidth, 18}, ui::Font::system(13), ui::Color::white(1, 0.6));
  content->addSubview(primary);
  content->addSubview(secondary);
  cell->setPrimaryLabel(primary);
  cell->setSecondaryLabel(secondary);
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  // Centred vertically: (60 - 30) / 2 puts 15 points above and below the button.
  button->setFrame({width - kUpdateButtonWidth - 8, (kUpdateRowHeight - kUpdateButtonHeight) / 2,
                    kUpdateButtonWidth, kUpdateButtonHeight});
  // The left margin takes up a change of width, so the button keeps its size and its distance from
  // the right edge while the labels stretch.
  button->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  content->addSubview(button);
  cell->setUpdateButton(button);
  return {cell};
}

StoreLayoutObjects mapDownloadCellLayout(ui::Object*) {
  auto cell = std::make_shared<ORVMapDownloadTableViewCell>("ORVMapDownloadTableViewCell");
  const double width = storeScreenWidth();
  cell->setFrame({0, 0, width, kDownloadRowHeight});
  const auto content = cell->contentView();
  auto name = storeLabel({15, 6, width - 30, 22}, ui::Font::boldSystem(17), ui::Color::black());
  auto country = storeLabel({15, 28, width - 30, 16}, ui::Font::system(13), ui::Color::white(0.5));
  auto progress = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Default);
  // The bar runs from 50 to 59, below the country line that ends at 44 and inside the 64-point
  // row.
  progress->setFrame({15, 50, width - 30, 9});
  progress->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  content->addSubview(name);
  content->addSubview(country);
  content->addSubview(progress);
  cell->setMapNameLabel(name);
  cell->setCountryNameLabel(country);
  cell->setMapDownloadProgressView(progress);
  return {cell};
}

StoreLayoutObjects storeListLayout(ui::Object* owner) {
  const auto bounds = ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<ui::View>(bounds);
  root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  auto table = std::make_shared<ui::TableView>(root->bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  root->addSubview(table);
  // Another kind of owner, or none, gets no table handed over; the table is then reachable only as
  // a subview of the root.
  if (auto* screen = dynamic_cast<ORVTableViewControllerWithBottomCell*>(owner)) {
    screen->setTableView(table);
  }
  return {root};
}

}  // namespace

void ORVStoreLayouts::registerLayouts() {
  // The overlay and the notice of the lists.
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName)) {
    // Done only when the shell's layouts are missing, so calling this again does not register them
    // a second time.
    ORVShellLayouts::registerLayouts();
  }
  ui::Nib::registerNib(ORVMapSearchTableViewCell::kNibName, &mapSearchCellLayout);
  ui::Nib::registerNib(ORVMapUpdateTableViewCell::kNibName, &mapUpdateCellLayout);
  ui::Nib::registerNib(ORVMapDownloadTableViewCell::kNibName, &mapDownloadCellLayout);
  registerListLayout("ORVNearbyViewController");
}

void ORVStoreLayouts::registerLayoutsOnce() {
  // One name stands for the whole set, so registering the search cell's layout alone elsewhere
  // would keep the others from being registered here.
  if (!ui::Nib::exists(ORVMapSearchTableViewCell::kNibName)) registerLayouts();
}

void ORVStoreLayouts::registerListLayout(const std::string& name) {
  ui::Nib::registerNib(name, &storeListLayout);
}

void ORVStoreLayouts::registerSearchListLayoutOnce(const std::string& name, SearchListOwner adopt) {
  // The first registration of a name wins: a later call with a different callback changes nothing.
  if (ui::Nib::exists(name)) return;
  // The callback moves into the registered function because it runs later, when the layout is
  // built, and again for each further build. The screen bounds are read at that time too, not at
  // registration.
  ui::Nib::registerNib(name, [adopt = std::move(adopt)](ui::Object* owner) {
    constexpr double kSearchBarHeight = 44;
    const ui::Rect bounds = ui::Screen::mainScreen().bounds();
    auto root = std::make_shared<ui::View>(bounds);
    root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, bounds.width, bounds.height},
                                                 ui::TableViewStyle::Plain);
    table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    root->addSubview(table);
    auto bar = std::make_shared<ORVSearchBar>(ui::Rect{0, 0, bounds.width, kSearchBarHeight});
    bar->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    // As the table's header the bar lies inside the scrolled content, so the table can take the
    // full height of the root and the bar scrolls away with the rows.
    table->setTableHeaderView(bar);
    // Runs once the view tree is complete, so the owner receives a table that already has its
    // header.
    adopt(owner, table, bar);
    return StoreLayoutObjects{root, table, bar};
  });
}

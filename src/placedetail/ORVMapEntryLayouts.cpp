/*
 * Builds in code the views that ui::Nib hands out under the place screen's layout names. Each
 * builder returns its list of top-level objects and ignores its argument; registerLayouts() ties
 * the builders to their names and has to run before one of these layouts is loaded.
 */
#include "placedetail/ORVMapEntryLayouts.h"

#include <memory>
#include <vector>

#include "placedetail/MapEntryTableViewCell.h"
#include "placedetail/ORVArticleLayouts.h"
#include "placedetail/ORVBookingHotelTableViewCell.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPinUploadImageAndRateTableViewCell.h"
#include "placedetail/ORVWikiViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVTableViewCellWithLeftSidedButton.h"

namespace {

using Objects = std::vector<std::shared_ptr<ui::Object>>;

Objects placeScreen(ui::Object*) {
  // The screen's bounds are only a starting size; the flexible mask lets the view follow its
  // container.
  auto root = std::make_shared<ui::View>(ui::Screen::mainScreen().bounds());
  root->setBackgroundColor(ui::Color::white(1));
  root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  return {root};
}

// The labels get no frame here, and 0 lines means no limit, so they can wrap once they are given a
// width.
std::shared_ptr<ui::Label> headerLabel(const ui::Font& font, const ui::Color& color) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(font);
  label->setTextColor(color);
  label->setNumberOfLines(0);
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

Objects headerCell(ui::Object*) {
  auto cell = std::make_shared<MapEntryTableViewCell>();
  cell->setFrame({0, 0, 320, 80});
  auto name = headerLabel(ui::Font::boldSystem(19), ui::Color::black());
  auto type = headerLabel(ui::Font::system(14), ui::Color::white(0.35));
  auto location = headerLabel(ui::Font::system(14), ui::Color::white(0.5));
  // The labels need both steps: the content view displays them, and the setters below let the cell
  // reach each one by its role.
  for (const auto& label : {name, type, location}) cell->contentView()->addSubview(label);
  cell->setPoiNameLabel(name);
  cell->setPoiTypeLabel(type);
  cell->setPoiLocationLabel(location);
  return {cell};
}

Objects pinRow(ui::Object*) {
  return {std::make_shared<ORVPinUploadImageAndRateTableViewCell>()};
}
Objects hotelScore(ui::Object*) {
  return {std::make_shared<ORVBookingHotelTableViewCell>()};
}
Objects ticket(ui::Object*) {
  return {std::make_shared<ORVGetYourGuideBookTicketCell>()};
}

}  // namespace

void ORVMapEntryLayouts::registerLayouts() {
  // One layout name stands for the shared kit's whole set: if it is known, the set is not
  // registered again and layouts put in its place survive. The article viewer's set is tested the
  // same way, while the five below are registered on each call.
  if (!ui::Nib::exists(ORVTableViewCellWithLeftSidedButton::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  if (!ui::Nib::exists(ORVWikiViewController::kLayout)) ORVArticleLayouts::registerLayouts();
  ui::Nib::registerNib(ORVMapEntryViewController::kNibName, placeScreen);
  ui::Nib::registerNib(MapEntryTableViewCell::kLayoutName, headerCell);
  ui::Nib::registerNib(ORVPinUploadImageAndRateTableViewCell::kLayoutName, pinRow);
  ui::Nib::registerNib(ORVBookingHotelTableViewCell::kLayoutName, hotelScore);
  ui::Nib::registerNib(ORVGetYourGuideBookTicketCell::kLayoutName, ticket);
}

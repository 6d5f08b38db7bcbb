/*
 * Builds in code the objects that the list screens load as nibs and registers each builder under
 * its screen's layout name. A builder receives the owner as a plain object, casts it to the screen
 * it expects and connects the outlets through the setters; an owner of another type still gets the
 * objects, but no outlet is set. The create and edit forms share one builder, while the saved
 * places use a view that arranges its own parts. Registration has to come before a screen loads
 * one of these names.
 */
#include "userdata/screens/ORVListScreenLayouts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "userdata/screens/ORVCreateListTableViewController.h"
#include "userdata/screens/ORVEditListTableViewController.h"
#include "userdata/screens/ORVFavoritesViewController.h"

namespace {

using Objects = std::vector<std::shared_ptr<ui::Object>>;

constexpr unsigned kFlexibleSize = ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;

// The grouped table and the name row with its field, connected to the
// screen's outlets.
Objects nameForm(ui::Object* owner, Objects extra = {}) {
  // The screen's bounds are only a starting size, and the resizing masks let the table and the
  // field follow later changes. On a screen 320 wide the field starts 300 wide, 10 in from each
  // side.
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto table = std::make_shared<ui::TableView>(screen, ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(kFlexibleSize);
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto field = std::make_shared<ui::TextField>(ui::Rect(10, 0, screen.width - 20, 44));
  field->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  cell->contentView()->addSubview(field);
  // The cast is to the base class of both name screens, so this one branch connects the create and
  // the edit form.
  if (auto* form = dynamic_cast<ORVListNameTableViewController*>(owner)) {
    form->setListNameTableViewCell(cell);
    form->setListNameTextField(field);
  }
  // The table comes first, then the name cell, then the caller's extras: the edit form yields
  // table, name cell, delete cell.
  Objects objects{table, cell};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return objects;
}

Objects createLayout(ui::Object* owner) {
  return nameForm(owner);
}

Objects editLayout(ui::Object* owner) {
  auto deleteCell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  // This is the cell's own text label, so text set through the label outlet appears in the delete
  // cell directly.
  auto deleteLabel = deleteCell->textLabel();
  if (auto* edit = dynamic_cast<ORVEditListTableViewController*>(owner)) {
    edit->setDeleteListTableViewCell(deleteCell);
    edit->setDeleteListLabel(deleteLabel);
  }
  return nameForm(owner, {deleteCell});
}

std::shared_ptr<ui::Label> placeholderLabel(const ui::Font& font, const ui::Color& color,
                                            int lines) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(lines);
  label->setLineBreakMode(ui::LineBreakMode::WordWrap);
  // With no background and not opaque, the label lets the placeholder's white show through.
  label->setBackgroundColor(std::nullopt);
  label->setOpaque(false);
  return label;
}

// The empty saved places: the picture, "There are no saved places (in)",
// the map's name and how to save a place, centred in the upper half. It
// places them for the width it has at each layout: the screen's view may
// have no size yet when the placeholder is put in, and a popover gives it
// another width than the screen's.
class SavedPlacesPlaceholder : public ui::View {
 public:
  SavedPlacesPlaceholder()
      : picture_(std::make_shared<ui::ImageView>(ui::imageNamed("no_saved_places"))),
        primary_(placeholderLabel(ui::Font::system(17), ui::Color::white(0.45), 1)),
        secondary_(placeholderLabel(ui::Font::boldSystem(22), ui::Color::white(0.25), 1)),
        description_(placeholderLabel(ui::Font::system(14), ui::Color::white(0.55), 3)) {
    for (const auto& subview :
         std::vector<std::shared_ptr<ui::View>>{picture_, primary_, secondary_, description_}) {
      addSubview(subview);
    }
  }
  void layoutSubviews() override {
    const double width = bounds().width;
    // A width of 375 gives 147.5 for the left edge, which floor turns into 147 so that the picture
    // starts on a whole point. The label widths are 335 and 315 there; max keeps them at 0 instead
    // of negative while the view has no width yet.
    picture_->setFrame({std::floor(width / 2 - 40), 50, 80, 80});
    primary_->setFrame({20, 146, std::max(0.0, width - 40), 24});
    secondary_->setFrame({20, 172, std::max(0.0, width - 40), 30});
    description_->setFrame({30, 214, std::max(0.0, width - 60), 60});
  }

  std::shared_ptr<ui::ImageView> picture_;
  std::shared_ptr<ui::Label> primary_;
  std::shared_ptr<ui::Label> secondary_;
  std::shared_ptr<ui::Label> description_;
};

Objects favoritesLayout(ui::Object* owner) {
  const double width = ui::Screen::mainScreen().bounds().width;
  auto placeholder = std::make_shared<SavedPlacesPlaceholder>();
  // The height of 400 holds all four parts, the lowest of which ends at 274; the mask then lets
  // the view follow its container.
  placeholder->setFrame({0, 0, width, 400});
  placeholder->setAutoresizingMask(kFlexibleSize);
  placeholder->setBackgroundColor(ui::Color::white(1));
  const auto& primary = placeholder->primary_;
  const auto& secondary = placeholder->secondary_;
  const auto& description = placeholder->description_;
  if (auto* screen = dynamic_cast<ORVFavoritesViewController*>(owner)) {
    screen->setNoSavesYetView(placeholder);
    screen->setNoSavesYetPrimaryLabel(primary);
    screen->setNoSavesYetSecondaryLabel(secondary);
    screen->setNoSavesYetDescriptionLabel(description);
  }
  return {placeholder};
}

}  // namespace

void ORVListScreenLayouts::registerLayouts() {
  ui::Nib::registerNib(ORVCreateListTableViewController::kLayout, &createLayout);
  ui::Nib::registerNib(ORVEditListTableViewController::kLayout, &editLayout);
  ui::Nib::registerNib(ORVFavoritesViewController::kNibName, &favoritesLayout);
}

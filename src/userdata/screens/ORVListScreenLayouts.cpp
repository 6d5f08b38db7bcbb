#include "userdata/screens/ORVListScreenLayouts.h"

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
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto table = std::make_shared<ui::TableView>(screen, ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(kFlexibleSize);
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto field = std::make_shared<ui::TextField>(ui::Rect(10, 0, screen.width - 20, 44));
  field->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  cell->contentView()->addSubview(field);
  if (auto* form = dynamic_cast<ORVListNameTableViewController*>(owner)) {
    form->setListNameTableViewCell(cell);
    form->setListNameTextField(field);
  }
  Objects objects{table, cell};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return objects;
}

Objects createLayout(ui::Object* owner) {
  return nameForm(owner);
}

Objects editLayout(ui::Object* owner) {
  auto deleteCell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  auto deleteLabel = deleteCell->textLabel();
  if (auto* edit = dynamic_cast<ORVEditListTableViewController*>(owner)) {
    edit->setDeleteListTableViewCell(deleteCell);
    edit->setDeleteListLabel(deleteLabel);
  }
  return nameForm(owner, {deleteCell});
}

std::shared_ptr<ui::Label> placeholderLabel(const ui::Rect& frame, const ui::Font& font,
                                            const ui::Color& color, int lines) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(lines);
  label->setLineBreakMode(ui::LineBreakMode::WordWrap);
  label->setBackgroundColor(std::nullopt);
  label->setOpaque(false);
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  return label;
}

// The empty saved places: the picture, "There are no saved places (in)",
// the map's name and how to save a place, centred in the upper half.
Objects favoritesLayout(ui::Object* owner) {
  const double width = ui::Screen::mainScreen().bounds().width;
  auto placeholder = std::make_shared<ui::View>(ui::Rect(0, 0, width, 400));
  placeholder->setAutoresizingMask(kFlexibleSize);
  placeholder->setBackgroundColor(ui::Color::white(1));
  auto picture = std::make_shared<ui::ImageView>(ui::imageNamed("no_saved_places"));
  picture->setFrame({width / 2 - 40, 50, 80, 80});
  picture->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                               ui::kAutoresizingFlexibleRightMargin);
  auto primary =
      placeholderLabel({20, 146, width - 40, 24}, ui::Font::system(17), ui::Color::white(0.45), 1);
  auto secondary = placeholderLabel({20, 172, width - 40, 30}, ui::Font::boldSystem(22),
                                    ui::Color::white(0.25), 1);
  auto description =
      placeholderLabel({30, 214, width - 60, 60}, ui::Font::system(14), ui::Color::white(0.55), 3);
  for (const auto& subview :
       std::vector<std::shared_ptr<ui::View>>{picture, primary, secondary, description}) {
    placeholder->addSubview(subview);
  }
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

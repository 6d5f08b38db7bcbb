#include "userdata/screens/ORVListScreenLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "userdata/screens/ORVCreateListTableViewController.h"
#include "userdata/screens/ORVEditListTableViewController.h"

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

}  // namespace

void ORVListScreenLayouts::registerLayouts() {
  ui::Nib::registerNib(ORVCreateListTableViewController::kLayout, &createLayout);
  ui::Nib::registerNib(ORVEditListTableViewController::kLayout, &editLayout);
}

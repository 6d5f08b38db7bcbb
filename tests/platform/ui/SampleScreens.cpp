/*
 * Builds the screens of a small places app for the UI tests: a list in two sections, a detail
 * screen, a modal form for a new place and an info panel. The list creates the others and passes
 * them its own event log, so appearance calls and user actions from all of them land in one
 * sequence. Choosing a row pushes a detail screen, which pops itself once deletion is confirmed.
 * The form hands its text back through a callback, and the list then adds a row.
 */
#include "SampleScreens.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

namespace uitest {

using namespace ui;

// In this and the three overrides below, the base class runs first and the note follows, so an
// entry in the log means the base work for that step is done.
void LoggingController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  note("viewWillAppear");
}
void LoggingController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  note("viewDidAppear");
}
void LoggingController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  note("viewWillDisappear");
}
void LoggingController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  note("viewDidDisappear");
}

// Place screen -------------------------------------------------------------------

PlaceDetailController::PlaceDetailController(std::string place, std::shared_ptr<EventLog> log)
    : LoggingController("Detail", std::move(log)), place_(std::move(place)) {
  setTitle(place_);
}

// Builds the whole tree on a local view and hands it over with setView at the end. The blocks are
// placed by hand from top to bottom: header 64 to 184, pin row 200 to 244, travel mode 260 to 289,
// delete button 310 to 354. Making one taller means moving those below it.
void PlaceDetailController::loadView() {
  auto v = std::make_shared<View>(Screen::mainScreen().bounds());
  v->setBackgroundColor(Color::rgb255(239, 239, 244));
  v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  // The width is read once, so the frames below are right for the screen's size at loading; later
  // changes reach only the views that have an autoresizing mask.
  const double w = v->bounds().width;

  auto header = std::make_shared<View>(Rect(0, 64, w, 120));
  header->setBackgroundColor(Color::white(1));
  header->setAutoresizingMask(kAutoresizingFlexibleWidth);
  auto icon = std::make_shared<View>(Rect(15, 15, 60, 60));
  icon->setBackgroundColor(Color::rgb255(247, 70, 61));
  icon->layer().setCornerRadius(8);
  header->addSubview(icon);
  // Starts right of the icon, which ends at 75, and leaves 15 at the right edge: with w = 320 the
  // label is 215 wide and ends at 305.
  auto name = std::make_shared<Label>(Rect(90, 15, w - 105, 30));
  name->setFont(Font::boldSystem(22));
  name->setText(place_);
  header->addSubview(name);
  auto about = std::make_shared<Label>(Rect(90, 45, w - 105, 60));
  about->setFont(Font::system(14));
  about->setTextColor(Color::white(0.4));
  // Zero lifts the line limit, so the sentence can wrap within the label's height of 60.
  about->setNumberOfLines(0);
  about->setText("A sight of the old town, open every day from 9 to 18.");
  header->addSubview(about);
  v->addSubview(header);

  auto pinRow = std::make_shared<View>(Rect(0, 200, w, 44));
  pinRow->setBackgroundColor(Color::white(1));
  auto pinLabel = std::make_shared<Label>(Rect(15, 0, 200, 44));
  pinLabel->setText("Pinned");
  pinRow->addSubview(pinLabel);
  // The x position leaves 15 at the right, as 66 less the width of 51 is 15. The y position
  // centres the switch in the row: 6.5 + 31 + 6.5 = 44.
  pinSwitch_ = std::make_shared<Switch>(Rect(w - 66, 6.5, 51, 31));
  pinSwitch_->setAutoresizingMask(kAutoresizingFlexibleLeftMargin);
  // The handler reads the switch's state when the value-changed event arrives, so the log tells
  // the new state, not the old one.
  pinSwitch_->addTargetActionForControlEvents(
      makeAction("pinChanged:",
                 [this](Object*) { note(pinSwitch_->isOn() ? "pinned" : "unpinned"); }),
      kControlEventValueChanged);
  pinRow->addSubview(pinSwitch_);
  v->addSubview(pinRow);

  travelMode_ = std::make_shared<SegmentedControl>(std::vector<std::string>{"Walk", "Bike", "Car"});
  travelMode_->setFrame(Rect(15, 260, w - 30, 29));
  travelMode_->setSelectedSegmentIndex(0);
  v->addSubview(travelMode_);

  deleteButton_ = Button::buttonWithType(ButtonType::System);
  deleteButton_->setTitleForState("Delete Place", kControlStateNormal);
  deleteButton_->setTitleColorForState(Color::rgb255(255, 59, 48), kControlStateNormal);
  deleteButton_->setBackgroundColor(Color::white(1));
  deleteButton_->setFrame(Rect(0, 310, w, 44));
  deleteButton_->setAutoresizingMask(kAutoresizingFlexibleWidth);
  deleteButton_->addTargetActionForControlEvents(
      makeAction(self<PlaceDetailController>(), &PlaceDetailController::confirmDelete,
                 "confirmDelete"),
      kControlEventTouchUpInside);
  v->addSubview(deleteButton_);
  setView(v);
}

// Only asks; the deletion itself waits for the answer in alertViewClickedButtonAtIndex. The alert
// gets a weak reference to this controller as its delegate, so an open alert does not keep the
// screen alive. The tag lets the callback recognise this alert.
void PlaceDetailController::confirmDelete() {
  auto alert = std::make_shared<AlertView>("Delete " + place_ + "?", "This cannot be undone.",
                                           weakSelf<AlertViewDelegate>(), "No",
                                           std::vector<std::string>{"Yes"});
  alert->setTag(kDeleteAlertTag);
  alert->show();
}

// Either button is logged, but only "Yes", the first button after the cancel button, marks the
// place as deleted and leaves the screen. Comparing with firstOtherButtonIndex avoids relying on
// how the alert numbers its buttons.
void PlaceDetailController::alertViewClickedButtonAtIndex(AlertView& alert, int index) {
  if (alert.tag() != kDeleteAlertTag) return;
  note("alert" + std::to_string(index));
  if (index == alert.firstOtherButtonIndex()) {
    deleted_ = true;
    // Without a navigation controller there is nothing to pop, but the deleted mark is still set.
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
  }
}

// Modal form ---------------------------------------------------------------------

NewPlaceController::NewPlaceController(std::shared_ptr<EventLog> log)
    : LoggingController("Form", std::move(log)) {
  setTitle("New Place");
}

void NewPlaceController::viewDidLoad() {
  LoggingController::viewDidLoad();
  view()->setBackgroundColor(Color::rgb255(239, 239, 244));
  // The field leaves 15 on each side, so a view 320 wide gives a field of 290.
  nameField_ = std::make_shared<TextField>(Rect(15, 84, view()->bounds().width - 30, 36));
  nameField_->setBorderStyle(TextBorderStyle::RoundedRect);
  nameField_->setPlaceholder("Name of the place");
  nameField_->setAutoresizingMask(kAutoresizingFlexibleWidth);
  view()->addSubview(nameField_);
  navigationItem()->setLeftBarButtonItem(BarButtonItem::withSystemItem(
      BarButtonSystemItem::Cancel,
      makeAction(self<NewPlaceController>(), &NewPlaceController::cancel, "cancel")));
  navigationItem()->setRightBarButtonItem(BarButtonItem::withSystemItem(
      BarButtonSystemItem::Save,
      makeAction(self<NewPlaceController>(), &NewPlaceController::save, "save")));
}

// Closes the form without calling onSave, so the list stays unchanged.
void NewPlaceController::cancel() {
  dismissViewControllerAnimatedCompletion(true);
}

void NewPlaceController::save() {
  // The text is copied before the dismissal starts, and onSave runs in its completion, so the list
  // gets its new row after the form has gone. An empty field is passed on as an empty name, and
  // with no callback set the name is dropped.
  const std::string name = nameField_->text();
  dismissViewControllerAnimatedCompletion(true, [this, name] {
    if (onSave) onSave(name);
  });
}

// List screen --------------------------------------------------------------------

PlaceListController::PlaceListController(std::shared_ptr<EventLog> log)
    : TableViewController(TableViewStyle::Plain), log_(std::move(log)) {
  setTitle("Places");
  // Eight sights and four places to eat. The info panel's fixed text says twelve, so changing
  // these lists means changing that text as well.
  sections_ = {{"Castle", "Museum of Art", "Old Bridge", "Cathedral", "Market Square",
                "Botanical Garden", "Town Hall", "City Park"},
               {"Cafe Central", "Bakery Bauer", "Fish Market", "Pizzeria Roma"}};
}

void PlaceListController::viewDidLoad() {
  TableViewController::viewDidLoad();
  note("viewDidLoad");
  tableView()->setRowHeight(52);
  // Add sits in the navigation bar and Info in the toolbar; both items are kept as members as well
  // as being handed to their bars.
  addItem_ = BarButtonItem::withSystemItem(
      BarButtonSystemItem::Add,
      makeAction(self<PlaceListController>(), &PlaceListController::addTapped, "addTapped"));
  navigationItem()->setRightBarButtonItem(addItem_);
  infoItem_ = BarButtonItem::withTitle(
      "Info", BarButtonItemStyle::Bordered,
      makeAction(self<PlaceListController>(), &PlaceListController::infoTapped, "infoTapped:"));
  // The flexible space comes first and takes up the free width, which pushes Info to the right end
  // of the toolbar.
  setToolbarItems({BarButtonItem::flexibleSpace(), infoItem_});
}

// This class derives from the table controller and not from LoggingController, so it repeats the
// same four overrides to log its own appearance steps.
void PlaceListController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  note("viewWillAppear");
}
void PlaceListController::viewDidAppear(bool animated) {
  TableViewController::viewDidAppear(animated);
  note("viewDidAppear");
}
void PlaceListController::viewWillDisappear(bool animated) {
  TableViewController::viewWillDisappear(animated);
  note("viewWillDisappear");
}
void PlaceListController::viewDidDisappear(bool animated) {
  TableViewController::viewDidDisappear(animated);
  note("viewDidDisappear");
}

int PlaceListController::numberOfSectionsInTableView(TableView&) {
  return static_cast<int>(sections_.size());
}

// The section is used as an index without a check, so it must be below the count returned by
// numberOfSectionsInTableView.
int PlaceListController::tableViewNumberOfRowsInSection(TableView&, int section) {
  return static_cast<int>(sections_[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<TableViewCell> PlaceListController::tableViewCellForRowAtIndexPath(
    TableView& table, const IndexPath& ip) {
  // A cell is created only when the table has none to reuse, so cellsMade_ counts the cells built
  // and not the rows shown. Style and accessory are the same for each row and are set once; both
  // texts must be set on every call, or a reused cell would show those of its former row.
  auto cell = table.dequeueReusableCellWithIdentifier("place");
  if (!cell) {
    cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "place");
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    ++cellsMade_;
  }
  const auto& name =
      sections_[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
  cell->textLabel()->setText(name);
  // The distance is made up from the row number: row 0 shows "1.2 km" and row 7 "8.2 km". It
  // starts again in the second section.
  cell->detailTextLabel()->setText(std::to_string(ip.row + 1) + ".2 km");
  return cell;
}

std::optional<std::string> PlaceListController::tableViewTitleForHeaderInSection(TableView&,
                                                                                 int section) {
  return section == 0 ? "Sights" : "Food and Drink";
}

// Clears the selection first, so the row is not still highlighted when the user comes back. The
// new detail screen is stored in lastDetail_ even when there is no navigation controller to push
// it.
void PlaceListController::tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) {
  table.deselectRowAtIndexPathAnimated(ip, true);
  auto detail = std::make_shared<PlaceDetailController>(
      sections_[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)], log_);
  lastDetail_ = detail;
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(detail, true);
}

void PlaceListController::addTapped() {
  auto form = std::make_shared<NewPlaceController>(log_);
  lastForm_ = form;
  form->onSave = [this](const std::string& name) {
    // The name must be in the data before the table is told of the row, because the table takes
    // its row counts from sections_. A first addition makes nine sights, so the new row is {0, 8}.
    sections_[0].push_back(name);
    tableView()->insertRowsAtIndexPathsWithRowAnimation(
        {{0, static_cast<int>(sections_[0].size()) - 1}}, TableViewRowAnimation::Automatic);
  };
  // The form gets a navigation controller of its own, whose bar carries its Cancel and Save items.
  auto nav = std::make_shared<NavigationController>(form);
  nav->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  presentViewControllerAnimatedCompletion(nav, true);
}

void PlaceListController::infoTapped(Object* sender) {
  auto info = std::make_shared<LoggingController>("Info", log_);
  // The size fits the label with a margin of 15 all round: 15 + 250 + 15 = 280 and 15 + 130 + 15 =
  // 160.
  info->setPreferredContentSize({280, 160});
  auto label = std::make_shared<Label>(Rect(15, 15, 250, 130));
  label->setNumberOfLines(0);
  label->setText("Twelve places in the old town, with opening hours and ratings.");
  info->view()->setBackgroundColor(Color::white(1));
  info->view()->addSubview(label);
  if (isPad()) {
    // The popover is held in a member so that it outlives this call. It needs a bar item to point
    // at, so if the sender is null or something else, it is created but not presented. On a phone
    // the same controller is presented modally.
    popover_ = std::make_shared<PopoverController>(info);
    if (auto* item = dynamic_cast<BarButtonItem*>(sender)) {
      popover_->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(
          *item, kPopoverArrowDirectionAny, true);
    }
  } else {
    presentViewControllerAnimatedCompletion(info, true);
  }
}

}  // namespace uitest

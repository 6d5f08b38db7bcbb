/*
 * Declares the screens that the UI tests drive: a table of places at the root, a detail screen
 * that answers an alert, and a form that hands its text back through a callback. They share one
 * EventLog through shared_ptr, so entries from different screens land in a single sequence and a
 * test can check their order against each other. The list keeps only weak references to the detail
 * and form it showed last, but holds its popover strongly.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/ViewController.h"

namespace ui {
// Incomplete types are enough for the shared_ptr members and return types below, so a test that
// touches a control has to include that control's header itself.
class BarButtonItem;
class Button;
class Label;
class PopoverController;
class SegmentedControl;
class Switch;
class TextField;
}  // namespace ui

// A small set of screens in the style of the application's: a list of places
// that pushes a place screen, an alert with a tag, a modal form and, on a
// tablet, a popover from the toolbar. Each screen writes its callbacks into a
// shared log ("List.viewWillAppear", ...).
namespace uitest {

// Records the appearance callbacks of a screen under a name.
class LoggingController : public ui::ViewController {
 public:
  LoggingController(std::string name, std::shared_ptr<EventLog> log, std::string nibName = {})
      : ui::ViewController(std::move(nibName)), name_(std::move(name)), log_(std::move(log)) {}
  void viewDidLoad() override { note("viewDidLoad"); }
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  // A null log is accepted and simply switches the recording off.
  void note(const std::string& what) {
    if (log_) log_->push_back(name_ + "." + what);
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::shared_ptr<EventLog> log_;
};

class PlaceDetailController : public LoggingController, public ui::AlertViewDelegate {
 public:
  static constexpr int kDeleteAlertTag = 7;

  PlaceDetailController(std::string place, std::shared_ptr<EventLog> log);
  void loadView() override;
  void confirmDelete();
  // The tests expect index 0 for No and 1 for Yes, logged as "alert0" and "alert1"; only Yes marks
  // the place deleted and pops the screen.
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

  const std::string& place() const { return place_; }
  bool deleted() const { return deleted_; }
  std::shared_ptr<ui::Button> deleteButton() const { return deleteButton_; }
  std::shared_ptr<ui::Switch> pinSwitch() const { return pinSwitch_; }

 private:
  std::string place_;
  bool deleted_ = false;
  std::shared_ptr<ui::Button> deleteButton_;
  std::shared_ptr<ui::Switch> pinSwitch_;
  std::shared_ptr<ui::SegmentedControl> travelMode_;
};

class NewPlaceController : public LoggingController {
 public:
  explicit NewPlaceController(std::shared_ptr<EventLog> log);
  void viewDidLoad() override;
  std::shared_ptr<ui::TextField> nameField() const { return nameField_; }
  // Called with the typed name when Save is tapped.
  std::function<void(const std::string&)> onSave;

 private:
  void cancel();
  void save();
  std::shared_ptr<ui::TextField> nameField_;
};

class PlaceListController : public ui::TableViewController {
 public:
  explicit PlaceListController(std::shared_ptr<EventLog> log);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfSectionsInTableView(ui::TableView& table) override;
  int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& table, const ui::IndexPath& ip) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView& table,
                                                              int section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

  void addTapped();
  void infoTapped(ui::Object* sender);

  std::shared_ptr<ui::BarButtonItem> addItem() const { return addItem_; }
  std::shared_ptr<ui::BarButtonItem> infoItem() const { return infoItem_; }
  // Null before a place was opened and again once nothing else owns that screen, so tests check
  // the result before using it.
  std::shared_ptr<PlaceDetailController> lastDetail() const { return lastDetail_.lock(); }
  std::shared_ptr<NewPlaceController> lastForm() const { return lastForm_.lock(); }
  std::shared_ptr<ui::PopoverController> popover() const { return popover_; }
  const std::vector<std::vector<std::string>>& sections() const { return sections_; }
  int cellsMade() const { return cellsMade_; }

 private:
  // This class derives from TableViewController and cannot inherit the note() of
  // LoggingController. Here log_ is used without a null check, so the list has to be built with a
  // log.
  void note(const std::string& what) { log_->push_back("List." + what); }

  std::shared_ptr<EventLog> log_;
  // Outer index is the section, inner index the row, matching IndexPath: {1, 0} is the first place
  // of the second section.
  std::vector<std::vector<std::string>> sections_;
  std::shared_ptr<ui::BarButtonItem> addItem_;
  std::shared_ptr<ui::BarButtonItem> infoItem_;
  // Weak, so that remembering a screen for the tests does not keep it alive after it was popped or
  // dismissed.
  std::weak_ptr<PlaceDetailController> lastDetail_;
  std::weak_ptr<NewPlaceController> lastForm_;
  std::shared_ptr<ui::PopoverController> popover_;
  int cellsMade_ = 0;
};

}  // namespace uitest

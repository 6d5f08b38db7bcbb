#pragma once

#include <memory>
#include <optional>
#include <string>

#include "userdata/screens/ORVListNameTableViewController.h"

// "Create List": a name field (placeholder "List Name", empty) for a new
// personal list. Save adds the trimmed name through the list service, posts
// "listChange", pops the screen and asks for a push to the Hub; a name of
// blanks only leaves the screen open. Made from the layout
// "ORVCreateListTableViewController"; tracked as "Create List". Main thread.
class ORVCreateListTableViewController : public ORVListNameTableViewController {
 public:
  static constexpr const char* kLayout = "ORVCreateListTableViewController";

  ORVCreateListTableViewController();
  ~ORVCreateListTableViewController() override;

  // The opener (the lists overview); kept, not called.
  std::weak_ptr<void> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<void> delegate) { delegate_ = std::move(delegate); }

  void saveNewList();

  void viewDidLoad() override;
  std::optional<std::string> orv_nameForScreenTracking() const override { return "Create List"; }
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;

 protected:
  void save() override { saveNewList(); }

 private:
  std::weak_ptr<void> delegate_;
};

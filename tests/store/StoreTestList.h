#pragma once

#include <memory>
#include <string>
#include <utility>

#include "catalogue/lists/ORVMapManager.h"
#include "platform/ui/TableView.h"
#include "store/ORVRootMapsTableViewController.h"

namespace storetest {

// A map list of the base alone: it shows the rows it is given and hands a
// tapped row to the base's selection. `name` tells lists apart in tests.
class StoreTestList : public ORVRootMapsTableViewController {
 public:
  explicit StoreTestList(std::string name = "list") : name(std::move(name)) {}

  // Fills the list model with one section per key, in the order given.
  void showRows(std::vector<std::pair<std::string, std::vector<ORVMapListEntry>>> sections) {
    ORVMapListDictionary dict;
    std::vector<std::string> keys;
    for (auto& [key, rows] : sections) {
      keys.push_back(key);
      dict[key] = std::move(rows);
    }
    mapManager()->setMapsDict(std::move(dict));
    mapManager()->setMapsKeys(std::move(keys));
    if (tableView()) tableView()->reloadData();
  }
  void tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                        const ui::IndexPath& indexPath) override {
    if (const auto object = objectAtIndexPath(indexPath)) handleSelection(*object);
    table.deselectRowAtIndexPathAnimated(indexPath, false);
  }
  void setSearchDisplayActive(bool active) { searchActive_ = active; }

  std::string name;

 protected:
  bool isSearchDisplayActive() const override { return searchActive_; }

 private:
  bool searchActive_ = false;
};

}  // namespace storetest

#pragma once

#include <functional>
#include <memory>
#include <string>

class ORVSearchBar;
namespace ui {
class Object;
class TableView;
}  // namespace ui

// The layouts ("nibs") of the map store's shared cells and lists:
// "ORVMapSearchTableViewCell" (the 32-point icon at the left, three lines;
// 60 points high), "ORVMapUpdateTableViewCell" (two white lines and the update button
// at the right, for the side menu's dark list), "ORVMapDownloadTableViewCell"
// (two lines over a progress bar) and "ORVNearbyViewController" (a list).
// Main thread.
class ORVStoreLayouts {
 public:
  ORVStoreLayouts() = delete;
  static void registerLayouts();
  // The same, when they are not registered yet; the lists call it when made.
  static void registerLayoutsOnce();
  // Registers a list layout under `name`: a plain root view with a plain
  // table filling it, which becomes the table of an owner that is an
  // ORVTableViewControllerWithBottomCell (so that a bottom banner can lie
  // below the table).
  static void registerListLayout(const std::string& name);
  // Registers, when it is not registered yet, a list layout with a search
  // bar under `name`: a plain root view holding a plain table whose header
  // is a 44-point search bar. `adopt` hands table and bar to the owner.
  using SearchListOwner = std::function<void(ui::Object* owner, std::shared_ptr<ui::TableView>,
                                             std::shared_ptr<ORVSearchBar>)>;
  static void registerSearchListLayoutOnce(const std::string& name, SearchListOwner adopt);
};

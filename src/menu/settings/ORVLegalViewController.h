#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewController.h"

// "Copyright": one table row with the legal text (the maker, the copyright,
// the warranty disclaimer, the attributions of the map data and the article
// texts, and the notices of the libraries the program uses), the row as
// tall as the text needs at the view's width. Sends the page view
// "/settings/copyright" each time it has appeared. Upright only on a phone,
// every orientation on a tablet. Main thread.
class ORVLegalViewController : public ui::TableViewController {
 public:
  static constexpr const char* kNibName = "ORVLegalViewController";
  static constexpr const char* kCellIdentifier = "c1";
  static constexpr double kFontSize = 12;
  // The text's inset at the left and at the right of the row.
  static constexpr double kSideInset = 20;

  ORVLegalViewController();
  ~ORVLegalViewController() override;

  // The text shown; until one is set, the built-in text (which is then kept).
  const std::string& copyrightText();
  void setCopyrightText(std::string text) { copyrightText_ = std::move(text); }
  // The built-in legal text.
  static std::string builtInCopyrightText();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  // The height of the text in the system font of 12 points within the
  // view's width less twice the side inset.
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;

  // Registers the layout (a plain table); the screen does it when made.
  static void registerLayoutsOnce();

 private:
  std::optional<std::string> copyrightText_;
};

/*
 * Shows a notice about the photo folder and lets the user browse to another one. The notice hands
 * a callback to the first chooser, and each chooser passes the same callback to the next one it
 * pushes, so the answer reaches the notice from any depth. The callback stores and installs the
 * folder, then pops back to the notice, then runs the notice's own follow-up function. Each
 * chooser stands for one fixed directory, so moving through the folders means pushing new
 * choosers, not changing the current one.
 */
#include "placedetail/ORVPhotoFolderViewController.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kLog = "photos";
constexpr double kMargin = 20;

std::string tr(const char* key) {
  return ORVLocalization::localizedString(key);
}

// Replaces the first placeholder only; a format without one comes back unchanged and the value is
// not shown.
std::string replacing(std::string format, const std::string& value) {
  if (const auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
  return format;
}

// An unset and an empty HOME are treated alike, so the result is never an empty path.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) : std::string("/");
}

// The folder itself when it exists, else its nearest existing ancestor, else
// the home folder.
std::string nearestExistingFolder(const std::string& folder) {
  std::filesystem::path path(folder);
  // With an error code the directory test reports a failure as false instead of throwing, so a
  // folder that cannot be examined is skipped like a missing one.
  std::error_code error;
  while (!path.empty()) {
    if (std::filesystem::is_directory(path, error)) return path.string();
    // The root is its own parent, so without this test the loop would never end there. A relative
    // path instead runs out of parents, becomes empty and ends the loop by its condition.
    if (path == path.parent_path()) break;
    path = path.parent_path();
  }
  return homeFolder();
}

}  // namespace

// --- The notice ---------------------------------------------------------------------------------

ORVPhotoFolderViewController::ORVPhotoFolderViewController(std::string folder, Problem problem)
    : folder_(std::move(folder)), problem_(problem) {}

// The frames given here are only starting values, since viewWillLayoutSubviews places all three
// views again. The texts are set once, as the folder and the problem are fixed when the screen is
// made.
void ORVPhotoFolderViewController::loadView() {
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
  view->setBackgroundColor(ui::Color::white(1));
  folderLabel_ = std::make_shared<ui::Label>(ui::Rect(kMargin, 40, 280, 80));
  folderLabel_->setNumberOfLines(0);
  folderLabel_->setTextAlignment(ui::TextAlignment::Center);
  folderLabel_->setFont(ui::Font::boldSystem(16));
  folderLabel_->setText(replacing(tr("Orvane reads your photos from the folder %@."), folder_));
  view->addSubview(folderLabel_);
  reasonLabel_ = std::make_shared<ui::Label>(ui::Rect(kMargin, 130, 280, 50));
  reasonLabel_->setNumberOfLines(0);
  reasonLabel_->setTextAlignment(ui::TextAlignment::Center);
  reasonLabel_->setFont(ui::Font::system(15));
  reasonLabel_->setTextColor(ui::Color::white(0.33));
  reasonLabel_->setText(problem_ == Problem::Missing ? tr("This folder does not exist.")
                                                     : tr("This folder holds no photos."));
  view->addSubview(reasonLabel_);
  chooseButton_ = ui::Button::buttonWithType(ui::ButtonType::System);
  chooseButton_->setFrame(ui::Rect(kMargin, 190, 280, 44));
  chooseButton_->setTitleForState(tr("Choose Another Folder"), ui::kControlStateNormal);
  chooseButton_->setAccessibilityIdentifier(kChooseButtonIdentifier);
  chooseButton_->addTargetActionForControlEvents(
      ui::makeAction(self<ORVPhotoFolderViewController>(),
                     &ORVPhotoFolderViewController::chooseFolder, "chooseFolder:"),
      ui::kControlEventTouchUpInside);
  view->addSubview(chooseButton_);
  setView(view);
  // The texts start below the navigation bar.
  setEdgesForExtendedLayout(ui::kRectEdgeNone);
  setTitle(tr("Add Photo"));
}

// Stacks the views from top to bottom, each placed from the measured end of the one before, so the
// order of these steps matters. At a screen width of 320 the texts get 280; a folder text 60 high
// ends at 100, the reason starts at 116, and if that is 20 high the button starts at 156.
void ORVPhotoFolderViewController::viewWillLayoutSubviews() {
  // The texts take the width of the screen, the folder's name its lines.
  const double width = std::max(0.0, view()->bounds().width - 2 * kMargin);
  const double folderHeight = folderLabel_->sizeThatFits({width, 0}).height;
  folderLabel_->setFrame(ui::Rect(kMargin, 40, width, folderHeight));
  const double reasonY = folderLabel_->frame().maxY() + 16;
  const double reasonHeight = reasonLabel_->sizeThatFits({width, 0}).height;
  reasonLabel_->setFrame(ui::Rect(kMargin, reasonY, width, reasonHeight));
  chooseButton_->setFrame(ui::Rect(kMargin, reasonLabel_->frame().maxY() + 20, width, 44));
}

void ORVPhotoFolderViewController::chooseFolder(ui::Object*) {
  auto* navigation = navigationController();
  if (!navigation) return;
  // The callback lives in the choosers, so it holds this screen weakly and does not keep it alive.
  // If the screen is gone when the answer comes, the answer is dropped and no folder is stored.
  std::weak_ptr<ORVPhotoFolderViewController> weak = self<ORVPhotoFolderViewController>();
  auto chooser = std::make_shared<ORVFolderChooserViewController>(
      nearestExistingFolder(folder_), [weak](const std::string& folder) {
        auto screen = weak.lock();
        if (!screen) return;
        useFolder(folder);
        // Popping to this screen removes all the choosers above it in one step, however deep the
        // user went.
        if (auto* nav = screen->navigationController()) {
          nav->popToViewControllerAnimated(screen.get(), false);
        }
        // Read only now, so a function set while the chooser was open is the one that runs. By
        // this time the new library is installed and the choosers have been popped.
        if (screen->chosen_) screen->chosen_();
      });
  navigation->pushViewControllerAnimated(chooser, true);
}

// Uses no screen state, hence static. The same text goes to the settings and to the new library,
// which keeps the two in agreement.
void ORVPhotoFolderViewController::useFolder(const std::string& folder) {
  base::logInfo(kLog) << "photo library: " << folder << " (chosen)";
  base::UserDefaults::standard().setString(kFolderKey, folder);
  device::PhotoLibrary::install(std::make_shared<device::PhotoLibrary>(folder));
}

// --- The folder chooser -------------------------------------------------------------------------

ORVFolderChooserViewController::ORVFolderChooserViewController(
    std::string directory, std::function<void(const std::string&)> chosen)
    : directory_(std::move(directory)), chosen_(std::move(chosen)) {
  const std::filesystem::path path(directory_);
  // The root is its own parent and a bare relative name has none, so neither gets a row for going
  // up.
  if (path.has_parent_path() && path.parent_path() != path) rows_.push_back("..");
  std::vector<std::string> folders;
  // The directory is read once, here; a folder created later shows up only in a chooser made after
  // it. Plain files are left out, and the order is the one listDirectory gives.
  for (const std::string& name : base::files::listDirectory(directory_)) {
    // The dot test also drops "." and ".." should the listing contain them, so the only row for
    // going up is the one added above.
    if (name.empty() || name[0] == '.') continue;
    if (base::files::isDirectory(base::files::join(directory_, name))) folders.push_back(name);
  }
  rows_.insert(rows_.end(), folders.begin(), folders.end());
}

void ORVFolderChooserViewController::viewDidLoad() {
  ui::TableViewController::viewDidLoad();
  const std::filesystem::path path(directory_);
  const std::string name = path.filename().string();
  // The root has no last path component, so its whole path becomes the title; "/home/pictures"
  // shows as "pictures".
  setTitle(name.empty() ? directory_ : name);
  auto use = ui::BarButtonItem::withTitle(
      ORVLocalization::localizedString("Choose"), ui::BarButtonItemStyle::Done,
      ui::makeAction(self<ORVFolderChooserViewController>(),
                     &ORVFolderChooserViewController::useThisFolder, "useThisFolder:"));
  use->setAccessibilityIdentifier("folder.choose");
  navigationItem()->setRightBarButtonItem(use);
}

void ORVFolderChooserViewController::useThisFolder(ui::Object*) {
  // The answer pops this screen: it and what the call reads stay alive.
  const auto keep = self<ORVFolderChooserViewController>();
  const auto chosen = chosen_;
  const std::string directory = directory_;
  if (chosen) chosen(directory);
}

int ORVFolderChooserViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(rows_.size());
}

std::shared_ptr<ui::TableViewCell> ORVFolderChooserViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "folder");
  // A row outside the list gets a blank cell instead of reading past the end of rows_.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows_.size()) return cell;
  const std::string& name = rows_[static_cast<std::size_t>(indexPath.row)];
  cell->textLabel()->setText(name);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

void ORVFolderChooserViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Deselected before the push, so the row is not still highlighted when the user comes back to
  // this list.
  tableView.deselectRowAtIndexPathAnimated(indexPath, true);
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows_.size()) return;
  const std::string& name = rows_[static_cast<std::size_t>(indexPath.row)];
  const std::filesystem::path here(directory_);
  // From "/a/b" the row ".." leads to "/a" and the row "c" to "/a/b/c". Going up also pushes a new
  // chooser, so the back button returns to the folder just left.
  const std::string next =
      name == ".." ? here.parent_path().string() : base::files::join(directory_, name);
  auto* navigation = navigationController();
  if (!navigation) return;
  navigation->pushViewControllerAnimated(
      std::make_shared<ORVFolderChooserViewController>(next, chosen_), true);
}

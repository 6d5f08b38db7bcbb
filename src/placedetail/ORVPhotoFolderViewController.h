#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class Label;
class Object;
}  // namespace ui

// Where "Add Photo" reads photos on this system: a folder (the user's
// pictures folder unless another one was chosen or given with --photos).
// When that folder is missing or holds no photos, this screen says which
// folder it reads and why nothing is there, and offers to choose another one
// with the folder chooser below. A chosen folder is remembered in the
// settings (kFolderKey) and becomes the photo library at once; then
// `chosen` runs. Main thread only.
class ORVPhotoFolderViewController : public ui::ViewController {
 public:
  // The settings key of the chosen folder.
  static constexpr const char* kFolderKey = "photoLibraryFolder";
  static constexpr const char* kChooseButtonIdentifier = "photo folder choose";

  enum class Problem { Missing, Empty };

  ORVPhotoFolderViewController(std::string folder, Problem problem);

  // Runs after a folder was chosen and made the library.
  void setChosen(std::function<void()> chosen) { chosen_ = std::move(chosen); }

  const std::string& folder() const { return folder_; }
  Problem problem() const { return problem_; }
  const std::shared_ptr<ui::Label>& folderLabel() const { return folderLabel_; }
  const std::shared_ptr<ui::Label>& reasonLabel() const { return reasonLabel_; }
  const std::shared_ptr<ui::Button>& chooseButton() const { return chooseButton_; }

  // Pushes the folder chooser, at the nearest folder of the one read that
  // exists (else the home folder).
  void chooseFolder(ui::Object* sender);
  // Remembers the folder in the settings and installs it as the library.
  static void useFolder(const std::string& folder);

  void loadView() override;
  void viewWillLayoutSubviews() override;

 private:
  std::string folder_;
  Problem problem_;
  std::function<void()> chosen_;
  std::shared_ptr<ui::Label> folderLabel_;
  std::shared_ptr<ui::Label> reasonLabel_;
  std::shared_ptr<ui::Button> chooseButton_;
};

// The folders of one folder, hidden ones left out, for choosing one: a row
// per subfolder opens it, "Choose" takes the folder shown, and the
// first row (above the file system's root: none) goes up one level.
class ORVFolderChooserViewController : public ui::TableViewController {
 public:
  static constexpr const char* kUseButtonIdentifier = "folder chooser use";

  ORVFolderChooserViewController(std::string directory,
                                 std::function<void(const std::string&)> chosen);

  const std::string& directory() const { return directory_; }
  // The rows' folder names, ".." first when there is a parent.
  const std::vector<std::string>& rows() const { return rows_; }
  void useThisFolder(ui::Object* sender);

  void viewDidLoad() override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 private:
  std::string directory_;
  std::function<void(const std::string&)> chosen_;
  std::vector<std::string> rows_;
};

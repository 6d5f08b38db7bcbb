#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

class ORVLockedView;

// A screen that shows nothing but the locked-feature notice, pushed in place
// of the feature's screen; built from the layout "ORVLockedViewController".
// Set the texts before the view loads; texts not set show as empty labels.
// When the notice's layout holds no notice, the screen stays empty. Not a
// tracked screen. Main thread only.
class ORVLockedViewController : public ui::ViewController {
 public:
  static constexpr const char* kLayoutName = "ORVLockedViewController";

  ORVLockedViewController();
  ~ORVLockedViewController() override;

  const std::optional<std::string>& primaryText() const { return primaryText_; }
  void setPrimaryText(std::optional<std::string> text) { primaryText_ = std::move(text); }
  const std::optional<std::string>& secondaryText() const { return secondaryText_; }
  void setSecondaryText(std::optional<std::string> text) { secondaryText_ = std::move(text); }
  // The notice shown, or null.
  const std::shared_ptr<ORVLockedView>& lockedView() const { return lockedView_; }

  // Creates the notice with the texts and adds it to the screen's view.
  void viewDidLoad() override;
  // The notice takes the origin and size of the screen's view.
  void viewWillAppear(bool animated) override;

 private:
  std::optional<std::string> primaryText_;
  std::optional<std::string> secondaryText_;
  std::shared_ptr<ORVLockedView> lockedView_;
};

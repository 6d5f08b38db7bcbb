#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "platform/ui/TextField.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVUIActivityIndicatorView;

// What the screens that change a credential of the logged-in Hub account
// share: portrait only, rows that cannot be selected, text fields that close
// the keyboard on return, page views on appearing and on leaving, and the
// request sent on a worker while the wait overlay holds every window's
// touches, its outcome handed back on the main run loop. Main thread.
class ORVCredentialTableViewController : public ORVUITableViewController,
                                         public ui::TextFieldDelegate {
 public:
  ~ORVCredentialTableViewController() override;

  // The wait overlay of the last request; null before the first.
  const std::shared_ptr<ORVUIActivityIndicatorView>& activityView() const { return activityView_; }
  // Whether a request runs on the worker or its outcome is not yet handled.
  bool requestRunning() const { return worker_.busy(); }

  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  std::optional<ui::IndexPath> tableViewWillSelectRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

 protected:
  // From the layout `nibName`; `screenName` is the name for screen tracking,
  // `pagePath` the page viewed on appearing ("/back" added on leaving).
  ORVCredentialTableViewController(const char* nibName, const char* screenName,
                                   std::string pagePath);

  void initTextField(ui::TextField& field);
  // Shows the overlay and runs `request` on the worker; its result goes to
  // `handle` on the main run loop while the screen lives, else the windows
  // take touches again.
  using ResultHandler = std::function<void(ORVCredentialTableViewController&, std::int64_t)>;
  void sendRequest(std::function<std::int64_t()> request, ResultHandler handle);
  // Lets the windows take touches again once the outcome is in.
  void releaseOverlay();

 private:
  const char* screenName_;
  std::string pagePath_;
  std::shared_ptr<ORVUIActivityIndicatorView> activityView_;
  // Declared last: destroyed first, before the views its jobs may name.
  accountscreens::Worker worker_;
};

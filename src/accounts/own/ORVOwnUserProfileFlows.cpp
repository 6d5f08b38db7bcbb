// The own profile's account flows: the way to log in from the login-state
// label, the verification of the e-mail address (the resend and the poll of
// the profile until the Hub reports the address verified) and the log-out
// with its warnings.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "accounts/ORVHubAuthController.h"
#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVLoginTableViewController.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubController.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using accountscreens::tr;

constexpr const char* kOwnFlowsLog = "accounts";

// The wait overlay over the screen's navigation controller (else its view),
// made on first use and kept.
void showOwnOverlay(ui::ViewController& screen, std::shared_ptr<ORVUIActivityIndicatorView>& kept,
                    bool userInteraction) {
  // The host is looked up anew on each call, so a kept overlay is shown over the view that is
  // current now. Without a host nothing is shown and the kept overlay stays as it was.
  auto* nav = screen.navigationController();
  const std::shared_ptr<ui::View> host = nav ? nav->view() : screen.view();
  if (!host) return;
  if (kept) {
    kept->showActivityViewUserInteraction(*host, userInteraction);
  } else {
    kept = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
        ui::Rect{}, *host, userInteraction);
  }
  if (kept && kept->progressText()) kept->progressText()->setText(tr("Please wait..."));
}

// No active user and a user without a login state both give 0, so callers can compare with 2, the
// state that waits for the e-mail verification, without a null check.
int activeUserAuthenticated() {
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  return user ? static_cast<int>(user->authenticated().value_or(0)) : 0;
}

}  // namespace

// --- Log-in entry and verification request ------------------------------------------------------

void ORVOwnUserProfileTableViewController::signupAndLogin(ui::Object*) {
  // State 2 already has an account whose address is not verified yet, so the tap offers to resend
  // the e-mail instead of opening the log-in. Each other state, and a missing user, goes on to the
  // log-in, or to the offline sheet when syncing is not allowed.
  if (hubUser() && hubUser()->authenticated().value_or(0) == 2) {
    trackPageView("/me/verificationemail");
    showAlert(kVerifyAlertTag, tr("Verify your email address"),
              tr("To verify your email address, please click on the verification link in the "
                 "email we sent you after signup. \n\nResend verification email?"));
    return;
  }
  if (ORVGuideServices::current().syncAllowed()) {
    pushLoginOverview();
  } else {
    showActionSheetViewWithTitle(tr("This feature needs Internet access."), kLoginPromptTag);
  }
}

void ORVOwnUserProfileTableViewController::pushLoginOverview() {
  auto login = std::make_shared<ORVLoginTableViewController>();
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(login, true);
}

void ORVOwnUserProfileTableViewController::showAlert(int tag, const std::string& title,
                                                     const std::string& message) {
  // "No" is passed as the cancel title and "Yes" as the first other button, which
  // alertViewClickedButtonAtIndex reads as index 1. The tag has to be set as well, because that
  // method picks the action by the tag alone; a new question needs its own tag and case there.
  auto alert = std::make_shared<ui::AlertView>(title, message, weakSelf<ui::AlertViewDelegate>(),
                                               tr("No"), std::vector<std::string>{tr("Yes")});
  alert->setTag(tag);
  alert->show();
}

void ORVOwnUserProfileTableViewController::showAlertViewWithMsg(const std::string& message) {
  auto alert =
      std::make_shared<ui::AlertView>("", message, weakSelf<ui::AlertViewDelegate>(), tr("Ok"));
  alert->show();
}

void ORVOwnUserProfileTableViewController::primaryEmailVerified(const ORVHubResponse& response) {
  // The request's worker: the screen is looked up on the main run loop.
  std::weak_ptr<ORVOwnUserProfileTableViewController> weak =
      weakSelf<ORVOwnUserProfileTableViewController>();
  // The response is captured by value: the reference belongs to the caller and may be gone by the
  // time the main run loop gets to this block.
  base::RunLoop::main().post([weak, response] {
    if (auto screen = weak.lock()) {
      screen->handleVerificationAnswer(response);
    } else {
      // The overlay went with its screen; the windows take touches again.
      accountscreens::setWindowsTakeTouches(true);
    }
  });
}

void ORVOwnUserProfileTableViewController::handleVerificationAnswer(
    const ORVHubResponse& response) {
  // The overlay that the resend put up blocks touches, so it is released first, on success and on
  // failure alike; otherwise the error alert would come up while the screen is still held. Success
  // shows no message. On failure the Hub's own text is preferred, and an absent or empty one is
  // replaced by the general text with the support address.
  if (verifyActivityView_) verifyActivityView_->enableUserInteraction();
  if (response.success()) return;
  auto message = response.errorUserMsg().value_or("");
  if (message.empty()) {
    message = accountscreens::withSupportAddress(
        "An error occurred while sending verification email. Please contact");
  }
  showAlertViewWithMsg(message);
}

// --- Verification poll --------------------------------------------------------------------------

void ORVOwnUserProfileTableViewController::checkIfUnauthenticatedProfileExists(bool loopRunning) {
  // Either the caller's flag or the screen's own one stops a second start. Without this check,
  // each call would add another chain of timed passes, and each chain would send its own profile
  // requests.
  if (loopRunning || profileLoopRunning_) return;
  if (!ORVGuideServices::current().syncAllowed()) return;
  if (activeUserAuthenticated() == 2) updateActiveProfileLoop();
}

void ORVOwnUserProfileTableViewController::updateActiveProfileLoop() {
  // The state is read before anything is requested, which is how the poll ends. The update is
  // asynchronous, so its result is seen by a later pass: a pass that reads 2 sends a request and
  // plans the next one; if the state has become 1 by then, that pass returns here and plans
  // nothing more.
  if (activeUserAuthenticated() != 2) return;
  ORVHubObjectController::sharedInstance()->updateAsyncActiveProfile();
  profileLoopRunning_ = true;
  // Held weakly: a screen that is gone ends the poll.
  std::weak_ptr<ORVOwnUserProfileTableViewController> weak =
      weakSelf<ORVOwnUserProfileTableViewController>();
  base::RunLoop::main().performAfter(profileLoopKey_, kProfilePollSeconds, [weak] {
    if (auto screen = weak.lock()) screen->updateActiveProfileLoop();
  });
}

// --- Log-out ------------------------------------------------------------------------------------

void ORVOwnUserProfileTableViewController::logoutUser() {
  trackPageView("/me/logout_action");
  // This only asks; nothing is logged out yet. The later steps are showSyncAlert, a sync if the
  // user wants one, the deletion warning, and then the log-out itself.
  auto sheet = std::make_shared<ui::ActionSheet>(tr("Do you really want to log out?"),
                                                 weakSelf<ui::ActionSheetDelegate>(), tr("Cancel"),
                                                 tr("Log out"));
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
  sheet->setTag(kLogoutSheetTag);
  sheet->showInView(*view());
}

void ORVOwnUserProfileTableViewController::showSyncAlert() {
  // The question about syncing comes up only when there are local changes to lose. Both ways lead
  // to the deletion warning, so no path from here reaches the log-out without that second
  // confirmation.
  if (ORVHubSyncPolicyController::sharedInstance()->hasChangedData()) {
    showAlert(kUnsyncedDataAlertTag, tr("Unsynced Data Found"),
              tr("We found not synced data on your device. Do you want to sync this data to the "
                 "hub before log out?"));
  } else {
    showDataDeletionAlert();
  }
}

void ORVOwnUserProfileTableViewController::showDataDeletionAlert() {
  showAlert(kDeletionAlertTag, tr("Attention!"),
            tr("All your data, in this app on this device, will be deleted. By logging in again, "
               "all data, that has been synced to Orvane Hub, will be restored from Orvane Hub to "
               "your device. Do you want to continue log-out?"));
}

// The sync runs on a worker while the overlay holds the touches, so that the
// main loop keeps running; the deletion warning follows on the main loop,
// also after a failed sync.
void ORVOwnUserProfileTableViewController::runManualSyncThenWarn() {
  showOwnOverlay(*this, logoutActivityView_, false);
  std::weak_ptr<ORVOwnUserProfileTableViewController> weak =
      weakSelf<ORVOwnUserProfileTableViewController>();
  // The job runs on the worker and must not touch the screen; the function it returns does the
  // view work. It holds the screen weakly, so a long sync does not keep a closed screen alive.
  const bool started = syncWorker_.start([weak] {
    if (const auto sync = ORVHubController::sharedInstance()) {
      sync->manualSyncWithHub();
    } else {
      base::logInfo(kOwnFlowsLog) << "no sync controller; the log-out goes on without a sync";
    }
    return std::function<void()>([weak] {
      auto screen = weak.lock();
      // With the screen gone there is nobody to warn, so the log-out stops here, unconfirmed. Only
      // the touches that the overlay held are given back.
      if (!screen) {
        accountscreens::setWindowsTakeTouches(true);
        return;
      }
      // The overlay goes before the alert appears, so that the warning can be answered.
      screen->hideLogoutOverlay();
      screen->showDataDeletionAlert();
    });
  });
  // If the worker did not take the job, its closing function never runs. The overlay is therefore
  // removed here and the warning shown at once, or the screen would stay blocked.
  if (!started) {
    hideLogoutOverlay();
    showDataDeletionAlert();
  }
}

void ORVOwnUserProfileTableViewController::showLogoutOverlay(bool userInteraction) {
  showOwnOverlay(*this, logoutActivityView_, userInteraction);
}

void ORVOwnUserProfileTableViewController::hideLogoutOverlay() {
  // The overlay is made on first use, so it is null when neither a sync nor a log-out has shown
  // it.
  if (logoutActivityView_) logoutActivityView_->enableUserInteraction();
}

void ORVOwnUserProfileTableViewController::startLogoutProcess() {
  ORVHubObjectController::sharedInstance()->logout();
}

void ORVOwnUserProfileTableViewController::updateUIAfterLogoutFinished() {
  // The active user is fetched again first, because the log-out may have replaced it and the
  // labels and rows below are filled from the screen's user. The overlay is removed only after the
  // table has reloaded, so it covers the form while it changes.
  setHubUser(ORVHubObjectController::sharedInstance()->activeUser());
  updateUserInfo();
  updateUserLabelsPosition();
  if (const auto& table = tableView()) table->reloadData();
  hideLogoutOverlay();
  trackPageView("/me/logout/successful");
}

// --- Alerts -------------------------------------------------------------------------------------

void ORVOwnUserProfileTableViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                                         int buttonIndex) {
  // Any index other than 1 counts as "No", so an alert closed in another way never starts a sync,
  // a resend or a log-out.
  const bool yes = buttonIndex == 1;
  switch (alert.tag()) {
    case kUnsyncedDataAlertTag:
      if (yes) {
        runManualSyncThenWarn();
      } else {
        showDataDeletionAlert();
      }
      break;
    case kDeletionAlertTag:
      if (!yes) {
        trackPageView("/me/logout/cancel");
        break;
      }
      // The overlay shows in this pass; the log-out runs in a later one.
      showLogoutOverlay(true);
      {
        std::weak_ptr<ORVOwnUserProfileTableViewController> weak =
            weakSelf<ORVOwnUserProfileTableViewController>();
        // Both blocks are queued with no delay, and their order matters: the second shows the user
        // that the log-out leaves behind. Run the other way round, the form would be filled with
        // the old user.
        base::RunLoop::main().performAfter(profileLoopKey_ + ".logout", 0, [weak] {
          if (auto screen = weak.lock()) {
            screen->startLogoutProcess();
          } else {
            // Confirmed: the log-out happens also when the screen is gone.
            ORVHubObjectController::sharedInstance()->logout();
          }
        });
        base::RunLoop::main().performAfter(profileLoopKey_ + ".logout", 0, [weak] {
          if (auto screen = weak.lock()) screen->updateUIAfterLogoutFinished();
        });
      }
      break;
    case kVerifyAlertTag:
      if (yes) {
        trackPageView("/me/verificationemail/resend");
        auto controller = ORVHubAuthController::sharedInstance();
        // The delegate is set and the overlay shown before the request starts, so that even a
        // quick answer finds this screen and an overlay to release. The answer comes back through
        // primaryEmailVerified.
        controller->setEmailVerifyDelegate(self<ORVOwnUserProfileTableViewController>());
        showOwnOverlay(*this, verifyActivityView_, false);
        controller->verifyPrimaryEmailAsync();
      } else {
        trackPageView("/me/verificationemail/cancel");
      }
      break;
    default:
      break;
  }
  // Runs after each answer, whichever alert it came from, so a row tapped to get here does not
  // stay highlighted.
  deselectSelectedRow();
}

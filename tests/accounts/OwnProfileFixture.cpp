/*
 * Drives the own-profile tests through process-wide singletons: the clock override, the auth
 * controller, the sync engine, the photo library and the application's idiom. SetUp puts the
 * virtual clock in place before the base fixture runs, and TearDown undoes the optional installs
 * and gives the clock back last. In between, a test picks an idiom, logs the active user in and
 * pushes its screens. The alert helpers read the UI's current state afresh on each call, so they
 * can be polled while the main loop runs.
 */
#include "OwnProfileFixture.h"

#include "accounts/ORVHubAuthController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "platform/base/RunLoop.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/UITesting.h"

namespace ownprofile {

const char* loginKindName(LoginKind kind) {
  switch (kind) {
    case LoginKind::Anonymous:
      return "anonymous";
    case LoginKind::EmailUnverified:
      return "email-unverified";
    case LoginKind::EmailVerified:
      return "email-verified";
    case LoginKind::Facebook:
      return "facebook";
  }
  // Reached only by a value that is no enumerator; each named kind returns above.
  return "?";
}

const char* idiomName(Idiom idiom) {
  return idiom == Idiom::Tablet ? "tablet" : "phone";
}

void OwnProfileFixture::SetUp() {
  // The clock first: everything the shell sets up reads it.
  clockOverride_ = std::make_unique<base::ScopedClockOverride>(clock_);
  UserScreensTest::SetUp();
  ORVHubAuthController::resetSharedInstanceForTesting();
}

void OwnProfileFixture::TearDown() {
  // Set only if the test called installSyncEngine(). The engine stops before the base fixture
  // tears down the surroundings it was working in.
  if (syncEngine_) {
    syncEngine_->stop();
    ORVHubController::setSharedInstance(nullptr);
    syncEngine_.reset();
  }
  UserScreensTest::TearDown();
  ORVHubAuthController::resetSharedInstanceForTesting();
  device::PhotoLibrary::install(nullptr);
  library_.reset();
  // Last, so the base fixture's teardown still runs on the virtual clock.
  clockOverride_.reset();
}

std::shared_ptr<ORVHubUser> OwnProfileFixture::logInAs(LoginKind kind) {
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  user->setPersisted(true);
  user->setHubID(userscreens::kMainUserHubId);
  switch (kind) {
    case LoginKind::Anonymous:
      user->setLastLogin(ORVHubAuthController::kLoginNone);
      user->setAuthenticated(0);
      break;
    case LoginKind::EmailUnverified:
    case LoginKind::EmailVerified:
      user->setName(std::string(kUserName));
      user->setEmail(std::string(kUserEmail));
      user->setLastLogin(ORVHubAuthController::kLoginEmail);
      // Nonzero alone does not mean verified: 1 is the verified state, 2 the unverified one.
      user->setAuthenticated(kind == LoginKind::EmailVerified ? 1 : 2);
      break;
    case LoginKind::Facebook:
      user->setName(std::string(kUserName));
      user->setFacebookUserId(std::string(kFacebookUserId));
      user->setFacebookName(std::string(kFacebookName));
      user->setLastLogin(ORVHubAuthController::kLoginFacebook);
      user->setAuthenticated(1);
      break;
  }
  user->setLastSyncTime(100);
  user->setPersisted(false);
  // Comes after all the setters, so that the values just set do not stay marked as changes, and
  // before persist(), which stores the user in that state.
  user->changeCurrentStateToUnchanged();
  ORVHubPersistController::sharedInstance()->persist(*user);
  return user;
}

std::shared_ptr<ORVHubController> OwnProfileFixture::installSyncEngine() {
  syncEngine_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                   std::make_shared<ORVHubFacadeNeighbours>());
  ORVHubController::setSharedInstance(syncEngine_);
  return syncEngine_;
}

void OwnProfileFixture::useIdiom(Idiom idiom) {
  // The old screens go first, and the pump runs work still queued for them before the idiom
  // changes.
  window_.reset();
  nav_.reset();
  root_.reset();
  ui::testing::resetForTesting();
  ui::testing::pump();
  idiom_ = idiom;
  ui::Application::sharedApplication().setUserInterfaceIdiom(
      idiom == Idiom::Tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
}

// With base "profile" on a tablet the file is "profile_tablet.png".
void OwnProfileFixture::snapshotFor(const std::string& base) {
  snapshot(base + "_" + idiomName(idiom_) + ".png");
}

void OwnProfileFixture::advance(double seconds) {
  // Qualified because this class's one-argument advance() hides the inherited one.
  HubTest::advance(clock_, seconds);
}

void OwnProfileFixture::installPhotoLibrary(const std::vector<phototest::LibraryPhoto>& photos) {
  phototest::writePhotoLibrary(photoLibraryFolder(), photos);
  library_ = std::make_shared<device::PhotoLibrary>(photoLibraryFolder());
  device::PhotoLibrary::install(library_);
}

namespace {

// An alert "Title" with message "Text" and buttons No and Yes gives "Title|Text|No,Yes"; without
// buttons the text ends in "|".
std::string ownProfileAlertText(const ui::AlertView& alert) {
  std::string text = alert.title() + "|" + alert.message() + "|";
  for (int i = 0; i < alert.numberOfButtons(); ++i) {
    text += (i ? "," : "") + alert.buttonTitleAtIndex(i);
  }
  return text;
}

}  // namespace

std::string OwnProfileFixture::alertText() {
  auto alert = ui::testing::topAlert();
  return alert ? ownProfileAlertText(*alert) : "-";
}

std::vector<std::string> OwnProfileFixture::alertTexts() {
  std::vector<std::string> texts;
  for (const auto& alert : ui::testing::visibleAlerts())
    texts.push_back(ownProfileAlertText(*alert));
  return texts;
}

::testing::AssertionResult OwnProfileFixture::alertShows(const std::string& text) {
  // The text "-" waits until no alert is left.
  if (waitFor([&] { return alertText() == text; })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the alert on top reads \"" << alertText() << "\", not \"" << text << "\"";
}

void OwnProfileFixture::closeAlerts() {
  while (auto alert = ui::testing::topAlert()) {
    // A press that fails ends the loop, which would otherwise meet the same alert forever.
    if (!ui::testing::pressAlertButton(*alert, 0)) break;
    ui::testing::pump();
  }
}

bool OwnProfileFixture::focused(const std::shared_ptr<ui::TextField>& field) {
  return field && field->isFirstResponder();
}

}  // namespace ownprofile

#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UserScreensFixture.h"
#include "platform/base/Clock.h"
#include "support/PhotoLibraryFixture.h"

class ORVHubController;
class ORVHubUser;
namespace device {
class PhotoLibrary;
}
namespace ui {
class TextField;
}

// What the tests of the own profile share, on top of the users' screens
// (a Hub peer answering from a reply table, the page views sent, a
// navigation stack in a window, snapshots under build/test-output/accounts):
// the device's active user logged in one way or another, phone and tablet
// windows, the virtual clock, a photo library and the alerts on show.
namespace ownprofile {

// How the active user is logged in.
enum class LoginKind {
  Anonymous,        // never logged in: lastLogin 0, authenticated 0
  EmailUnverified,  // e-mail, address not yet verified: lastLogin 2, authenticated 2
  EmailVerified,    // e-mail, verified: lastLogin 2, authenticated 1
  Facebook,         // Facebook: lastLogin 1, authenticated 1
};
constexpr LoginKind kAllLoginKinds[] = {LoginKind::Anonymous, LoginKind::EmailUnverified,
                                        LoginKind::EmailVerified, LoginKind::Facebook};
// "anonymous", "email-unverified", "email-verified", "facebook".
const char* loginKindName(LoginKind kind);

enum class Idiom { Phone, Tablet };
constexpr Idiom kBothIdioms[] = {Idiom::Phone, Idiom::Tablet};
// "phone" or "tablet".
const char* idiomName(Idiom idiom);

// The active user's values, by login kind.
constexpr const char* kUserName = "Ana Sousa";
constexpr const char* kUserEmail = "ana@example.org";
constexpr const char* kFacebookUserId = "100200300";
constexpr const char* kFacebookName = "Ana Sousa";

class OwnProfileFixture : public userscreens::UserScreensTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The active user, stored, in sync, Hub id userscreens::kMainUserHubId.
  // Anonymous: no name, no e-mail. The e-mail kinds: kUserName, kUserEmail.
  // Facebook: kUserName, kFacebookUserId, kFacebookName, no e-mail.
  std::shared_ptr<ORVHubUser> logInAs(LoginKind kind);

  // Installs a sync engine (change sets of the store, the facade as its
  // neighbours) as ORVHubController's shared instance; stopped and removed
  // at the end. Without it no sync runs and nothing waits for one.
  std::shared_ptr<ORVHubController> installSyncEngine();

  // Starts afresh with no screens and the next windows of the idiom (call
  // before push()).
  void useIdiom(Idiom idiom);
  Idiom idiom() const { return idiom_; }
  // Writes the window's picture to build/test-output/accounts/<base>_<idiom>.png.
  void snapshotFor(const std::string& base);

  // Moves the virtual clock (installed for every test) by `seconds` in small
  // steps, running the main loop's due work at each.
  void advance(double seconds);

  // Writes the photos into a library folder of the test and installs it as
  // the device's photo library (removed again at the end).
  void installPhotoLibrary(const std::vector<phototest::LibraryPhoto>& photos);
  std::string photoLibraryFolder() const { return temp_.file("photos"); }

  // The alert on top as "title|message|button,button", or "-" when none.
  static std::string alertText();
  // Every visible alert as alertText() gives it, bottom first.
  static std::vector<std::string> alertTexts();
  // Waits (as waitFor()) until the alert on top reads `text`, so that an
  // alert shown on the way to the awaited one does not end the wait; says
  // what is on top otherwise.
  static ::testing::AssertionResult alertShows(const std::string& text);
  // Presses the first button of every alert on show, top first.
  static void closeAlerts();
  static bool focused(const std::shared_ptr<ui::TextField>& field);

  base::VirtualClock clock_;

 private:
  std::unique_ptr<base::ScopedClockOverride> clockOverride_;
  std::shared_ptr<ORVHubController> syncEngine_;
  std::shared_ptr<device::PhotoLibrary> library_;
  Idiom idiom_ = Idiom::Phone;
};

}  // namespace ownprofile

// The profile editor driven as a traveller does, on phone and tablet: the
// rows by login kind, the user name's trimming, the about text's limit, the
// gender, Save (what it writes, persists, asks and posts, and the page
// views), the cursor on appearing, the refresh while the form is open, the
// login state's tap, and the avatar choice (the last choice wins, the
// Facebook photo's square, the custom sizes at scales 1 and 2); snapshots
// of the choice sheet, an e-mail user's form and the form with avatar 5.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OwnProfileFixture.h"
#include "accounts/ORVFacebookManager.h"
#include "accounts/own/ORVChangeEmailTableViewController.h"
#include "accounts/own/ORVEditUserProfileTableViewController.h"
#include "accounts/own/ORVPredefinedImagePickerViewController.h"
#include "accounts/screens/ORVLoginTableViewController.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/PhotoLibraryFixture.h"
#include "support/ScreenTexts.h"

namespace {

using EditProfileScreen = ORVEditUserProfileTableViewController;
using ownprofile::Idiom;
using ownprofile::LoginKind;
using ::testing::Contains;
using ::testing::IsSupersetOf;

// Counts the forced pushes asked of the sync thread.
class EditProfileSyncThread final : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 90; }
  void manualAsyncWithHub() override {}
  // Of the three overrides only this one leaves a trace: a manual sync asked for by the editor
  // does nothing here and is not counted, so a count of 1 means exactly one forced push.
  void forcedAsyncPushToHub() override { ++forcedPushes; }
  // Atomic, so that a push asked from another thread would be counted without a data race; the
  // tests read it with load() and may set it back to 0 between rounds.
  std::atomic<int> forcedPushes{0};
};

// A Facebook session that records its graph requests and answers them when
// the test says so.
class EditProfileFacebook final : public ORVFacebookManager {
 public:
  bool isSessionValid() override { return sessionValid; }
  std::optional<std::string> accessToken() override { return std::string("token"); }
  std::optional<double> expirationDate() override { return std::nullopt; }
  void setSessionListener(const std::shared_ptr<ORVFacebookSessionListener>&) override {}
  void login() override {}
  void logout() override {}
  bool postMessage() override { return false; }
  void setPostMessage(bool) override {}
  void postMessagePrivate() override {}
  void updateActiveUserProfile(const std::shared_ptr<ORVHubUser>&) override {}
  bool isTwitterAllowed() override { return false; }
  // Nothing is answered here. The completion is kept until the test calls it, so the test decides
  // when the answer comes and what it holds. A second request replaces the completion of the
  // first.
  void requestWithGraphPath(const std::string& path,
                            const std::map<std::string, std::string>& parameters,
                            GraphCompletion completion) override {
    // The log keeps the path and the "q" parameter and drops the others. A path "/fql" with q
    // "SELECT x" is logged as "/fql?q=SELECT x", and a request without q as "/fql?q=".
    requests.push_back(path + "?q=" + (parameters.count("q") ? parameters.at("q") : ""));
    pending = std::move(completion);
  }

  // Read at the moment of asking, so a test can end the session while the editor is open.
  bool sessionValid = true;
  std::vector<std::string> requests;
  // Empty until a request has come in, so a test has to check the requests before calling it. It
  // is not used up by a call and can be called again with another answer.
  GraphCompletion pending;
};

// Keeps one editor at a time. A test logs a user in, calls openEditor() and then works through
// o(), rows(), setName() and save(), which all go to the editor opened last. The sync thread, the
// Facebook manager, the guide services and the screen scale are process-wide, so TearDown puts
// them back for the next test.
class EditProfileTest : public ownprofile::OwnProfileFixture {
 protected:
  void SetUp() override {
    OwnProfileFixture::SetUp();
    // A new counter for each test, so the pushes start at 0. It stays in place through the rounds
    // of a test that loops over cases, and such a test must reset it if it checks the count in
    // each round.
    sync_ = std::make_shared<EditProfileSyncThread>();
    ORVHubSyncPolicyController::setSyncThread(sync_);
  }
  void TearDown() override {
    // The fixture lets go of the editor first, while the sync thread and the services it was
    // opened with are still installed.
    editor_.reset();
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    ORVFacebookManager::install(nullptr);
    ORVGuideServices::reset();
    // One test sets the scale to 1 and then 2. A failed ASSERT in its first round would leave 1
    // behind, and the pixel sizes expected elsewhere, such as 134 and 76, hold at scale 2.
    ui::Screen::mainScreen().setScale(2);
    OwnProfileFixture::TearDown();
  }

  // The editor pushed above the root, for the active user.
  std::shared_ptr<EditProfileScreen> openEditor(
      std::int32_t focus = EditProfileScreen::kFocusNone) {
    editor_ = std::make_shared<EditProfileScreen>();
    // The request has to be set before the push, because the editor acts on it when it appears and
    // clears it afterwards.
    editor_->setFocus(focus);
    push(editor_);
    return editor_;
  }
  // Needs an editor: before the first openEditor() the pointer is null. The reference belongs to
  // the current editor and must not be kept across another openEditor().
  const EditProfileScreen::Outlets& o() const { return editor_->outlets(); }
  int rows(int section) const { return editor_->tableView()->numberOfRowsInSection(section); }
  bool editorShown() const { return top() == editor_; }
  static void allowSync(bool allowed) {
    // A new set of services replaces the installed one as a whole, with syncAllowed as the one
    // entry filled in here. The flag is captured by value, so the function stays valid after this
    // call returns.
    ORVGuideServices services;
    services.syncAllowed = [allowed] { return allowed; };
    ORVGuideServices::install(std::move(services));
  }
  // The titles of the sheet on top.
  static std::vector<std::string> sheetButtons() {
    // Stays empty when no sheet is open, so a caller has to check for that before it takes the
    // first or last title.
    std::vector<std::string> titles;
    if (auto sheet = ui::testing::topActionSheet()) {
      for (int i = 0; i < sheet->numberOfButtons(); ++i) {
        titles.push_back(sheet->buttonTitleAtIndex(i));
      }
    }
    return titles;
  }
  void setName(const std::string& name) {
    // Typed text is added to what the field holds, so the user's present name is cleared first. A
    // failed ASSERT ends this helper but not the test that called it, which goes on with the
    // checks that follow.
    ui::testing::clearText(*o().userNameTextField);
    ASSERT_TRUE(ui::testing::typeText(*o().userNameTextField, name));
  }
  void save() {
    // Goes through the bar button and not through a method of the editor, so the form's checks run
    // as they do for a traveller. The pump lets the work set off by the tap finish before the
    // caller looks at the alert, the top screen or the database.
    ASSERT_TRUE(ui::testing::tapBarItem(*editor_->navigationItem()->rightBarButtonItem()));
    ui::testing::pump();
  }
  // The active user as the database holds it.
  static std::shared_ptr<ORVHubUser> stored() {
    return ORVHubUser::initWithHubID(userscreens::kMainUserHubId);
  }

  // Shared with the sync policy controller; the fixture's own pointer is what lets the tests read
  // the count.
  std::shared_ptr<EditProfileSyncThread> sync_;
  // Keeps the editor alive after it has left the navigation stack, so a test can still compare it
  // with the top screen or with a notification's sender after Save.
  std::shared_ptr<EditProfileScreen> editor_;
};

// --- Rows and login state --------------------------------------------------------------------

TEST_F(EditProfileTest, RowsAndLoginStateFollowTheLoginKind) {
  // One login and the form it must give: the rows of the sections that vary, the text of the login
  // state, whether that text can be tapped and whether the avatar sheet has the Facebook entry.
  struct Case {
    LoginKind kind;
    const char* email;
    int passwordRows, contactRows, newsletterRows;
    const char* loginText;
    bool tappable;
    bool facebookPhoto;
  };
  // The password row comes with an email login, verified or not. The contact section has 4 rows
  // with such a login and 3 otherwise. The newsletter row needs an address that counts as
  // confirmed: a verified email login has it, an unverified one has not, and a Facebook login has
  // it once the user has an address, which is the sole difference between the last two cases.
  const Case cases[] = {
      {LoginKind::Anonymous, "", 0, 3, 0,
       "Sign in to share your ratings, save your bookmarks and use Orvane on multiple devices.",
       true, false},
      {LoginKind::EmailUnverified, ownprofile::kUserEmail, 1, 4, 0,
       "Email address not yet verified", true, false},
      {LoginKind::EmailVerified, ownprofile::kUserEmail, 1, 4, 1, "Logged in with Email", false,
       false},
      {LoginKind::Facebook, "", 0, 3, 0, "Logged in with Facebook", false, true},
      {LoginKind::Facebook, "ana@facebook.example", 0, 3, 1, "Logged in with Facebook", false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ownprofile::loginKindName(c.kind));
    useIdiom(Idiom::Phone);
    // The address is replaced before the editor opens, since the rows are counted on the form as
    // it was first filled.
    logInAs(c.kind)->setEmail(std::string(c.email));
    openEditor();
    EXPECT_EQ(editor_->title(), "Edit");
    EXPECT_EQ(rows(EditProfileScreen::kNameSection), 1);
    // The gender section has no rows of its own; the choice is made in the control that
    // genderSegmentedControl() returns.
    EXPECT_EQ(rows(EditProfileScreen::kGenderSection), 0);
    EXPECT_EQ(rows(EditProfileScreen::kAboutSection), 1);
    EXPECT_EQ(rows(EditProfileScreen::kPasswordSection), c.passwordRows);
    EXPECT_EQ(rows(EditProfileScreen::kContactSection), c.contactRows);
    EXPECT_EQ(rows(EditProfileScreen::kNewsletterSection), c.newsletterRows);
    // The fourth contact row is the address, and it comes first. With 3 rows the section starts
    // with another field, so there is no address cell to check.
    if (c.contactRows == 4) {
      auto cell =
          editor_->tableView()->cellForRowAtIndexPath({EditProfileScreen::kContactSection, 0});
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->textLabel()->text(), ownprofile::kUserEmail);
    }
    ASSERT_TRUE(editor_->signupAndLoginLabel());
    EXPECT_EQ(editor_->signupAndLoginLabel()->text(), c.loginText);
    EXPECT_EQ(editor_->signupAndLoginLabel()->isUserInteractionEnabled(), c.tappable);
    // The avatar choice offers the Facebook photo only after a Facebook login.
    ASSERT_TRUE(ui::testing::tapWithGesture(*o().userAvatarImageView, 1, 1));
    const auto buttons = sheetButtons();
    EXPECT_EQ(userscreens::UserScreensTest::has(buttons, "Use Facebook Photo"), c.facebookPhoto);
    // Guards front() and back(), which must not be called on an empty vector.
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons.front(), "Choose Avatar");
    EXPECT_EQ(buttons.back(), "Cancel");
    EXPECT_TRUE(userscreens::UserScreensTest::has(buttons, "Choose Photo"));
    // The sheet is closed before the next round, which reads whatever sheet is on top.
    ui::testing::tapOutsideActionSheet(*ui::testing::topActionSheet());
  }
}

// --- The form's checks and Save --------------------------------------------------------------

TEST_F(EditProfileTest, TheUserNameIsTrimmedAndNeedsFiveCharacters) {
  struct Case {
    const char* typed;
    bool accepted;
    const char* saved;
  };
  // The length is taken after trimming. "  Anna  " is 8 characters as typed but 4 once trimmed,
  // and is refused; "  Annab  " comes down to 5, the smallest length accepted. Tabs are cut like
  // spaces. For a refused name the third value is not read.
  const Case cases[] = {
      {"  Anna  ", false, ""},
      {"\tAnna\t", false, ""},
      {"", false, ""},
      {"  Annab  ", true, "Annab"},
      {"\tAna Sousa ", true, "Ana Sousa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "'");
    useIdiom(Idiom::Phone);
    logInAs(LoginKind::EmailVerified);
    openEditor();
    setName(c.typed);
    save();
    if (c.accepted) {
      // A lone "-" is what alertText() gives when no alert is open.
      EXPECT_EQ(alertText(), "-");
      EXPECT_FALSE(editorShown());
      EXPECT_EQ(stored()->name(), c.saved);
    } else {
      // The alert is read as title, message and buttons joined by "|", with commas between
      // buttons. The empty middle part here means that the sentence is the title and there is no
      // message.
      EXPECT_EQ(alertText(), "Please enter a user name with a minimum length of 5 characters.||Ok");
      EXPECT_TRUE(editorShown());
      EXPECT_EQ(stored()->name(), ownprofile::kUserName);
      // An alert left open would be read by the next round, where an accepted name expects "-".
      closeAlerts();
    }
  }
  // Only the ends are trimmed: the space between a and b stays, as it does in "Ana Sousa".
  EXPECT_EQ(EditProfileScreen::trimmedUserName(" \t a b \t "), "a b");
}

TEST_F(EditProfileTest, AMalformedAddressStopsSaveWithItsAlert) {
  auto user = logInAs(LoginKind::EmailVerified);
  // Nothing follows the @, so the address is malformed. The name typed below is long enough to
  // pass its own check, which leaves the address as the reason for the alert.
  user->setEmail(std::string("ana@"));
  openEditor();
  setName("Ana Lima");
  save();
  EXPECT_EQ(alertText(), "Please enter a valid email address to proceed.||Ok");
  EXPECT_TRUE(editorShown());
  // A refused Save must stop before its first effect: no push is asked for, and the valid new name
  // is not stored on its own either.
  EXPECT_EQ(sync_->forcedPushes.load(), 0);
  EXPECT_EQ(stored()->name(), ownprofile::kUserName);
}

TEST_F(EditProfileTest, SaveWritesPersistsAsksForAPushAndPostsProfileChange) {
  logInAs(LoginKind::EmailVerified);
  openEditor();
  int posted = 0;
  const void* sender = nullptr;
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      "profileChange", nullptr, [&](const base::Notification& n) {
        // Counts the posts and notes the last sender, so that one Save can be shown to post
        // exactly once and in the editor's own name.
        ++posted;
        sender = n.sender;
      });
  setName("Ana Maria");
  ASSERT_TRUE(ui::testing::typeText(*o().aboutTextView, "Walks Porto."));
  ASSERT_TRUE(ui::testing::typeText(*o().urlTextField, "ana.example.org"));
  ASSERT_TRUE(ui::testing::typeText(*o().locationTextField, "Porto"));
  ASSERT_TRUE(ui::testing::typeText(*o().phoneNumberTextField, "+351 22"));
  // Segments count from 0 and genders from 1, so segment 1 is stored as gender 2, as checked
  // below.
  ASSERT_TRUE(ui::testing::selectSegment(*editor_->genderSegmentedControl(), 1));
  ASSERT_TRUE(ui::testing::toggleSwitch(*o().newsletterSwitch));
  // Read after the toggle, so the expected value does not depend on the position the switch
  // started in.
  const bool newsletter = o().newsletterSwitch->isOn();
  save();
  EXPECT_FALSE(editorShown());
  EXPECT_EQ(sync_->forcedPushes.load(), 1);
  EXPECT_EQ(posted, 1);
  // A comparison of addresses, sound because editor_ still owns the editor although it has left
  // the screen.
  EXPECT_EQ(sender, editor_.get());
  const auto user = stored();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->currentState(), 3);
  EXPECT_EQ(user->name(), "Ana Maria");
  EXPECT_EQ(user->about(), "Walks Porto.");
  EXPECT_EQ(user->website(), "ana.example.org");
  EXPECT_EQ(user->location(), "Porto");
  EXPECT_EQ(user->phone(), "+351 22");
  EXPECT_EQ(user->email(), ownprofile::kUserEmail);
  EXPECT_EQ(user->gender(), 2);
  EXPECT_EQ(user->newsLetter(), newsletter);
  const auto views = pageViews(3);
  // Guards the end() - 3 below, which would point before the start of a shorter list. Comparing
  // the last three entries leaves out page views sent before the editor opened.
  ASSERT_GE(views.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(views.end() - 3, views.end()),
            (std::vector<std::string>{"/me/edit", "/me/edit/save", "/me/edit/back"}));
}

TEST_F(EditProfileTest, CancelWritesNothing) {
  logInAs(LoginKind::EmailVerified);
  openEditor();
  setName("Somebody Else");
  ASSERT_TRUE(ui::testing::tapBarItem(*editor_->navigationItem()->leftBarButtonItem()));
  ui::testing::pump();
  EXPECT_FALSE(editorShown());
  EXPECT_EQ(stored()->name(), ownprofile::kUserName);
  EXPECT_EQ(sync_->forcedPushes.load(), 0);
  // Leaving sends the back view after Cancel as well as after Save, so the save view is what tells
  // the two apart.
  EXPECT_TRUE(sentPageView("/me/edit/back"));
  EXPECT_FALSE(has(pageViews(), "/me/edit/save"));
}

TEST_F(EditProfileTest, GenderMapsToTheControlAndBack) {
  // The gender in the database, the segment it selects and the gender after a Save that leaves the
  // control alone. Gender 1 selects segment 0 and 2 selects segment 1, and both come back
  // unchanged. 7 selects nothing and is saved as 0, so an unknown value does not survive a Save.
  struct Case {
    std::int32_t stored;
    int segment;  // shown
    std::int32_t saved;
  };
  // 0 leaves the control unselected; an unknown value clears it.
  const Case cases[] = {{0, ui::SegmentedControl::kNoSegment, 0},
                        {1, 0, 1},
                        {2, 1, 2},
                        {7, ui::SegmentedControl::kNoSegment, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    useIdiom(Idiom::Phone);
    auto user = logInAs(LoginKind::EmailVerified);
    user->setGender(c.stored);
    user->changeCurrentStateToUnchanged();
    // The starting value is put into the database, not just set on the object. In the last case
    // the database therefore holds 7 before Save, and the 0 read afterwards must have been written
    // by Save.
    ORVHubPersistController::sharedInstance()->persist(*user);
    openEditor();
    EXPECT_EQ(editor_->genderSegmentedControl()->selectedSegmentIndex(), c.segment);
    save();
    EXPECT_EQ(stored()->gender(), c.saved);
  }
  EXPECT_EQ(EditProfileScreen::genderSegmentFor(1), 0);
  EXPECT_EQ(EditProfileScreen::genderSegmentFor(2), 1);
  EXPECT_EQ(EditProfileScreen::genderForSegment(ui::SegmentedControl::kNoSegment), 0);
}

// --- The about text ----------------------------------------------------------------------------

TEST_F(EditProfileTest, TheAboutTextTakesAtMost500Characters) {
  // One edit at the edge of the limit: the text's length before it, the selection, what is typed
  // or deleted, and the length and counter after it.
  struct Case {
    const char* name;
    int startLength;                     // after one character typed
    std::optional<ui::Range> selection;  // nothing: the cursor at the end
    const char* typed;                   // "" with a deletion
    bool deletes;
    int endLength;
    const char* remaining;  // the counter, "" when hidden
  };
  const Case cases[] = {
      {"499 plus one", 499, std::nullopt, "x", false, 500, "0"},
      {"500 refuses an insertion", 500, std::nullopt, "x", false, 500, "0"},
      {"500 refuses a replaced character", 500, ui::Range{10, 1}, "y", false, 500, "0"},
      {"500 deletes", 500, std::nullopt, "", true, 499, "1"},
      {"whole text deleted", 3, ui::Range{0, 3}, "", true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useIdiom(Idiom::Phone);
    logInAs(LoginKind::EmailVerified);
    openEditor();
    auto& about = *o().aboutTextView;
    // One character fewer than wanted is set directly and the last one is typed, so the text
    // reaches its starting length through an ordinary edit. For 499 that is 498 times "a" and one
    // "b". startLength must be at least 1, or the subtraction would turn into a huge size.
    about.setText(std::string(static_cast<std::size_t>(c.startLength - 1), 'a'));
    ASSERT_TRUE(ui::testing::typeText(about, "b"));
    // size() counts bytes, which equals the number of characters here because the text is plain
    // ASCII.
    ASSERT_EQ(static_cast<int>(about.text().size()), c.startLength);
    // A range of length 0 is a cursor: {500, 0} stands behind the last character, while {10, 1}
    // selects one character.
    about.setSelectedRange(c.selection.value_or(ui::Range{c.startLength, 0}));
    if (c.deletes) {
      about.deleteBackward();
    } else {
      about.insertText(c.typed);
    }
    EXPECT_EQ(static_cast<int>(about.text().size()), c.endLength);
    const auto& counter = *o().aboutTextRemainingCharsLabel;
    // An empty string in the table means that the counter is hidden. Otherwise it shows 500 less
    // the length: "0" at 500 and "1" at 499.
    if (*c.remaining) {
      EXPECT_FALSE(counter.isHidden());
      EXPECT_EQ(counter.text(), c.remaining);
    } else {
      EXPECT_TRUE(counter.isHidden());
    }
    // The placeholder shows exactly when the text is empty.
    EXPECT_EQ(o().aboutTextPlaceholderLabel->superview() != nullptr, about.text().empty());
  }
}

// --- The cursor on appearing ---------------------------------------------------------------------

TEST_F(EditProfileTest, TheFocusRequestPutsTheCursorAndIsCleared) {
  struct Case {
    std::int32_t focus;
    Idiom idiom;
  };
  // Each of the three focus requests is tried on both devices.
  const Case cases[] = {{EditProfileScreen::kFocusUserName, Idiom::Phone},
                        {EditProfileScreen::kFocusUserName, Idiom::Tablet},
                        {EditProfileScreen::kFocusAboutText, Idiom::Phone},
                        {EditProfileScreen::kFocusAboutText, Idiom::Tablet},
                        {EditProfileScreen::kFocusLocation, Idiom::Phone},
                        {EditProfileScreen::kFocusLocation, Idiom::Tablet}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.focus) + " " + ownprofile::idiomName(c.idiom));
    useIdiom(c.idiom);
    logInAs(LoginKind::EmailVerified);
    openEditor(c.focus);
    // Moves time on by half a second, so that a cursor placed with a delay after appearing is in
    // its field before the checks.
    advance(0.5);
    const bool name = o().userNameTextField->isFirstResponder();
    const bool about = o().aboutTextView->isFirstResponder();
    const bool location = o().locationTextField->isFirstResponder();
    // Three separate comparisons, so the cursor must be in the requested field and in neither of
    // the other two.
    EXPECT_EQ(name, c.focus == EditProfileScreen::kFocusUserName);
    EXPECT_EQ(about, c.focus == EditProfileScreen::kFocusAboutText);
    EXPECT_EQ(location, c.focus == EditProfileScreen::kFocusLocation);
    EXPECT_EQ(editor_->focus(), EditProfileScreen::kFocusNone);
    // Next moves on from there and the cursor stays where it was moved.
    editor_->goToNextTextField();
    // Time moves on again, so a focus request carried out a second time would pull the cursor back
    // and fail the checks below.
    advance(0.5);
    // The order of the fields as far as it is tested: user name, about text, website; and
    // location, phone number.
    if (c.focus == EditProfileScreen::kFocusLocation) {
      EXPECT_TRUE(o().phoneNumberTextField->isFirstResponder());
    } else if (c.focus == EditProfileScreen::kFocusAboutText) {
      EXPECT_TRUE(o().urlTextField->isFirstResponder());
    } else {
      EXPECT_TRUE(o().aboutTextView->isFirstResponder());
    }
  }
}

// --- Refresh while open, the login state's tap
// ----------------------------------------------------

TEST_F(EditProfileTest, AProfileChangeRefreshesWhatTheUserHasNotEdited) {
  auto user = logInAs(LoginKind::EmailUnverified);
  openEditor();
  EXPECT_EQ(rows(EditProfileScreen::kNewsletterSection), 0);
  // Typing marks the name as edited by the user. The about text and the location are left alone,
  // so the refresh may replace those two but not the name.
  setName("Typed Name");
  // A sync brings a verified address and new values.
  user->setName("Server Name");
  user->setAbout("From the Hub");
  user->setLocation("Lisboa");
  // This turns the unverified login into a verified one. The login text and the newsletter
  // section, which had 0 rows above, must both follow on the form that is already open.
  user->setAuthenticated(1);
  base::NotificationCenter::defaultCenter().post("profileChange");
  ui::testing::pump();
  ui::testing::pump();
  EXPECT_EQ(o().userNameTextField->text(), "Typed Name");
  EXPECT_EQ(o().aboutTextView->text(), "From the Hub");
  EXPECT_EQ(o().locationTextField->text(), "Lisboa");
  EXPECT_EQ(editor_->signupAndLoginLabel()->text(), "Logged in with Email");
  EXPECT_EQ(rows(EditProfileScreen::kNewsletterSection), 1);
  // One label and one icon, however often the form is filled.
  const auto labels = ui::testing::findViews<ui::Label>(
      *editor_->view(), [](ui::Label& label) { return label.text() == "Logged in with Email"; });
  EXPECT_EQ(labels.size(), 1u);
}

// A tap on the login state first saves the form. If a check fails, its alert is shown and nothing
// else happens; if the form is stored, the tap goes on to the verification question or the login
// screen, depending on the login.
TEST_F(EditProfileTest, TheLoginStateTapRunsSavesChecksFirst) {
  struct Case {
    LoginKind kind;
    const char* name;
    bool saved;
    std::string after;  // the alert's text or the screen pushed
  };
  // "Ann" has 3 characters and fails the check for 5, so that round must end with the name alert
  // and without a push.
  const Case cases[] = {
      {LoginKind::EmailUnverified, "Ann", false,
       "Please enter a user name with a minimum length of 5 characters.||Ok"},
      {LoginKind::EmailUnverified, "Ana Lima", true,
       "Verify your email address|To verify your email address, please click on the "
       "verification link in the email we sent you after signup. \n\nResend verification "
       "email?|No,Yes"},
      {LoginKind::Anonymous, "Ana Lima", true, "login"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useIdiom(Idiom::Phone);
    logInAs(c.kind);
    allowSync(true);
    openEditor();
    setName(c.name);
    // Refreshes add no second tap action.
    base::NotificationCenter::defaultCenter().post("profileChange");
    // With two refreshes behind it, a form that added its tap action at each refresh would answer
    // the single tap below more than once.
    base::NotificationCenter::defaultCenter().post("profileChange");
    ui::testing::pump();
    ASSERT_TRUE(ui::testing::tapWithGesture(*editor_->signupAndLoginLabel(), 1, 1));
    ui::testing::pump();
    // Compares whether a push was asked for with whether the case expects a save; the number of
    // pushes is not checked here.
    EXPECT_EQ(sync_->forcedPushes.load() > 0, c.saved);
    EXPECT_EQ(stored()->name() == std::optional<std::string>(c.name), c.saved);
    if (c.after == "login") {
      EXPECT_TRUE(std::dynamic_pointer_cast<ORVLoginTableViewController>(top()));
      // The root, the editor and the login screen make 3. A tap that ran twice would have pushed a
      // second login screen and made it 4.
      EXPECT_EQ(nav_->viewControllers().size(), 3u);
      EXPECT_EQ(alertText(), "-");
    } else {
      EXPECT_EQ(alertText(), c.after);
      EXPECT_TRUE(editorShown());
      closeAlerts();
    }
    // The counter outlives the round, and a push left over from this one would make a later
    // refused save look like a stored one.
    sync_->forcedPushes = 0;
  }
}

TEST_F(EditProfileTest, AFailedVerificationResendIsToldWithTheHubsTextOrTheFixedOne) {
  struct Case {
    bool success;
    std::optional<std::int64_t> code;
    std::string alert;
  };
  // Success stays silent. A failure without a code gives the general text with the support
  // address, while code 19 gives the text that asks the user to check the address.
  const Case cases[] = {
      {true, std::nullopt, "-"},
      {false, std::nullopt,
       "|An error occurred while sending verification email. Please contact " +
           std::string(userscreens::kSupportAddress) + "|Ok"},
      {false, 19,
       "|An error occurred while sending email. Please check the email address you "
       "entered.|Ok"},
  };
  logInAs(LoginKind::EmailUnverified);
  openEditor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert);
    ORVHubResponse response;
    response.setSuccess(c.success);
    response.setErrorCode(c.code);
    // The Hub's answer is handed straight to the editor, so one open editor serves for all three
    // cases and no request is sent.
    editor_->primaryEmailVerified(response);
    ui::testing::pump();
    EXPECT_EQ(alertText(), c.alert);
    closeAlerts();
  }
  // "Yes" asks the Hub (here unreachable) and tells the failure.
  setName("Ana Lima");
  // The tap runs Save's checks first, so the name typed above has to pass them, or the alert on
  // top would be the one about the name and would have no "Yes".
  ASSERT_TRUE(ui::testing::tapWithGesture(*editor_->signupAndLoginLabel(), 1, 1));
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Yes"));
  EXPECT_TRUE(
      alertShows("|Could not connect to Orvane Hub. Please check your Internet connection.|Ok"));
}

TEST_F(EditProfileTest, OfflineTheRowsAskToGoOnlineFirst) {
  logInAs(LoginKind::EmailVerified);
  allowSync(false);
  openEditor();
  ASSERT_TRUE(
      ui::testing::selectRow(*editor_->tableView(), {EditProfileScreen::kPasswordSection, 0}));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
  // Both rows open a sheet with the same question, and the tag tells which row asked. "Go online"
  // can then lead on to the right screen.
  EXPECT_EQ(sheet->tag(), EditProfileScreen::kOfflinePasswordTag);
  EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Go online", "Cancel"}));
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  ui::testing::pump();
  EXPECT_TRUE(editorShown());
  ASSERT_TRUE(
      ui::testing::selectRow(*editor_->tableView(), {EditProfileScreen::kContactSection, 0}));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), EditProfileScreen::kOfflineEmailTag);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  ui::testing::pump();
  // The test leaves syncAllowed at false, so it is the choice of "Go online" that opens the
  // address screen.
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVChangeEmailTableViewController>(top()));
}

// --- The avatar
// ------------------------------------------------------------------------------------

TEST_F(EditProfileTest, TheLastAvatarChoiceWins) {
  struct Case {
    const char* name;
    std::vector<std::string> choices;  // "5" or "photo"
    std::int64_t avatar;
    bool customPicture;
  };
  // A photo replaces the avatar number with kCustomPicture, and an avatar chosen later puts its
  // own number back. In the last case 5 is followed by 3, and 3 is stored.
  const Case cases[] = {
      {"avatar then photo", {"5", "photo"}, ORVHubUser::kCustomPicture, true},
      {"photo then avatar", {"photo", "5"}, 5, false},
      {"avatar twice", {"5", "3"}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useIdiom(Idiom::Phone);
    logInAs(LoginKind::EmailVerified);
    openEditor();
    for (const auto& choice : c.choices) {
      if (choice == "photo") {
        // Called directly, as the import would call it at its end, so no photo library is needed.
        // The frame belongs to custom photos: it shows after this call and is hidden again once an
        // avatar is chosen.
        editor_->imageImportControllerFinishedWithScaledImage(phototest::testPicture(266, 266));
        EXPECT_FALSE(o().customAvatarFrameImageView->isHidden());
      } else {
        editor_->avatarSelectedWithIndex(std::stoi(choice));
        EXPECT_TRUE(o().customAvatarFrameImageView->isHidden());
      }
    }
    save();
    const auto user = stored();
    EXPECT_EQ(user->standardPicture(), c.avatar);
    if (c.customPicture) {
      // The three pictures are optional values and are dereferenced below, so a missing one must
      // stop the test here.
      ASSERT_TRUE(user->picture() && user->pictureLarge() && user->pictureOriginal());
      EXPECT_EQ(gfx::decodeImage(*user->pictureOriginal()).width(), 266);
      // The sizes are in pixels at screen scale 2: 67 points give 134 and 38 points give 76. The
      // original keeps its 266 pixels.
      EXPECT_EQ(gfx::decodeImage(*user->pictureLarge()).width(), 134);
      EXPECT_EQ(gfx::decodeImage(*user->picture()).width(), 76);
    }
  }
}

TEST_F(EditProfileTest, ChooseAvatarPushesThePickerWhoseTapIsShownAtOnce) {
  logInAs(LoginKind::EmailVerified);
  openEditor();
  ASSERT_TRUE(ui::testing::tapWithGesture(*o().userAvatarImageView, 1, 1));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Choose Orvane avatar or custom photo.");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Choose Avatar"));
  ui::testing::pump();
  auto picker = std::dynamic_pointer_cast<ORVPredefinedImagePickerViewController>(top());
  ASSERT_TRUE(picker);
  // The right button of the third row is avatar 3.
  auto button = ui::testing::findViewWithTag(*picker->view(), 6);
  ASSERT_TRUE(button);
  ASSERT_TRUE(ui::testing::tap(*button));
  ui::testing::pump();
  EXPECT_TRUE(editorShown());
  // The button's tag and the avatar's number are different things: the button found by tag 6
  // selects avatar 3.
  EXPECT_EQ(editor_->selectedAvatarIdx(), 3);
  // Checked before any Save: the choice is already visible in the form when the picker has closed.
  EXPECT_TRUE(o().userAvatarImageView->image().samePixels(ui::imageNamed("avatar_3_large")));
  EXPECT_TRUE(o().customAvatarFrameImageView->isHidden());
}

TEST_F(EditProfileTest, ChoosePhotoOpensTheLibraryForAnAvatar) {
  logInAs(LoginKind::EmailVerified);
  // The library has to be in place before "Choose Photo" is pressed, since that opens it.
  installPhotoLibrary({{"Camera Roll", "a.jpg", 640, 480}});
  openEditor();
  ASSERT_TRUE(ui::testing::tapWithGesture(*o().userAvatarImageView, 1, 1));
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*ui::testing::topActionSheet(), "Choose Photo"));
  ui::testing::pump();
  // Guards the two lines below, which would otherwise follow a null pointer if the choice had not
  // started an import.
  ASSERT_TRUE(editor_->imageImportController());
  EXPECT_TRUE(editor_->imageImportController()->scaleImageForUserAvatar());
  EXPECT_TRUE(editor_->imageImportController()->imgPicker());
  // Cancelling leaves the avatar as it was.
  editor_->imageImportControllerDidCancel();
  // No index and a null image together mean that nothing has been chosen, so a Save at this point
  // would have no new avatar to store.
  EXPECT_FALSE(editor_->selectedAvatarIdx());
  EXPECT_TRUE(editor_->selectedCustomImage().isNull());
}

TEST_F(EditProfileTest, AFacebookPhotoIsCutToItsSquare) {
  // The photo's size, the size it is scaled to and the corner where the 160 by 160 square is cut
  // out of it.
  struct Case {
    double width, height;
    ui::Size scaled;
    ui::Point cut;
  };
  // A portrait photo keeps its upper part, a landscape one its middle.
  const Case cases[] = {{200, 300, {160, 240}, {0, 10}},
                        {400, 200, {320, 160}, {80, 0}},
                        {160, 160, {160, 160}, {0, 0}},
                        {100, 100, {160, 160}, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The shorter side is brought to 160 and the other follows. 200x300 becomes 160x240, and the
    // cut starts at 10, well above the middle position of 40. 400x200 becomes 320x160, with 160 to
    // spare, and the cut starts halfway at 80. 100x100 is enlarged.
    const auto square = EditProfileScreen::facebookSquareFor({c.width, c.height});
    EXPECT_DOUBLE_EQ(square.scaledSize.width, c.scaled.width);
    EXPECT_DOUBLE_EQ(square.scaledSize.height, c.scaled.height);
    EXPECT_DOUBLE_EQ(square.cutOrigin.x, c.cut.x);
    EXPECT_DOUBLE_EQ(square.cutOrigin.y, c.cut.y);
    for (const double scale : {1.0, 2.0}) {
      const auto photo =
          phototest::testPicture(static_cast<int>(c.width), static_cast<int>(c.height));
      const auto cut = EditProfileScreen::squareLargeFacebookProfilePhoto(photo, scale);
      EXPECT_EQ(cut.width(), static_cast<int>(160 * scale));
      EXPECT_EQ(cut.height(), static_cast<int>(160 * scale));
      // The square has 160 or 320 pixels a side, but its own scale is 1 in both cases, unlike the
      // custom sizes, which carry the screen's scale.
      EXPECT_EQ(cut.scale(), 1);
    }
  }
}

TEST_F(EditProfileTest, TheFacebookPhotoIsAskedOfTheSessionAndAnEmptyAnswerChangesNothing) {
  auto facebook = std::make_shared<EditProfileFacebook>();
  ORVFacebookManager::install(facebook);
  logInAs(LoginKind::Facebook);
  openEditor();
  ASSERT_TRUE(ui::testing::tapWithGesture(*o().userAvatarImageView, 1, 1));
  ASSERT_TRUE(
      ui::testing::pressActionSheetButton(*ui::testing::topActionSheet(), "Use Facebook Photo"));
  // Asks for exactly one request, and stops the test if there was none, because pending would then
  // be empty when it is called below.
  ASSERT_EQ(
      facebook->requests,
      (std::vector<std::string>{"/fql?q=SELECT uid, name, pic_big FROM user WHERE uid = me()"}));
  // The picture shown before any answer, kept for comparison with the one shown after the empty
  // answers.
  const auto before = o().userAvatarImageView->image();
  // Two answers without a photo are given to the same completion: a data list with no entries, and
  // an object with no data at all. Neither may change the avatar or leave a custom picture behind.
  facebook->pending(nlohmann::json{{"data", nlohmann::json::array()}}, false);
  facebook->pending(nlohmann::json::object(), true);
  ui::testing::pump();
  EXPECT_TRUE(o().userAvatarImageView->image().samePixels(before));
  EXPECT_FALSE(editor_->selectedCustomImageOriginal());
  // Bytes that arrive make the custom picture from their square.
  const auto bytes = gfx::encodePng(phototest::testPicture(200, 300));
  ASSERT_TRUE(bytes);
  editor_->facebookImageRetrieved(*bytes);
  // The original keeps the photo's width of 200, while the large picture is brought to 67 points,
  // which is 134 pixels at scale 2.
  EXPECT_EQ(editor_->selectedCustomImageOriginal().width(), 200);
  EXPECT_EQ(editor_->selectedCustomImageLarge().width(), 134);
  // Without a valid session nothing is asked.
  facebook->sessionValid = false;
  // The request made earlier is dropped from the log, so that an empty log at the end means that
  // this second attempt asked for nothing.
  facebook->requests.clear();
  editor_->useFacebookPhotoAsAvatar();
  EXPECT_TRUE(facebook->requests.empty());
}

TEST_F(EditProfileTest, TheCustomSizesFollowTheScreensScale) {
  struct Case {
    double scale;
    int small, large;
    double imageScale;
  };
  // The pixels are the points times the scale: 38 and 67 at scale 1, 76 and 134 at scale 2.
  const Case cases[] = {{1, 38, 67, 1}, {2, 76, 134, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    useIdiom(Idiom::Phone);
    // Set before the editor is opened, so the form and the pictures made in it use the same scale.
    ui::Screen::mainScreen().setScale(c.scale);
    logInAs(LoginKind::EmailVerified);
    openEditor();
    editor_->imageImportControllerFinishedWithScaledImage(phototest::testPicture(266, 266));
    EXPECT_EQ(editor_->selectedCustomImage().width(), c.small);
    EXPECT_EQ(editor_->selectedCustomImage().height(), c.small);
    EXPECT_EQ(editor_->selectedCustomImageLarge().width(), c.large);
    EXPECT_EQ(editor_->selectedCustomImage().scale(), c.imageScale);
    EXPECT_EQ(editor_->selectedCustomImageLarge().scale(), c.imageScale);
    // The original is not resized for the screen and has 266 pixels at either scale.
    EXPECT_EQ(editor_->selectedCustomImageOriginal().width(), 266);
    // The avatar shows the 69-point framed picture.
    EXPECT_DOUBLE_EQ(o().userAvatarImageView->image().size().width, 69);
  }
}

// --- Snapshots
// -------------------------------------------------------------------------------------

TEST_F(EditProfileTest, Snapshots) {
  for (const Idiom idiom : ownprofile::kBothIdioms) {
    SCOPED_TRACE(ownprofile::idiomName(idiom));
    useIdiom(idiom);
    auto user = logInAs(LoginKind::EmailVerified);
    user->setAbout("Coffee, tiles and the river. Always looking for a good francesinha.");
    user->setWebsite("ana.example.org");
    user->setLocation("Porto");
    user->setPhone("+351 220 000 000");
    user->setGender(2);
    user->setNewsLetter(true);
    // The values above are test data and not edits, so the user is marked as unchanged before the
    // form opens.
    user->changeCurrentStateToUnchanged();
    openEditor();
    ui::testing::pump();
    EXPECT_THAT(orvtest::textsOnScreen(*window_),
                IsSupersetOf(std::vector<std::string>{
                    ownprofile::kUserName, user->about().value_or("?"), "Logged in with Email"}));
    snapshotFor("edit_profile_email_user");
    if (idiom == Idiom::Phone) {
      // The rest of the form: the contact rows and the newsletter.
      editor_->tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
          {EditProfileScreen::kNewsletterSection, 0}, ui::TableViewScrollPosition::Bottom, false);
      ui::testing::pump();
      EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains("+351 220 000 000"));
      snapshotFor("edit_profile_email_user_bottom");
      // Scrolls back up, because the avatar has to be on screen for the check and the two
      // snapshots that follow.
      editor_->tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
          {EditProfileScreen::kNameSection, 0}, ui::TableViewScrollPosition::Bottom, false);
    }
    editor_->avatarSelectedWithIndex(5);
    ui::testing::pump();
    EXPECT_TRUE(ui::testing::isOnScreen(*o().userAvatarImageView));
    // A copy of the picture of avatar 5, kept to show that the photo chosen next really takes its
    // place.
    const ui::Image avatar = o().userAvatarImageView->image();
    EXPECT_FALSE(avatar.isNull());
    snapshotFor("edit_profile_avatar_5");
    editor_->imageImportControllerFinishedWithScaledImage(phototest::testPicture(266, 266, 0.3));
    ui::testing::pump();
    EXPECT_FALSE(o().userAvatarImageView->image().samePixels(avatar)) << "the photo replaces it";
    snapshotFor("edit_profile_custom_photo");
  }
  // The choice sheet with every entry this system offers (no camera here).
  for (const Idiom idiom : ownprofile::kBothIdioms) {
    SCOPED_TRACE(ownprofile::idiomName(idiom));
    useIdiom(idiom);
    logInAs(LoginKind::Facebook)->setEmail(std::string());
    openEditor();
    ASSERT_TRUE(ui::testing::tapWithGesture(*o().userAvatarImageView, 1, 1));
    // Further entries are allowed, so the check also holds on a system whose sheet offers more,
    // such as a camera.
    EXPECT_THAT(sheetButtons(),
                IsSupersetOf({"Choose Avatar", "Choose Photo", "Use Facebook Photo", "Cancel"}));
    snapshotFor("edit_profile_avatar_choice");
    // Closes the sheet before the next device's round opens its own.
    ui::testing::tapOutsideActionSheet(*ui::testing::topActionSheet());
  }
}

}  // namespace

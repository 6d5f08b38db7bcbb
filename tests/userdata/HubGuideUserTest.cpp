// The Hub's users as the guide's lists show them: one guide user per record
// while it is held, nothing for records that are no Hub users, and the
// picture: the user record's own (framed custom picture or avatar), else the
// default avatar.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "UserDataTestSupport.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubUser.h"
#include "places/ORVHubUserRecord.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/ImageNamed.h"
#include "support/PackageResources.h"
#include "userdata/ui/ORVHubGuideUser.h"

namespace {

// A user record of another kind.
class OtherUserRecord final : public ORVHubUserRecord {
 public:
  // Has valid ids on purpose: that no guide user is made for it must come from its type and not
  // from missing data.
  std::optional<std::int64_t> id() const override { return 7; }
  std::optional<std::int64_t> hubID() const override { return 70; }
};

class HubGuideUserTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    // The images are linked once the base class has set up its directories. The cache is cleared
    // afterwards, so that lookups made earlier by name don't hide the linked files.
    orvtest::linkPackageImages(resourcesDirectory());
    ui::clearImageCache();
  }
  void TearDown() override {
    // Both the image cache and the installed services outlive a single test, so they are put back
    // here for the next one.
    ui::clearImageCache();
    ORVGuideServices::reset();
    UserDataTest::TearDown();
  }

  // A new record on each call, even for the same name, with nothing but the name set.
  static std::shared_ptr<ORVHubUser> author(const std::string& name) {
    auto user = ORVHubUser::initFromHub();
    user->setName(name);
    return user;
  }
};

TEST_F(HubGuideUserTest, EachHubUserHasOneGuideUserWhileItIsHeld) {
  const auto rui = author("Rui Costa");
  const auto eva = author("Eva Lima");
  // Set on one user only, so the false for the other shows that the flag is read from each record.
  eva->setIAmFollowingThisUser(true);
  auto first = ORVHubGuideUser::forUser(rui);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "Rui Costa");
  EXPECT_FALSE(first->mainUser());
  EXPECT_FALSE(first->following());
  // The guide compares a rating's author with the chosen friend by object.
  EXPECT_EQ(ORVHubGuideUser::forUser(rui), first);
  const auto other = ORVHubGuideUser::forUser(eva);
  ASSERT_TRUE(other);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->name(), "Eva Lima");
  EXPECT_TRUE(other->following());

  // Released, it is made again for the same record.
  const std::weak_ptr<ORVGuideUser> gone = first;
  first.reset();
  EXPECT_TRUE(gone.expired());
  const auto again = ORVHubGuideUser::forUser(rui);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name(), "Rui Costa");

  EXPECT_EQ(ORVHubGuideUser::forUser(std::make_shared<OtherUserRecord>()), nullptr);
  EXPECT_EQ(ORVHubGuideUser::forUser(nullptr), nullptr);
}

TEST_F(HubGuideUserTest, TheGuideSeesHubUsersOnlyThroughTheInstalledAdapter) {
  const auto rui = author("Rui Costa");
  // Before an adapter is installed the guide gets null even for a real Hub user; after it, the
  // same call gives the guide user.
  EXPECT_EQ(ORVGuideServices::current().guideUser(rui), nullptr)
      << "a Hub user record is no guide user itself";
  ORVGuideServices services;
  services.guideUser = &ORVHubGuideUser::forUser;
  ORVGuideServices::install(services);
  const auto shown = ORVGuideServices::current().guideUser(rui);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->name(), "Rui Costa");
}

TEST_F(HubGuideUserTest, ThePictureIsTheUsersOwnElseTheDefaultAvatar) {
  // Sized 6 by 4, unlike the 40 by 40 frame, so the size of the result tells whether it was
  // framed.
  const ui::Image custom = ui::imageWithColor(ui::Color::rgb(0.8, 0.1, 0.1), ui::Size{6, 4}, 1);
  const auto png = gfx::encodePng(custom);
  ASSERT_TRUE(png);
  const ui::Image avatar = ui::imageNamed("avatar_255.png");
  ASSERT_TRUE(avatar) << "the package's default avatar";
  const ui::Image avatar3 = ui::imageNamed("avatar_3.png");
  ASSERT_TRUE(avatar3);
  enum class Shows { Framed, Default, Avatar3 };
  // Half a PNG must fall back to the default avatar like a missing one. The standard avatar 3 also
  // has picture bytes stored, which must be ignored in favour of avatar_3.png.
  const struct {
    const char* name;
    std::optional<std::int64_t> standardPicture;
    std::optional<std::string> bytes;
    Shows shows;
  } cases[] = {
      {"custom picture", ORVHubUser::kCustomPicture, *png, Shows::Framed},
      {"custom, nothing stored yet", ORVHubUser::kCustomPicture, std::nullopt, Shows::Default},
      {"custom, cut short", ORVHubUser::kCustomPicture, png->substr(0, png->size() / 2),
       Shows::Default},
      {"a standard avatar", 3, *png, Shows::Avatar3},
      {"no picture", ORVHubUser::kNoPicture, std::nullopt, Shows::Default},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto user = author("Ana");
    user->setStandardPicture(c.standardPicture);
    user->setPicture(c.bytes);
    // The guide user lives only for this statement; the image is held by value and stays usable.
    const ui::Image image = ORVHubGuideUser::forUser(user)->userImage();
    // The guide shows what the record shows.
    EXPECT_TRUE(image.samePixels(user->userImage()));
    switch (c.shows) {
      case Shows::Framed:
        EXPECT_EQ(image.size(), (ui::Size{40, 40})) << "the custom picture in its frame";
        // The size alone would not rule out a default avatar of 40 by 40, so the pixels are
        // compared as well.
        EXPECT_FALSE(image.samePixels(avatar));
        break;
      case Shows::Default:
        EXPECT_TRUE(image.samePixels(avatar));
        break;
      case Shows::Avatar3:
        EXPECT_TRUE(image.samePixels(avatar3));
        break;
    }
  }
}

}  // namespace

/*
 * Handles the avatar command, which writes one stored user's small and large pictures to PNG files
 * at screen scales 1, 2 and 3. The run checks that the local id has a User row, prints what the
 * user shows, then for each scale sets the main screen's scale, clears the image cache and asks
 * the user for both images again. The single output name gives six file names through a suffix put
 * before the extension. The run reads its words without testing them, so the well-formed check has
 * to pass first.
 */
#include "orvane-hub/Avatars.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"

namespace orvhubtool {

namespace {

// "dir/name.png" with `suffix` before the extension: "dir/name_large@2x.png".
std::string fileNamed(const std::string& png, const std::string& suffix) {
  const auto slash = png.find_last_of('/');
  const auto dot = png.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return png + suffix + ".png";
  }
  return png.substr(0, dot) + suffix + png.substr(dot);
}

// What the user shows: its avatar, or its custom picture.
std::string describePicture(const ORVHubUser& user) {
  const auto number = user.standardPicture();
  if (!number) return "no avatar number";
  if (*number != ORVHubUser::kCustomPicture) return "avatar " + std::to_string(*number);
  std::string text = "custom picture";
  const auto small = user.picture();
  const auto large = user.pictureLarge();
  text += small ? ", small " + std::to_string(small->size()) + " bytes" : ", no small bytes";
  text += large ? ", large " + std::to_string(large->size()) + " bytes" : ", no large bytes";
  if (user.needUserImageDownload()) text += ", small to fetch";
  if (user.needUserLargeImageDownload()) text += ", large to fetch";
  return text;
}

}  // namespace

bool isAvatarsCommand(const std::vector<std::string>& words) {
  return !words.empty() && words[0] == "avatar";
}

bool avatarsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine&) {
  return words.size() == 4 && base::CommandLine::parseWholeNumber(words[1]) && words[2] == "-o" &&
         !words[3].empty();
}

int runAvatarsCommand(const std::vector<std::string>& words, const base::CommandLine&) {
  const std::int64_t localId = *base::CommandLine::parseWholeNumber(words[1]);
  const std::string& png = words[3];
  std::optional<std::int64_t> stored;
  // The row is looked up before a user object is made, so an unknown id ends with 1 here.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    stored = db.queryInt64("select user_id from User where user_id=?", {localId});
  });
  if (!stored) {
    std::fprintf(stderr, "orvane-hub: no user of local id %lld\n", static_cast<long long>(localId));
    return 1;
  }
  const auto user = ORVHubUser::initWithLocalID(localId);
  std::printf("user %lld (%s): %s\n", static_cast<long long>(localId),
              user->name().value_or("-").c_str(), describePicture(*user).c_str());
  for (int scale = 1; scale <= 3; ++scale) {
    ui::Screen::mainScreen().setScale(scale);
    // The images are looked up again for the screen's scale.
    ui::clearImageCache();
    const std::string atScale = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
    // Both images are asked for while this array is built, so the scale must be set and the cache
    // cleared by then.
    const struct {
      const char* size;
      std::string suffix;
      ui::Image image;
    } pictures[] = {{"small", atScale, user->userImage()},
                    {"large", "_large" + atScale, user->userImageLarge()}};
    for (const auto& picture : pictures) {
      const std::string file = fileNamed(png, picture.suffix);
      // The null test comes first, so a missing image never reaches the writer. The first failure
      // ends the run; files already written stay.
      if (picture.image.isNull() || !gfx::writePngFile(picture.image, file)) {
        std::fprintf(stderr, "orvane-hub: the %s picture at scale %d was not written\n",
                     picture.size, scale);
        return 1;
      }
      std::printf("scale %d %s: %dx%d pixels, %g points, %s\n", scale, picture.size,
                  picture.image.width(), picture.image.height(), picture.image.size().width,
                  file.c_str());
    }
  }
  return 0;
}

}  // namespace orvhubtool

/*
 * Gathers the package's picture groups into one list and turns such a list into PNG files, three
 * per picture. An entry with a render function makes its own finished image; any other is drawn in
 * points on a fresh bitmap, and both ways meet in one write step. No state is kept between calls,
 * so the list handed over decides what is written. The first failure ends the run, and files
 * written before it stay in the directory.
 */
#include "orvane-images/PackageImages.h"

#include <cmath>

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"

namespace packageimages {

ImageList allImages() {
  ImageList images = mapMarkerImages();
  // Each group's list is a temporary that lives until its loop ends, so its entries can be moved
  // out rather than copied. The order here is the order of writing, and so decides which failure
  // is reported first.
  for (auto& image : indicatorImages()) images.push_back(std::move(image));
  for (auto& image : mapCellImages()) images.push_back(std::move(image));
  for (auto& image : mapScreenImages()) images.push_back(std::move(image));
  for (auto& image : browserImages()) images.push_back(std::move(image));
  for (auto& image : avatarImages()) images.push_back(std::move(image));
  for (auto& image : guideImages()) images.push_back(std::move(image));
  for (auto& image : listScreenImages()) images.push_back(std::move(image));
  for (auto& image : articleImages()) images.push_back(std::move(image));
  for (auto& image : placeScreenImages()) images.push_back(std::move(image));
  for (auto& image : guideStartImages()) images.push_back(std::move(image));
  for (auto& image : placePhotoImages()) images.push_back(std::move(image));
  for (auto& image : savedPlacesImages()) images.push_back(std::move(image));
  for (auto& image : accountImages()) images.push_back(std::move(image));
  for (auto& image : photoAlbumImages()) images.push_back(std::move(image));
  for (auto& image : friendFinderImages()) images.push_back(std::move(image));
  for (auto& image : discoveryPagerImages()) images.push_back(std::move(image));
  for (auto& image : discoveryTopPlacesImages()) images.push_back(std::move(image));
  for (auto& image : profileImages()) images.push_back(std::move(image));
  for (auto& image : ratingPlacesImages()) images.push_back(std::move(image));
  for (auto& image : ratingMarkImages()) images.push_back(std::move(image));
  for (auto& image : ratingDetailImages()) images.push_back(std::move(image));
  for (auto& image : ownProfileRowImages()) images.push_back(std::move(image));
  for (auto& image : notificationSettingsImages()) images.push_back(std::move(image));
  for (auto& image : notificationListImages()) images.push_back(std::move(image));
  for (auto& image : optInImages()) images.push_back(std::move(image));
  for (auto& image : sharingImages()) images.push_back(std::move(image));
  for (auto& image : hotelFilterImages()) images.push_back(std::move(image));
  for (auto& image : storeImages()) images.push_back(std::move(image));
  for (auto& image : settingsImages()) images.push_back(std::move(image));
  for (auto& image : tutorialImages()) images.push_back(std::move(image));
  for (auto& image : sideMenuImages()) images.push_back(std::move(image));
  return images;
}

// The path is built from the name alone, so names have to be unique across all groups. An empty
// list still creates the directory and succeeds.
citygen::Status writeImages(const ImageList& images, const std::string& directory) {
  if (!base::files::createDirectories(directory)) {
    return citygen::Status::failure("cannot create " + directory);
  }
  for (const PackageImage& image : images) {
    for (int density = 1; density <= 3; ++density) {
      gfx::Image drawn;
      // When render is set, draw is ignored and may be null; without render, draw must be set,
      // since calling an empty std::function throws.
      if (image.render) {
        citygen::Status status;
        drawn = image.render(density, status);
        if (!status.ok()) return status;
      } else {
        // Rounding gives whole pixels for fractional sizes: 10.5 points become 11 pixels at
        // density 1 and 32 at density 3 (31.5 rounded up).
        const int w = static_cast<int>(std::lround(image.size.width * density));
        const int h = static_cast<int>(std::lround(image.size.height * density));
        auto context = gfx::BitmapContext::create(w, h, gfx::BitmapFormat::PremultipliedRGBA);
        if (!context) return citygen::Status::failure(image.name + ": no bitmap");
        // The scale must be set before drawing, because draw works in points: a 34 by 34 image at
        // density 3 fills 102 by 102 pixels.
        context->scaleCTM(density, density);
        image.draw(*context);
        drawn = context->makeImage(density);
      }
      const std::string suffix = density == 1 ? "" : "@" + std::to_string(density) + "x";
      const std::string file = base::files::join(directory, image.name + suffix + ".png");
      // This also catches a null image from render whose status was still ok.
      if (drawn.isNull() || !gfx::writePngFile(drawn, file)) {
        return citygen::Status::failure("cannot write " + file);
      }
    }
  }
  return {};
}

}  // namespace packageimages

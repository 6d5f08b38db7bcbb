// orvane-images --out DIR --categories FILE --style FILE --category-icons FILE [--fonts FILE]
//
// Draws the images of the application package that the program makes
// itself (markers, chevrons, loading indicators, category icons) at 1x, 2x
// and 3x into DIR. The build runs it into share/orvane/images.
#include <cstdio>
#include <string>

#include "orvane-images/PackageImages.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/gfx/Font.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-images --out DIR --categories FILE --style FILE --category-icons FILE "
    "[--fonts FILE]\n";

int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv);
  const auto out = args.value("out");
  packageimages::CategoryIconInputs inputs;
  inputs.categoriesPath = args.value("categories", "");
  inputs.stylePath = args.value("style", "");
  inputs.iconTablePath = args.value("category-icons", "");
  if (!args.error().empty() || !out || inputs.categoriesPath.empty() || inputs.stylePath.empty() ||
      inputs.iconTablePath.empty() || !args.positional().empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  if (const auto fonts = args.value("fonts")) gfx::Font::setFontTablePath(*fonts);
  packageimages::ImageList images = packageimages::allImages();
  citygen::Status status = packageimages::categoryIcons(inputs, images);
  if (status.ok()) status = packageimages::writeImages(images, *out);
  if (!status.ok()) {
    std::fprintf(stderr, "orvane-images: %s\n", status.error().c_str());
    return 1;
  }
  std::printf("orvane-images: %zu images at 1x, 2x and 3x in %s\n", images.size(), out->c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-images", [&] { return run(argc, argv); });
}

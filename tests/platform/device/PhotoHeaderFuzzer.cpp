// Feeds arbitrary files to the photo library's header scan: the bytes are
// written as a picture of an album and the library asked for its asset. The
// first byte picks a JPEG or PNG signature before the rest, so that the scan
// reaches past it quickly. Nothing may crash; an asset offered has a size
// within the pixel limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageIO.h"
#include "support/FuzzScratch.h"

namespace {

struct Album {
  orvtest::FuzzScratch scratch{"photo-header-fuzz"};
  std::string library = scratch.path();
  std::string picture;

  Album() {
    const std::string album = library + "/Holidays";
    if (!base::files::createDirectories(album)) std::abort();
    picture = album + "/picture.jpg";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  static const Album album;
  static const device::PhotoLibrary library(album.library);
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      bytes.insert(0, "\x89PNG\r\n\x1a\n", 8);
      break;
    case 1:
      bytes.insert(0, "\xff\xd8\xff", 3);
      break;
    default:
      break;
  }
  if (!base::files::writeFileAtomically(album.picture, bytes)) std::abort();
  const auto asset = library.assetForURL("assets-library://" + album.picture);
  if (asset && (asset->width() <= 0 || asset->height() <= 0 ||
                asset->height() > gfx::kMaxOutsidePicturePixels / asset->width())) {
    std::abort();
  }
  return 0;
}

// Feeds arbitrary bytes to the image decoders and the metadata readers. The
// first byte picks how the rest is framed, so that the fuzzer reaches past
// the signature checks quickly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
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
  const gfx::Image img = gfx::decodeImage(bytes);
  if (!img.isNull() && (img.width() <= 0 || img.height() <= 0)) __builtin_trap();
  // A JPEG decoded at a reduced size, as for a page's picture on a screen.
  const double shown = 1 + data[0] % 64;
  const gfx::Image reduced = gfx::decodeImageForWidth(bytes, 1 << 22, shown);
  if (!reduced.isNull() && (reduced.width() <= 0 || reduced.height() <= 0)) __builtin_trap();
  (void)gfx::readJpegProperties(bytes);
  (void)gfx::readPngHeader(bytes);
  return 0;
}

// Feeds arbitrary geometry blobs of the add-on database to their decoder,
// with and without a transform. The first byte of a blob is its type, so the
// fuzzer reaches every geometry kind at once.
#include <cstddef>
#include <cstdint>

#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/orvwbk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const orvane::CoordTransformDouble transform(
      256, 256, orvane::Envelope<double>(-1e9, -1e9, 1e9, 1e9));
  for (const orvane::CoordTransformDouble* t :
       {&transform, static_cast<decltype(&transform)>(nullptr)}) {
    orvane::feature f(1, 1, -2);
    if (orvane::orvwbk::from_wkb(f, data, size, t) == orvane::orvwbk::OK) {
      orvane::geometry* g = f.get_geometry();
      if (!g) __builtin_trap();
      double x = 0;
      double y = 0;
      g->label_position(x, y);
      g->rewind(0);
      while (g->vertex(x, y)) {
      }
    }
  }
  return 0;
}

// orvane-photos: prints the albums of a photo library folder with their
// counts, or the photos of one album that a place photo may be.
#include <cstdio>

#include "platform/base/ProgramMain.h"

namespace {

int run(int, char**) {
  std::fprintf(stderr, "usage: orvane-photos --photos DIR albums | photos ALBUM\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-photos", [&] { return run(argc, argv); });
}

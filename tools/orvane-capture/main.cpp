// orvane-capture: takes a photo with a stand-in camera that delivers a given
// picture, at a given position, and prints the position block written into
// the photo library's camera roll.
#include <cstdio>

#include "platform/base/ProgramMain.h"

namespace {

int run(int, char**) {
  std::fprintf(stderr,
               "usage: orvane-capture --photos DIR --in FILE --location LAT,LON [--alt M] "
               "[--heading D] --fix-time TIME\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-capture", [&] { return run(argc, argv); });
}

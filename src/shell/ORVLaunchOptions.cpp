/*
 * Turns a parsed command line into the start-up values from which ORVShellSetup configures the
 * shell. The options are read in a fixed order and the first malformed value ends the reading with
 * a failure, so a caller gets a complete set or none. An option left out stays unset, except that
 * storage and resources become empty strings. The usage text is a separate literal, to be kept in
 * step with the reading code by hand.
 */
#include "shell/ORVLaunchOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/base/CommandLine.h"
#include "platform/device/DeviceFacts.h"

base::Result<ORVLaunchOptions> ORVLaunchOptions::fromCommandLine(
    const base::CommandLine& commandLine) {
  // No option fills userDefaultsPath; while it is unset, ORVShellSetup derives the settings file
  // from the storage directory and the bundle identifier.
  ORVLaunchOptions options;
  if (auto id = commandLine.value("bundle-id")) {
    if (id->empty()) {
      return base::Status::failure("--bundle-id needs an identifier");
    }
    options.bundleIdentifier = *id;
  }
  options.storage = commandLine.value("storage", "");
  options.resources = commandLine.value("resources", "");
  if (auto idiom = commandLine.value("idiom")) {
    // Parsing serves only as a check here: the text itself is stored, and ORVShellSetup parses it
    // again.
    if (!device::parseIdiom(*idiom)) {
      return base::Status::failure("--idiom must be phone or tablet, not \"" + *idiom + "\"");
    }
    options.idiom = *idiom;
  }
  if (auto scale = commandLine.value("scale")) {
    // strtod reports overflow through errno but does not clear it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(scale->c_str(), &end);
    // "2x" fails because parsing stops before the end of the text. Empty text needs its own test,
    // since there `end` already equals the end. isfinite is needed for "nan", which strtod accepts
    // and which passes both range comparisons.
    if (scale->empty() || errno != 0 || end != scale->c_str() + scale->size() ||
        !std::isfinite(value) || value <= 0 || value > 8) {
      return base::Status::failure("--scale must be a number above 0 and at most 8, not \"" +
                                   *scale + "\"");
    }
    options.scale = value;
  }
  if (auto location = commandLine.value("location")) {
    options.location = device::parseCoordinate(*location);
    if (!options.location) {
      return base::Status::failure(
          "--location must be LAT,LON in degrees (latitude -90..90, longitude -180..180), not \"" +
          *location + "\"");
    }
  }
  if (auto network = commandLine.value("network")) {
    options.network = net::parseNetworkStatusName(*network);
    if (!options.network) {
      return base::Status::failure("--network must be wifi, cellular or none, not \"" + *network +
                                   "\"");
    }
  }
  if (auto photos = commandLine.value("photos")) {
    if (photos->empty()) return base::Status::failure("--photos needs a folder");
    options.photos = *photos;
  }
  // The remaining values are taken as they stand. An empty --machine still counts as given and
  // replaces the detected string.
  if (auto machine = commandLine.value("machine")) options.machine = *machine;
  if (auto version = commandLine.value("system-version")) options.systemVersion = *version;
  if (auto interface = commandLine.value("interface")) options.networkInterface = *interface;
  if (auto step = commandLine.value("test-kill-at")) options.killAtStep = *step;
  if (auto step = commandLine.value("test-fail-writes-at")) options.failWritesAtStep = *step;
  return options;
}

const char* ORVLaunchOptions::usage() {
  // The defaults quoted here are not set by fromCommandLine, which leaves such options unset; a
  // change of default elsewhere has to be repeated in this text.
  return "  --bundle-id ID        run as the edition of this bundle identifier\n"
         "  --storage DIR         keep every writable file below DIR\n"
         "  --resources DIR       the application package (default: share/orvane)\n"
         "  --idiom phone|tablet  the device idiom (default phone)\n"
         "  --scale N             the screen scale (default 2)\n"
         "  --location LAT,LON    a fixed position, in degrees\n"
         "  --network wifi|cellular|none\n"
         "                        a fixed network status (default: the live one)\n"
         "  --photos DIR          the photo library: one subfolder an album, \"Camera Roll\"\n"
         "                        the camera's (default: the user's pictures folder)\n"
         "  --machine TEXT        the hardware machine string (default: uname)\n"
         "  --system-version V    the system version (default 8.0)\n"
         "  --interface NAME      the network interface of the device identifier\n"
         "  --test-kill-at STEP   (tests) end with SIGKILL at the named step\n"
         "  --test-fail-writes-at STEP\n"
         "                        (tests) every file and database write fails from the step on\n";
}

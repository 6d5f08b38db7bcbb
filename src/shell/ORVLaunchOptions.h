#pragma once

#include <optional>
#include <string>

#include "platform/base/Status.h"
#include "platform/device/Location.h"
#include "platform/net/ReachabilityMonitor.h"

namespace base {
class CommandLine;
}

// The start-up values a program hands to the shell (from its command line):
//   --bundle-id ID       the bundle identifier, instead of the information file's
//   --storage DIR        all writable files below DIR
//   --resources DIR      the application package
//   --idiom phone|tablet --scale N
//   --location LAT,LON   a fixed position that behaves like a received fix
//   --network wifi|cellular|none  a fixed network status instead of the live one
//   --photos DIR         the folder of the device's photo library
// and, for tests and demos, the machine string, the system version, the
// network interface that stands for "en0" and the user-defaults file, and
// the test seams --test-kill-at STEP and --test-fail-writes-at STEP.
struct ORVLaunchOptions {
  std::optional<std::string> bundleIdentifier;
  std::string storage;
  std::string resources;
  std::optional<std::string> idiom;
  std::optional<double> scale;
  std::optional<device::Coordinate> location;
  std::optional<net::NetworkStatus> network;
  // The photo library's folder (without it the program reads the user's
  // pictures folder).
  std::optional<std::string> photos;
  std::optional<std::string> machine;
  std::optional<std::string> systemVersion;
  std::optional<std::string> networkInterface;
  std::optional<std::string> userDefaultsPath;
  // Test seams (base::teststeps): the step at which the program kills
  // itself, and the one from which every write fails.
  std::optional<std::string> killAtStep;
  std::optional<std::string> failWritesAtStep;

  // Reads the options named above from a parsed command line (the names:
  // bundle-id, storage, resources, idiom, scale, location, network, photos,
  // machine, system-version, interface, test-kill-at, test-fail-writes-at); a
  // malformed value is a failure that says which.
  static base::Result<ORVLaunchOptions> fromCommandLine(const base::CommandLine& commandLine);
  // The usage text of those options, for a program's --help.
  static const char* usage();
};

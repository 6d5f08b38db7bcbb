#pragma once

#include <memory>
#include <string>

#include "platform/base/Status.h"

struct ORVLaunchOptions;
namespace device {
class LocationProvider;
}

// The one configuration entry point of the shell. A program calls configure()
// once at start-up on the main thread, before any other shell service;
// tests call it (or resetCachesForTesting()) between cases.
//
// configure():
//  1. computes and creates the storage, caches and temporary directories
//     (base::setPaths);
//  2. loads the application package's information file with the bundle
//     identifier override;
//  3. opens the user defaults (UserDefaults::standard()) at
//     "<storage>/Preferences/<bundle id>.json" with --storage, else
//     "$XDG_CONFIG_HOME/orvane/<bundle id>.json", unless a path is given;
//  4. sets the device facts (given values over the detected ones);
//  5. chooses the location provider: a fixed position when given, else the
//     no-fix provider;
//  6. fixes the status of the reachability monitors made afterwards to the
//     given network, or leaves them live without one;
//  7. forgets every cached shell value.
// Fails, saying why, when a directory cannot be created.
class ORVShellSetup {
 public:
  ORVShellSetup() = delete;

  static base::Status configure(const ORVLaunchOptions& options);

  // The provider that ORVCLLocation::sharedInstance() creates its manager with.
  static std::shared_ptr<device::LocationProvider> makeLocationProvider();
  // Tests: the next shared location service is built on this provider.
  static void setLocationProviderForTesting(std::shared_ptr<device::LocationProvider> provider);

  // Forgets the cached values of ORVAppType, ORVDeviceInformationSingleton,
  // ORVDocumentStorage and the localisation tables, and drops the shared
  // location service. Main thread, while no other thread uses the shell.
  static void resetCachesForTesting();
};

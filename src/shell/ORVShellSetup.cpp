#include "shell/ORVShellSetup.h"

#include <cstdlib>
#include <exception>
#include <mutex>

#include <malloc.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/Mutex.h"
#include "platform/base/Paths.h"
#include "platform/base/TestSteps.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/FixedLocationProvider.h"
#include "platform/device/NoFixLocationProvider.h"
#include "platform/net/ReachabilityMonitor.h"
#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVConfigurationError.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVLocalization.h"

namespace {

base::Mutex setupMutex;
std::optional<device::Coordinate> fixedCoordinate ORV_GUARDED_BY(setupMutex);
std::shared_ptr<device::LocationProvider> providerForTesting ORV_GUARDED_BY(setupMutex);

std::string defaultsDirectory(const std::string& storage) {
  if (!storage.empty()) return base::files::join(base::files::normalize(storage), "Preferences");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return base::files::join(config, "orvane");
  const char* home = std::getenv("HOME");
  return base::files::join(home && *home ? home : "/tmp", ".config/orvane");
}

// Keeps freed memory in the allocator for the next use. The map draws each
// tile into fresh bitmaps of a megabyte or more (the tile, the layer's tile,
// the window's frame); by default the allocator hands such blocks back to
// the system when they are freed and takes new ones for the next tile, and
// the first touch of every new page costs a page fault (on a first map
// frame, a fifth of the drawing threads' time went into faulting bitmap
// pages in). Blocks up to 16 MB now come from the heap, which keeps up to
// 64 MB free before it shrinks and grows by 16 MB at least. tcmalloc keeps
// them once set up (see base::configureAllocator()).
void keepFreedMemoryForReuse() {
#if defined(ORV_TCMALLOC)
  base::configureAllocator();
#else
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}

}  // namespace

base::Status ORVShellSetup::configure(const ORVLaunchOptions& options) {
  keepFreedMemoryForReuse();
  base::Paths paths =
      base::Paths::compute(options.storage, options.resources, base::executablePath());
  if (!paths.createDirectories()) {
    return base::Status::failure("cannot create the storage directories below " + paths.documents);
  }
  base::setPaths(paths);

  ORVApplicationBundle::loadMainBundle(paths.resources, options.bundleIdentifier);

  std::string defaultsPath;
  if (options.userDefaultsPath) {
    defaultsPath = *options.userDefaultsPath;
  } else {
    std::string directory = defaultsDirectory(options.storage);
    if (!base::files::createDirectories(directory, base::files::kOwnerOnlyDirectoryMode)) {
      return base::Status::failure("cannot create the settings directory " + directory);
    }
    std::string identifier =
        ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleIdentifier").value_or("orvane");
    // The identifier names a file: keep only characters that cannot leave the directory.
    for (char& c : identifier) {
      bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == '_';
      if (!plain) c = '_';
    }
    if (identifier.find_first_not_of('.') == std::string::npos) identifier = "orvane";
    defaultsPath = base::files::join(directory, identifier + ".json");
  }
  base::UserDefaults::standard().open(defaultsPath);

  device::DeviceFacts facts = device::DeviceFacts::detect();
  if (options.machine) facts.machine = *options.machine;
  if (options.systemVersion) facts.systemVersion = *options.systemVersion;
  if (options.networkInterface) facts.networkInterface = *options.networkInterface;
  if (options.idiom) {
    if (auto idiom = device::parseIdiom(*options.idiom)) facts.idiom = *idiom;
  }
  if (options.scale) facts.scale = *options.scale;
  device::setFacts(facts);
  if (options.killAtStep) base::teststeps::killAt(*options.killAtStep);
  if (options.failWritesAtStep) base::teststeps::failWritesFrom(*options.failWritesAtStep);

  {
    base::LockGuard lock(setupMutex);
    fixedCoordinate = options.location;
  }
  net::ReachabilityMonitor::setFixedStatus(options.network);
  resetCachesForTesting();
  return base::Status();
}

std::shared_ptr<device::LocationProvider> ORVShellSetup::makeLocationProvider() {
  base::LockGuard lock(setupMutex);
  if (providerForTesting) return providerForTesting;
  if (fixedCoordinate) return std::make_shared<device::FixedLocationProvider>(*fixedCoordinate);
  return std::make_shared<device::NoFixLocationProvider>();
}

void ORVShellSetup::setLocationProviderForTesting(
    std::shared_ptr<device::LocationProvider> provider) {
  {
    base::LockGuard lock(setupMutex);
    providerForTesting = std::move(provider);
  }
  ORVCLLocation::resetSharedInstanceForTesting();
}

void ORVShellSetup::resetCachesForTesting() {
  ORVAppType::resetForTesting();
  ORVDeviceInformationSingleton::resetForTesting();
  ORVDocumentStorage::resetForTesting();
  ORVLocalization::resetForTesting();
  ORVCLLocation::resetSharedInstanceForTesting();
}

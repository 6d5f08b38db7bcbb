// orvane-info: prints what the shell knows about the edition, the device, the
// languages and the storage of a start with the given options.
#include <cstdio>
#include <string>

#include "platform/base/CommandLine.h"
#include "platform/base/Paths.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/device/DeviceFacts.h"
#include "platform/net/ReachabilityMonitor.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVGuideConfigurationFactory.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

// Prints one labelled line for each fact to standard output, while usage and errors go to standard
// error. The command line becomes launch options, the options configure the shell, and only then
// are the edition, device, language and storage classes asked for their values. Guide details are
// printed for a guide edition only, and a location only when the options carry one. The exit code
// is 0 for success or a request for help, 2 for a wrong command line and 1 when the shell cannot
// be configured.
const char* yesNo(bool value) {
  return value ? "yes" : "no";
}

// Pads the label to 22 columns so that the values line up; a longer label is printed whole and
// pushes its value to the right.
void line(const char* label, const std::string& value) {
  std::printf("%-22s %s\n", label, value.c_str());
}

void usage() {
  std::fprintf(stderr, "usage: orvane-info [options]\n%s", ORVLaunchOptions::usage());
}

int run(int argc, char** argv) {
  base::CommandLine commandLine(argc, argv, {"help"});
  // Help, a parse error and stray arguments all end here, since the tool takes options only. A
  // parse error is named before the usage text.
  if (!commandLine.error().empty() || commandLine.has("help") ||
      !commandLine.positional().empty()) {
    if (!commandLine.error().empty()) {
      std::fprintf(stderr, "orvane-info: %s\n", commandLine.error().c_str());
    }
    usage();
    return commandLine.has("help") ? 0 : 2;
  }
  auto options = ORVLaunchOptions::fromCommandLine(commandLine);
  if (!options) {
    std::fprintf(stderr, "orvane-info: %s\n", options.error().c_str());
    usage();
    return 2;
  }
  // The location lines further down pump the main run loop on this thread, so it has to be bound
  // first.
  base::RunLoop::bindMainToCurrentThread();
  // A failure here returns 1, not 2, because the command line itself was already accepted.
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-info: %s\n", configured.error().c_str());
    return 1;
  }

  using Device = ORVDeviceInformationSingleton;
  line("bundle identifier", Device::getAppIdentifier().value_or("(none)"));
  std::int32_t edition = ORVAppType::appType();
  line("edition", std::to_string(edition));
  line("guide edition", yesNo(ORVAppType::isGuideApp()));
  line("map download", yesNo(ORVAppType::supportMapDownload()));
  line("metro card", yesNo(ORVAppType::hasMetroCard()));
  line("beta", yesNo(ORVAppType::isBetaVersion()));
  line("catalogue file", ORVAppConfigurationFactory::mapListDownloadFile());
  line("web analytics id", ORVAppConfigurationFactory::webAnalyticsTrackingID());
  line("event analytics token", ORVAppConfigurationFactory::eventAnalyticsTrackingID());
  if (ORVAppType::isGuideApp()) {
    line("guide directory", ORVGuideConfigurationFactory::rootDirectory());
    // Without a map file the label is printed with an empty value, unlike the lines that say
    // "(none)".
    line("guide map file", ORVGuideConfigurationFactory::sqlMapFile().value_or(""));
    line("guide map id", std::to_string(ORVGuideConfigurationFactory::mapID()));
    line("guide title", ORVGuideConfigurationFactory::rootTile());
  }
  auto info = Device::getDeviceInformation();
  device::DeviceFacts facts = device::facts();
  line("device", info.deviceString + " (model " + std::to_string(info.device) + ", " +
                     facts.modelName() + ")");
  line("idiom", facts.idiom == device::Idiom::Tablet ? "tablet" : "phone");
  line("system version", facts.systemVersion);
  line("user agent", Device::UserAgent().value_or("(none)"));
  line("interface language", Device::currentUserLanguageString());
  line("content language", Device::getSupportedLanguageString() + " (" +
                               std::to_string(Device::getSupportedLanguage()) + ")");
  // This fact is a plain string, so a missing interface shows as empty text and is tested that
  // way.
  line("network interface", facts.networkInterface.empty() ? "(none)" : facts.networkInterface);
  const auto reachability = net::ReachabilityMonitor::reachabilityForInternetConnection();
  line("network", net::networkStatusName(reachability->currentReachabilityStatus()));
  line("device identifier", Device::unqiuetDeviceDistinctID().value_or("(none)"));
  line("resources", base::paths().resources);
  line("storage", ORVDocumentStorage::storagePath());
  line("caches", base::paths().caches);
  line("temporary", base::paths().temporary);
  if (options->location) {
    auto location = ORVCLLocation::sharedInstance();
    // The order matters: updates are started, one pump lets work waiting on the main loop run, and
    // then the position is read. If none has arrived by then, the line says "(none)".
    location->startUpdatingLocation();
    base::RunLoop::main().pump();
    auto text = location->currentLocationWith2DigitsAsString();
    line("location", text ? text->lat + "," + text->lon : "(none)");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-info", [&] { return run(argc, argv); });
}

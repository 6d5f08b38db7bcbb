/*
 * Builds the URL of the web help page from a configured host or package folder, a fixed page path
 * and an escaped query that names the application, its version and the language.
 */
#include "menu/settings/ORVWebHelpUtil.h"

#include <optional>
#include <string>

#include "booking/ORVBookingLinkText.h"
#include "platform/base/Files.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVPackageAddress.h"

std::optional<std::string> ORVWebHelpUtil::webBasedHelpURL() {
  auto host = ORVApplicationBundle::stringForInfoDictionaryKey(kHelpHostKey);
  if (!host) return std::nullopt;
  const auto last = host->find_last_not_of(" \t/");
  const auto first = host->find_first_not_of(" \t");
  // A character found from the end means that first is valid too.
  if (last == std::string::npos) return std::nullopt;
  std::string base = host->substr(first, last + 1 - first);
  if (!ORVPackageAddress::hasScheme(base))
    base =
        base::files::fileURLOfPath(base::files::join(ORVApplicationBundle::resourcePath(), base));
  return base + kHelpPath + helpURLParameters();
}

std::string ORVWebHelpUtil::helpURLParameters() {
  // Version and language are escaped too: on this system a version or a
  // language setting may hold blanks, "&" or "#", which would change the query.
  using ORVBookingLinkText::escapeString;
  const std::string name = ORVDeviceInformationSingleton::getAppName().value_or("");
  const std::string version =
      ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
  const std::string language = ORVDeviceInformationSingleton::currentUserLanguageString();
  return "?appName=" + escapeString(name) + "&appVersion=" + escapeString(version) +
         "&lang=" + escapeString(language);
}

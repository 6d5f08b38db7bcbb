#pragma once

#include <optional>
#include <string>

// The address of the web help page. Class operations; any thread.
//
// The help host is the information file's setting "HELP_URL" (its scheme
// and host, such as "http://help.example.com"; no default): while it is
// unset there is no web help. A value without a scheme ("help") names a
// folder of the application package that holds the help pages, which then
// open as file: pages.
class ORVWebHelpUtil {
 public:
  ORVWebHelpUtil() = delete;

  static constexpr const char* kHelpHostKey = "HELP_URL";
  // The page on the help host.
  static constexpr const char* kHelpPath = "/ios/wdra/6.5/en/index.html";

  // "HELP_URL" (without a trailing "/") + kHelpPath + helpURLParameters(),
  // the package's folder as a file: URL in front of kHelpPath when
  // "HELP_URL" has no scheme; nothing while "HELP_URL" is unset or empty.
  static std::optional<std::string> webBasedHelpURL();
  // "?appName=N&appVersion=V&lang=L": the application's display name, the
  // short version of the package and the user's first preferred language,
  // each percent-escaped as UTF-8 (a value missing is empty).
  static std::string helpURLParameters();
};

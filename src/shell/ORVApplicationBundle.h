#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// The application package: the resources directory with its information file
// "Info.json" (keys "CFBundleIdentifier", "CFBundleDisplayName", "CFBundleName",
// "CFBundleShortVersionString", "BETA_VERSION", "HUB_URL") and the optional
// localised information files "<lang>.lproj/InfoPlist.json".
//
// The main bundle is loaded by ORVShellSetup::configure(); until then it is
// empty (every key absent). Any thread; the information file is read once at
// configuration and kept.
class ORVApplicationBundle {
 public:
  ORVApplicationBundle() = delete;

  static constexpr const char* kInfoFileName = "Info.json";

  // Reads "<resources>/Info.json"; a missing or damaged file is logged and
  // leaves an empty dictionary. `bundleIdentifierOverride` replaces
  // "CFBundleIdentifier" when given.
  static void loadMainBundle(const std::string& resourcePath,
                             const std::optional<std::string>& bundleIdentifierOverride);

  static std::string resourcePath();
  // A value of the information file, or nothing when absent.
  static std::optional<nlohmann::json> objectForInfoDictionaryKey(const std::string& key);
  // A string value; nothing when absent or not a string.
  static std::optional<std::string> stringForInfoDictionaryKey(const std::string& key);
  // A string value of the localised information file of the interface
  // language (or of its language part), else of the information file.
  static std::optional<std::string> localizedStringForInfoDictionaryKey(const std::string& key);
  // The platform's Boolean reading of a value: true, a non-zero number, or a
  // text beginning (after blanks and a sign) with Y, y, T, t or a non-zero digit.
  static bool boolValue(const nlohmann::json& value);
  // "<resources>/<name>.<type>" when that file exists, else nothing.
  static std::optional<std::string> pathForResource(const std::string& name,
                                                    const std::string& type);

  static void resetForTesting();
};

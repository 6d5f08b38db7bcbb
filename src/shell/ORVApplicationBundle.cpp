/*
 * Keeps the resources path and the parsed information file in memory and answers key lookups from
 * them. loadMainBundle() fills both, and the typed getters build on objectForInfoDictionaryKey(),
 * which hands out copies made under the lock. Localised lookups instead read their file from disk
 * on each call and fall back to the dictionary in memory.
 */
#include "shell/ORVApplicationBundle.h"

#include <cctype>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// The information file holds a few dozen settings.
constexpr std::size_t kMaxInfoFileBytes = 1u << 20;

// Guards the path and the dictionary. It is never held during file access.
base::Mutex bundleMutex;
std::string bundleResourcePath ORV_GUARDED_BY(bundleMutex);
nlohmann::json bundleInfo ORV_GUARDED_BY(bundleMutex) = nlohmann::json::object();

std::optional<nlohmann::json> readInfoFile(const std::string& path, bool reportMissing) {
  // Asks for one byte more than the parse limit, so an oversized file shows up as longer than the
  // limit instead of being cut to a length that looks acceptable.
  auto text = base::files::readFileHead(path, kMaxInfoFileBytes + 1);
  if (!text) {
    if (reportMissing) base::logError("bundle") << "cannot read the information file " << path;
    return std::nullopt;
  }
  auto value =
      base::parseJson(*text, {kMaxInfoFileBytes, base::kJsonMaxDepth}, "the information file");
  // Later lookups go by key, so a valid JSON array or number is turned away just like a parse
  // failure.
  if (!value || !value->is_object()) {
    base::logError("bundle") << "the information file " << path << " is not a JSON object";
    return std::nullopt;
  }
  return value;
}

}  // namespace

void ORVApplicationBundle::loadMainBundle(
    const std::string& resourcePath, const std::optional<std::string>& bundleIdentifierOverride) {
  auto info = readInfoFile(base::files::join(resourcePath, kInfoFileName), true);
  nlohmann::json dictionary = info ? std::move(*info) : nlohmann::json::object();
  // Applied even when the file could not be read, so an override alone still gives a usable
  // identifier.
  if (bundleIdentifierOverride) dictionary["CFBundleIdentifier"] = *bundleIdentifierOverride;
  // Taken only after reading and parsing, so other threads wait just for the two assignments and
  // see the path and dictionary change together.
  base::LockGuard lock(bundleMutex);
  bundleResourcePath = resourcePath;
  bundleInfo = std::move(dictionary);
}

std::string ORVApplicationBundle::resourcePath() {
  base::LockGuard lock(bundleMutex);
  return bundleResourcePath;
}

std::optional<nlohmann::json> ORVApplicationBundle::objectForInfoDictionaryKey(
    const std::string& key) {
  base::LockGuard lock(bundleMutex);
  auto it = bundleInfo.find(key);
  // An explicit null counts as absent, so callers need only one check.
  if (it == bundleInfo.end() || it->is_null()) return std::nullopt;
  return *it;
}

std::optional<std::string> ORVApplicationBundle::stringForInfoDictionaryKey(
    const std::string& key) {
  auto value = objectForInfoDictionaryKey(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string> ORVApplicationBundle::localizedStringForInfoDictionaryKey(
    const std::string& key) {
  // The interface language's file, else the one of its language part ("de-AT" -> "de").
  std::string language = ORVDeviceInformationSingleton::currentUserLanguageString();
  // Without a separator find_first_of() gives npos and substr() keeps the whole text, so for "de"
  // both candidates are the same.
  std::string languagePart = language.substr(0, language.find_first_of("-_"));
  for (const std::string& candidate : {language, languagePart}) {
    std::string path = base::files::join(resourcePath(), candidate + ".lproj/InfoPlist.json");
    if (!base::files::exists(path)) continue;
    if (auto localized = readInfoFile(path, false)) {
      auto it = localized->find(key);
      if (it != localized->end() && it->is_string()) return it->get<std::string>();
    }
    // The first file that exists decides: if it lacks the key, the lookup goes on to the main
    // information file, not to the next candidate.
    break;
  }
  return stringForInfoDictionaryKey(key);
}

// Text is judged by its first character after blanks, one sign and leading zeros: " +01" stops at
// '1' and is true, "-0" runs out and is false, and "0.5" stops at '.' and is false.
bool ORVApplicationBundle::boolValue(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] == '0') ++i;
  if (i >= s.size()) return false;
  char c = s[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<std::string> ORVApplicationBundle::pathForResource(const std::string& name,
                                                                 const std::string& type) {
  // An empty type means that name is already the full file name, so no dot is added.
  std::string file = type.empty() ? name : name + "." + type;
  std::string path = base::files::join(resourcePath(), file);
  if (!base::files::exists(path)) return std::nullopt;
  return path;
}

void ORVApplicationBundle::resetForTesting() {
  base::LockGuard lock(bundleMutex);
  bundleResourcePath.clear();
  bundleInfo = nlohmann::json::object();
}

/*
 * Merges boolean flags into the JSON preferences file under a storage directory and writes the
 * whole object back.
 */
#include "support/UserDefaults.h"

#include <nlohmann/json.hpp>

#include "platform/base/Files.h"

namespace orvtest {

std::string storeUserDefaults(const std::string& storage,
                              const std::vector<std::pair<std::string, bool>>& flags) {
  const std::string path = storage + "/Preferences/com.orvane.citymaps.json";
  nlohmann::json defaults = nlohmann::json::object();
  if (base::files::exists(path)) {
    const auto text = base::files::readFile(path);
    if (!text) return "cannot read " + path;
    // With exceptions off, broken text gives a discarded value, which is no object, so the next
    // check refuses it just as it refuses a JSON array.
    defaults = nlohmann::json::parse(*text, nullptr, false);
    if (!defaults.is_object()) return path + " holds no defaults";
  } else if (!base::files::createDirectories(storage + "/Preferences")) {
    return "cannot make " + storage + "/Preferences";
  }
  for (const auto& [key, value] : flags) defaults[key] = value;
  if (!base::files::writeFileAtomically(path, defaults.dump(2))) return "cannot write " + path;
  return "";
}

}  // namespace orvtest

/*
 * Answers each query for a base address from a command-line override if one is stored, and
 * otherwise from the application's information dictionary. Overrides are checked once, when
 * applyCommandLine() takes them, so resolve() returns them as they are; dictionary values are read
 * and checked again on every query. One mutex guards the overrides, and each getter holds it until
 * its address is resolved.
 */
#include "catalogue/download/ORVMapServerConfiguration.h"

#include <mutex>

#include "platform/base/CommandLine.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVApplicationBundle.h"

namespace {

// An empty field means that no option was given, so that address comes from the information
// dictionary.
struct Overrides {
  std::optional<std::string> map;
  std::optional<std::string> indexedMap;
  std::optional<std::string> article;
};

base::Mutex overridesMutex;
Overrides overrides ORV_GUARDED_BY(overridesMutex);

// The address without trailing slashes, or nothing unless it is http(s) with a host.
std::optional<std::string> usableAddress(const std::string& text) {
  std::string address = text;
  while (!address.empty() && address.back() == '/') address.pop_back();
  for (const char* scheme : {"http://", "https://"}) {
    std::string prefix = scheme;
    if (address.size() > prefix.size() && address.compare(0, prefix.size(), prefix) == 0 &&
        address[prefix.size()] != '/') {
      return address;
    }
  }
  return std::nullopt;
}

// Call with overridesMutex held: `override` refers to a field of the guarded struct.
std::optional<std::string> resolve(const std::optional<std::string>& override, const char* key) {
  if (override) return override;
  auto value = ORVApplicationBundle::stringForInfoDictionaryKey(key);
  // An empty value: no server is configured, which is no fault.
  if (!value || value->empty()) return std::nullopt;
  auto address = usableAddress(*value);
  if (!address) base::logError("download") << "ignoring " << key << ": not an http(s) address";
  return address;
}

}  // namespace

std::optional<std::string> ORVMapServerConfiguration::mapBaseURL() {
  base::LockGuard lock(overridesMutex);
  return resolve(overrides.map, kMapBaseURLKey);
}

std::optional<std::string> ORVMapServerConfiguration::indexedMapBaseURL() {
  base::LockGuard lock(overridesMutex);
  return resolve(overrides.indexedMap, kIndexedMapBaseURLKey);
}

std::optional<std::string> ORVMapServerConfiguration::articleBaseURL() {
  base::LockGuard lock(overridesMutex);
  return resolve(overrides.article, kArticleBaseURLKey);
}

base::Status ORVMapServerConfiguration::applyCommandLine(const base::CommandLine& commandLine) {
  // Collected locally first, so that a bad option returns before any shared value has changed.
  Overrides given;
  struct Option {
    const char* name;
    std::optional<std::string> Overrides::*field;
  } options[] = {{"map-url", &Overrides::map},
                 {"indexed-map-url", &Overrides::indexedMap},
                 {"article-url", &Overrides::article}};
  for (const auto& option : options) {
    auto value = commandLine.value(option.name);
    if (!value) continue;
    auto address = usableAddress(*value);
    if (!address) {
      return base::Status::failure(std::string("--") + option.name +
                                   " needs an http or https address");
    }
    given.*option.field = address;
  }
  base::LockGuard lock(overridesMutex);
  // An option that is absent this time keeps the value an earlier call stored.
  for (const auto& option : options) {
    if (given.*option.field) overrides.*option.field = given.*option.field;
  }
  return base::Status();
}

const char* ORVMapServerConfiguration::usage() {
  return "  --map-url URL          base address of the map file server\n"
         "  --indexed-map-url URL  base address of maps with an offline index\n"
         "  --article-url URL      base address of the Wikipedia article archives\n";
}

void ORVMapServerConfiguration::resetForTesting() {
  base::LockGuard lock(overridesMutex);
  overrides = Overrides{};
}

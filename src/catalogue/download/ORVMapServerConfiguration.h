#pragma once

#include <optional>
#include <string>

#include "platform/base/Status.h"

namespace base {
class CommandLine;
}

// The base addresses of the map file server: maps, maps with an offline index
// (below which "/v6/" and "/v5/" lie) and Wikipedia articles. Their hosts are
// settings: the keys "MAP_BASE_URL", "INDEXED_MAP_BASE_URL" and
// "ARTICLE_BASE_URL" of the application package's information file, which the
// command-line options --map-url, --indexed-map-url and --article-url replace.
// Only http and https addresses are taken (others are logged and ignored); a
// trailing "/" is dropped. Any thread.
class ORVMapServerConfiguration {
 public:
  ORVMapServerConfiguration() = delete;

  static constexpr const char* kMapBaseURLKey = "MAP_BASE_URL";
  static constexpr const char* kIndexedMapBaseURLKey = "INDEXED_MAP_BASE_URL";
  static constexpr const char* kArticleBaseURLKey = "ARTICLE_BASE_URL";

  // Nothing when neither the command line nor the information file gives a
  // usable address.
  static std::optional<std::string> mapBaseURL();
  static std::optional<std::string> indexedMapBaseURL();
  static std::optional<std::string> articleBaseURL();

  // Takes the options named above from a parsed command line; fails, saying
  // which, when one of them is not an http or https address (nothing taken).
  static base::Status applyCommandLine(const base::CommandLine& commandLine);
  // The usage text of those options, for a program's --help.
  static const char* usage();

  // Forgets the command-line values.
  static void resetForTesting();
};

#pragma once

#include <memory>
#include <optional>
#include <string>

namespace net {
class HttpClient;
}

// Refreshes the downloadable-maps catalogue (the "maps list file") from the
// map file server: "<indexed-map base URL>/v6/<catalogue file name>" is
// written to the temporary directory as it arrives (never held in memory), checked (it opens as
// SQLite, its MAPS table has at least one row and it stays within the catalogue's bounds,
// ORVMapCatalogue::catalogueFileFault) and only then put in place of the
// catalogue in the maps directory by a rename, in one atomic step while the catalogue
// connection is closed under the catalogue lock. Any failure leaves the
// installed catalogue as it was.
//
// The user default "lastmapdwnl2" holds the time of the last successful
// refresh, in seconds since the 2001 reference date.
//
// Class operations only. Any thread; the refresh blocks its caller while the
// file is read.
class ORVMapsListFileDownload {
 public:
  ORVMapsListFileDownload() = delete;

  static constexpr const char* kLastDownloadKey = "lastmapdwnl2";
  // The catalogue is refreshed before a map download once it is older than this.
  static constexpr double kMaximumAge = 86400.0;

  // The catalogue's address, or nothing when no indexed-map base URL is set.
  static std::optional<std::string> fileURL();
  // Downloads, checks and installs the catalogue; false (logged) on any
  // failure. `client` nothing: the process's shared HTTP client.
  static bool downloadMapsListFile(const std::shared_ptr<net::HttpClient>& client = nullptr);

  // Seconds since the reference date of the last refresh; 0 when none is recorded.
  static double lastDownloadDate();
  // Whether the last refresh lies more than kMaximumAge seconds back (always
  // when none is recorded), or the installed catalogue is missing or is no
  // usable one (then at once, with a logged line). Takes the catalogue lock.
  static bool isOutdated();
};

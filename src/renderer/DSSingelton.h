#pragma once

#include <memory>
#include <string>

class sqlite_datasource;

namespace orvane {

// Holder of one of the renderer's data sources of the calling thread: the style
// database (`OsmDSInstance`) and the add-on database (`AddOnDSInstance`).
// Renderer use only (see renderer_globals.h).
class DSSingelton {
 public:
  // A data source on `path` with type "sqlite" and the spherical-mercator
  // world in centimetres as its extent. Throws datasource_exception.
  explicit DSSingelton(const std::string& path);
  ~DSSingelton();
  DSSingelton(const DSSingelton&) = delete;
  DSSingelton& operator=(const DSSingelton&) = delete;

  sqlite_datasource& ds() const { return *ds_; }

  // The style's data source, made on first use from stylesheetPath. Throws
  // datasource_exception when it cannot be made.
  static DSSingelton* OsmDSInstance();
  // The add-on database next to the map database: orvdbPath up to its last
  // "." (or "\"), then ".orvdbAddon". Null when orvdbPath has neither
  // character or the file does not open; the next call looks again. A new
  // holder has its feature selection prepared (a failure is logged and the
  // selection then yields no rows).
  static DSSingelton* AddOnDSInstance();
  // Closes and deletes every holder with its data source.
  static void resetDSConnections();

 private:
  std::unique_ptr<sqlite_datasource> ds_;

  // One of each per thread (see renderer_globals.h).
  static thread_local std::unique_ptr<DSSingelton> osm_instance;
  static thread_local std::unique_ptr<DSSingelton> addon_instance;
  // Made by no operation; only resetDSConnections touches it.
  static thread_local std::unique_ptr<DSSingelton> map_instance;
};

}  // namespace orvane

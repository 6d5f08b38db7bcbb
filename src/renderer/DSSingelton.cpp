/*
 * Opens the calling thread's databases on first request and keeps them until resetDSConnections
 * drops them. Both accessors build their holder with the same constructor and differ in how they
 * find the path. Because the slots are thread_local, a reset closes only the calling thread's
 * sources, and pointers obtained earlier on that thread dangle afterwards.
 */
#include "renderer/DSSingelton.h"

#include "renderer/fennix.h"
#include "renderer/parameters.h"
#include "renderer/renderer_globals.h"
#include "renderer/sqlite_datasource.h"

namespace orvane {

thread_local std::unique_ptr<DSSingelton> DSSingelton::osm_instance;
thread_local std::unique_ptr<DSSingelton> DSSingelton::addon_instance;
thread_local std::unique_ptr<DSSingelton> DSSingelton::map_instance;

DSSingelton::DSSingelton(const std::string& path) {
  parameters params;
  params.set("file", path);
  params.set("type", std::string("sqlite"));
  params.set("extent", std::string("-2003750800,-1992923900,2003750800,1992923900"));
  ds_ = std::make_unique<sqlite_datasource>(params);
}

DSSingelton::~DSSingelton() = default;

DSSingelton* DSSingelton::OsmDSInstance() {
  // If the constructor throws, the slot stays empty and the next call tries again.
  if (!osm_instance) osm_instance = std::make_unique<DSSingelton>(stylesheetPath);
  return osm_instance.get();
}

DSSingelton* DSSingelton::AddOnDSInstance() {
  if (addon_instance) return addon_instance.get();
  // Cuts at whichever separator comes last: "maps/a.orvdb" becomes "maps/a.orvdbAddon".
  const std::size_t cut = orvdbPath.find_last_of(".\\");
  if (cut == std::string::npos) return nullptr;
  const std::string path = orvdbPath.substr(0, cut) + ".orvdbAddon";
  if (!fennix::file_exists(path)) return nullptr;
  addon_instance = std::make_unique<DSSingelton>(path);
  // Prepared whenever the holder is made, not only by style loading: the
  // render pass reads the selection after drawBackColor has closed and
  // reopened every data source.
  addon_instance->ds().prepareAddOnFeatureSelection();
  return addon_instance.get();
}

void DSSingelton::resetDSConnections() {
  osm_instance.reset();
  addon_instance.reset();
  map_instance.reset();
}

}  // namespace orvane

#pragma once

// The layouts of the Top Places screen, registered with ui::Nib: its header
// ("ORVDiscoveryModeTopPlacesHeader", on a tablet
// "ORVDiscoveryModeTopPlacesHeader_iPad"; the owner, the screen, gets the
// header's views as its outlets) and its place row
// ("ORVDiscoveryModeTopPlacesMapObjectCell", "..._iPad"). The screen
// registers them when it is made. Main thread.
class ORVDiscoveryModeTopPlacesLayouts {
 public:
  ORVDiscoveryModeTopPlacesLayouts() = delete;

  static constexpr const char* kHeaderName = "ORVDiscoveryModeTopPlacesHeader";
  static constexpr const char* kHeaderTabletName = "ORVDiscoveryModeTopPlacesHeader_iPad";
  static constexpr const char* kPlaceCellName = "ORVDiscoveryModeTopPlacesMapObjectCell";
  static constexpr const char* kPlaceCellTabletName = "ORVDiscoveryModeTopPlacesMapObjectCell_iPad";
  static constexpr double kBannerHeight = 56;

  // Registers the layouts (again: replaces them).
  static void registerLayouts();
};

#pragma once

// The discovery mode's storyboards as registered with ui::Storyboard:
// "ORVDiscoveryMode_iPhone" and "ORVDiscoveryMode_iPad". Their initial
// controller is a navigation controller whose first screen is the Top Places
// screen; the segue "pushDiscoveryScreen" opens the discovery container,
// which embeds the pager through "embedCollectionView"; on the tablet the
// identifier "DiscoveryModeNavController" makes a navigation controller
// whose first screen is the container. Main thread.
class ORVDiscoveryStoryboards {
 public:
  ORVDiscoveryStoryboards() = delete;

  static constexpr const char* kPhoneName = "ORVDiscoveryMode_iPhone";
  static constexpr const char* kTabletName = "ORVDiscoveryMode_iPad";
  static constexpr const char* kNavControllerIdentifier = "DiscoveryModeNavController";

  // Registers both storyboards (again: replaces them).
  static void registerStoryboards();
  // The storyboard name for the device's idiom.
  static const char* nameForCurrentIdiom();
};

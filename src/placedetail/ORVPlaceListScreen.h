#pragma once

// Marks the screens that list a guide's places (the guide list screen and
// the discovery top places screen). An article opened from a place screen
// whose navigation stack starts at one of them goes back to that list
// rather than to the map. The screens derive from it as well as from their
// view controller base; the place screen finds it with dynamic_cast, so
// this module never links the guide. Main thread.
class ORVPlaceListScreen {
 public:
  virtual ~ORVPlaceListScreen() = default;
};

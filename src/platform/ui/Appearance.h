#pragma once

#include <optional>

#include "platform/ui/Types.h"

namespace ui {

class View;

// Application-wide looks of bars and controls (the platform's appearance
// proxies): values set for a kind of view, optionally only where it lies
// inside another kind (a search bar inside a navigation bar, a toolbar in a
// popover). A value set on the view itself wins; then the values for the
// view's containment; then those for the kind; then the kit's default. They
// apply to views already made as well as to new ones. Main thread.
class Appearance {
 public:
  enum class Kind { NavigationBar, Toolbar, SearchBar, SegmentedControl, TextField, TableView };
  // Where the view lies: anywhere, or below a view of this kind.
  enum class Container { Any, NavigationBar, SearchBar, Popover, Presentation };

  struct Values {
    std::optional<BarStyle> barStyle;
    std::optional<Color> tintColor;
    // Set (with or without a colour): the bar tint; without a colour the
    // kit's own bar colour, overriding a tint set for a wider scope.
    std::optional<std::optional<Color>> barTintColor;
    std::optional<Color> titleTextColor;
    std::optional<EdgeInsets> separatorInset;
  };

  Appearance() = delete;

  // The values to change for a kind (in a container).
  static Values& forKind(Kind kind, Container within = Container::Any);
  // The values that apply to a view of that kind where it lies now.
  static Values resolve(Kind kind, const View& view);
  static void resetForTesting();
};

}  // namespace ui

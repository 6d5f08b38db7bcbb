#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Types.h"

namespace ui {
class GestureRecognizer;
class Label;
class TableView;
class View;
}  // namespace ui

// Small additions to the platform's label, gesture recogniser, table view
// and application. Main thread only.
class ORVPlatformExtensions {
 public:
  ORVPlatformExtensions() = delete;

  // Sets `range` (UTF-16 units) of the label's text in the bold system font
  // of the label's size (as attributed text, over ranges set before). A range
  // outside the text changes nothing.
  static void boldRange(ui::Label& label, const ui::Range& range);
  // boldRange() of the first occurrence of `substring` in the label's text;
  // the label is left unchanged when the text does not contain it.
  static void boldSubstring(ui::Label& label, const std::string& substring);

  using GestureHandlingBlock = std::function<void(ui::GestureRecognizerState state)>;
  // Makes the recogniser its own target with the action "handleGesture:",
  // which calls the block with the recogniser's state. Replaces a block set
  // before; an empty block removes it.
  static void setGestureHandlingBlock(ui::GestureRecognizer& recognizer,
                                      GestureHandlingBlock block);
  // The block set on the recogniser, or an empty one.
  static GestureHandlingBlock gestureHandlingBlock(const ui::GestureRecognizer& recognizer);
  // Calls the recogniser's block, when it has one, with its present state.
  static void handleGesture(ui::GestureRecognizer& recognizer);

  // Whether the program receives push notifications: on systems with the
  // registration query (8 and later), whether it is registered; before
  // them, whether any notification type is enabled.
  static bool pushNotificationsEnabled();
  // Asks for push notifications with badge, sound and alert: on systems from
  // 8 on by user-notification settings (no categories) and then the remote
  // registration; before them by notification types. The answer arrives
  // through the application's delegate.
  static void registerForPushNotifications();

  // The row of `table` under the centre of `view` (a view inside a row, such
  // as a button in a cell), or nothing.
  static std::optional<ui::IndexPath> indexPathForCellWithSubview(ui::TableView& table,
                                                                  const ui::View& view);
};

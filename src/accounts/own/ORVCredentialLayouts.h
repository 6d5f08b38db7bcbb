#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Types.h"

namespace ui {
class Object;
class ScrollView;
}  // namespace ui

// The layouts of the password and e-mail changes (grouped tables with their
// field cells) and the avatar picker's grid. Main thread.
class ORVCredentialLayouts {
 public:
  ORVCredentialLayouts() = delete;

  // Registers "ORVChangePasswordTableViewController" and
  // "ORVChangeEmailTableViewController" (and the shell's, for the wait
  // overlay).
  static void registerLayouts();
  // The same, when they are not registered yet; the screens call it when
  // they are made.
  static void registerLayoutsOnce();

  // The avatar grid: a scroll view with `frame`, white at 80 % opacity,
  // without a vertical scroll indicator, holding one 80-point button per
  // image, two a row in a view `width` wide (each centred in its half), rows
  // 100 points apart from y 20; button i has tag i + 1 and sends `tapped`
  // (the button as sender) on touch-up-inside. Its content is `width` wide
  // and 100 a row + 20 high.
  static std::shared_ptr<ui::ScrollView> avatarGrid(const ui::Rect& frame, double width,
                                                    const std::vector<ui::Image>& avatars,
                                                    const std::function<void(ui::Object*)>& tapped);
  // The grid's button size and row pitch.
  static constexpr double kAvatarSize = 80;
  static constexpr double kAvatarRowHeight = 100;
  static constexpr double kAvatarTopMargin = 20;
};

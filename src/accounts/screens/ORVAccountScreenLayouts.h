#pragma once

// The layouts ("nibs") of the login screens: the overview's grouped table
// with its two separator labels, the e-mail login's table with the address
// and password cells and the forgot-password button, and the sign-up's
// table with the user-name, address and password cells. Main thread.
class ORVAccountScreenLayouts {
 public:
  ORVAccountScreenLayouts() = delete;
  // Registers the three layouts (and the shell's, for the wait overlay and
  // the locked notice).
  static void registerLayouts();
  // The same, when the overview's layout is not registered yet; the screens
  // call it when they are made.
  static void registerLayoutsOnce();
};

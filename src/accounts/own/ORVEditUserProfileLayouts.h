#pragma once

// The layout ("nib") of the profile editor: a grouped table whose header
// holds the avatar with its custom-picture frame and the hidden sign-up
// button; the gender header view; the cells of the user name, the about
// text (with its placeholder and remaining-characters labels), website,
// location, phone, the newsletter (label and switch) and the e-mail row;
// and the e-mail field, which is no row. Main thread.
class ORVEditUserProfileLayouts {
 public:
  ORVEditUserProfileLayouts() = delete;
  // Registers the editor's layout (and the account screens', which it
  // leads to).
  static void registerLayouts();
  // The same, when the editor's layout is not registered yet.
  static void registerLayoutsOnce();
};

#pragma once

// The layout files of the full-screen photo viewer, registered with ui::Nib:
// "ORVPhotoScrollViewController" (phone) and
// "ORVPhotoScrollViewController_iPad" (tablet). Each builds the black
// photo area with its zooming scroll view and the two bars (author at the
// top; place, date and the like, delete and report buttons at the bottom)
// and connects the viewer's outlets and actions. The program registers them
// once at start-up (tests before opening the viewer). Main thread.
class ORVPhotoScreenLayouts {
 public:
  ORVPhotoScreenLayouts() = delete;

  static void registerLayouts();
};

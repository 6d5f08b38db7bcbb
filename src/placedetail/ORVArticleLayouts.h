#pragma once

// The layouts of the article screens, registered with ui::Nib:
// "ORVWikiViewController" (the page under a bar of buttons: close, contents,
// back, forward, show on map, save, lists, rate; a white gradient behind the
// bar), "ORVTOCTableViewController" (a table) and "ORVInfoboxViewController"
// (a web view). Main thread.
class ORVArticleLayouts {
 public:
  ORVArticleLayouts() = delete;
  static void registerLayouts();
};

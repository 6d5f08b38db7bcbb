#pragma once

#include <memory>
#include <string>

#include "userdata/ORVLegacyMapObjectImporter.h"

class ORVUIActivityIndicatorView;

// The progress overlay of the legacy import on the program's screen: the
// shell's activity overlay, with an empty frame, on the last subview of the
// key window (the window itself when it has none), taking every window's
// touches while it is up. Without a key window nothing is shown.
//
// Main thread.
class ORVLegacyImportOverlay final : public ORVLegacyImportProgress {
 public:
  // Installs an overlay as the import's (with the shell's layouts, unless
  // they are registered). Main thread, at start-up.
  static void install();

  void show(const std::string& text) override;
  void hide() override;

 private:
  std::shared_ptr<ORVUIActivityIndicatorView> overlay_;
};

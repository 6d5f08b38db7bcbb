/*
 * Puts an activity indicator with progress text over the key window and turns user interaction off
 * until it is hidden. The importer gets one shared instance, whose show and hide work on the same
 * held indicator.
 */
#include "userdata/ui/ORVLegacyImportOverlay.h"

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Window.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

void ORVLegacyImportOverlay::install() {
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  ORVLegacyMapObjectImporter::setProgressOverlay(std::make_shared<ORVLegacyImportOverlay>());
}

void ORVLegacyImportOverlay::show(const std::string& text) {
  ui::Window* window = ui::Application::sharedApplication().keyWindow();
  if (!window) return;
  ui::View* host = window;
  // The last subview is the frontmost; a window without subviews hosts the indicator itself.
  if (!window->subviews().empty()) host = window->subviews().back().get();
  // On a repeated show, interaction is re-enabled through the old indicator before its pointer is
  // replaced.
  if (overlay_) overlay_->enableUserInteraction();
  overlay_ = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
      ui::Rect{}, *host, false);
  if (overlay_ && overlay_->progressText()) overlay_->progressText()->setText(text);
}

void ORVLegacyImportOverlay::hide() {
  if (!overlay_) return;
  overlay_->enableUserInteraction();
  overlay_.reset();
}

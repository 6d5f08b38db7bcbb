/*
 * Presents the photo viewer for one stored photo over an empty root screen, optionally zooms it,
 * and prints what the viewer shows before writing the picture. Arguments and the photo are checked
 * before any user interface is set up. After that the order matters: device facts and layouts come
 * first, then the viewer, then the wait for the photo, and only then the zoom. The printed values
 * are read back from the viewer's own views.
 */
#include "orvane-screen/PhotoScreen.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "hub/ORVHubPOIImage.h"
#include "hub/ORVImageSingleton.h"
#include "platform/base/Clock.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/screens/ORVPhotoScreenLayouts.h"
#include "ratings/screens/ORVPhotoScrollViewController.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIViewController.h"

namespace orvscreen {

namespace {

// How long the large copy may take to load (or download).
constexpr double kLoadTimeoutSeconds = 60;

// Runs the main loop for `seconds` (the bars move 0.1 s after a zoom).
void pumpFor(double seconds) {
  const double end = base::clock().now() + seconds;
  // The clock ends the wait; the limit one second longer is only a backstop.
  ui::testing::pumpUntil([end] { return base::clock().now() >= end; }, seconds + 1);
  ui::testing::pump();
}

}  // namespace

int runPhotoScreen(const base::CommandLine& args, const std::string& out) {
  const auto file = args.value("file");
  if (!file) {
    std::fprintf(stderr, "orvane-screen: say which photo: --file NAME\n");
    return 2;
  }
  std::optional<double> zoom;
  if (const auto text = args.value("zoom")) {
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    // Rejects text without a number, text with anything after the number, and values not above
    // zero. So "1.5" passes while "2x" and "0" do not. Writing !(value > 0) also turns away NaN,
    // which value <= 0 would let through.
    if (end == text->c_str() || *end != '\0' || !(value > 0)) {
      std::fprintf(stderr, "orvane-screen: --zoom takes a positive scale, not %s\n", text->c_str());
      return 2;
    }
    zoom = value;
  }
  const auto photo = ORVImageSingleton::sharedInstance()->imageWithFilename(*file);
  if (!photo) {
    std::fprintf(stderr, "orvane-screen: the storage has no photo named %s\n", file->c_str());
    return 1;
  }
  // The device of the start-up options (--idiom, --scale).
  ui::Application& app = ui::Application::sharedApplication();
  const device::DeviceFacts facts = device::facts();
  // Idiom and scale are set before the layouts are registered and the viewer's layout is chosen by
  // idiom.
  app.setUserInterfaceIdiom(facts.idiom == device::Idiom::Tablet ? ui::UserInterfaceIdiom::Pad
                                                                 : ui::UserInterfaceIdiom::Phone);
  app.setScreenScale(facts.scale);
  ORVShellLayouts::registerLayouts();
  ORVPhotoScreenLayouts::registerLayouts();
  auto viewer = ORVPhotoScrollViewController::userPhotoScreen(
      ORVPhotoScrollViewController::layoutForCurrentIdiom(), photo, {});
  auto root = std::make_shared<ORVUIViewController>();
  auto window = ui::testing::showInWindow(root);
  root->presentViewControllerAnimatedCompletion(viewer, false);
  ui::testing::pump();
  // A timeout is only reported; the run continues and prints and pictures the viewer as it stands.
  if (!ui::testing::pumpUntil([&] { return viewer->photoLoaded(); }, kLoadTimeoutSeconds)) {
    std::fprintf(stderr, "orvane-screen: the photo did not load in time\n");
  }
  // Longer than the 0.1 s after which the bars move, so their state has settled when it is
  // printed.
  pumpFor(0.3);
  if (zoom) {
    viewer->photoScrollView()->setZoomScale(*zoom);
    pumpFor(0.3);
  }

  // Ownership is inferred from the viewer: a visible delete button means the user's own photo,
  // otherwise the line says "like".
  const bool own = !viewer->deletePhotoButton()->isHidden();
  std::printf("photo %s\n", file->c_str());
  std::printf("author: %s\n", viewer->userNameLabel()->text().c_str());
  std::printf("place: %s\n", viewer->poiNameLabel()->text().c_str());
  std::printf("date: %s\n", viewer->photoDateLabel()->isHidden()
                                ? "-"
                                : viewer->photoDateLabel()->text().c_str());
  std::printf("button: %s\n", own ? "delete" : "like");
  if (viewer->showsPlaceholder()) {
    std::printf("shown: placeholder (the photo can be neither read nor downloaded)\n");
  } else {
    const auto scroll = viewer->photoScrollView();
    // The scale is read back from the scroll view and printed beside its limits, so it can be
    // compared with the one asked for by --zoom.
    std::printf("zoom: %.4f (fitted %.4f, at most %.4f)\n", scroll->zoomScale(),
                scroll->minimumZoomScale(), scroll->maximumZoomScale());
  }
  std::printf("bars: top %s, bottom %s\n",
              viewer->topContainerView()->isHidden() ? "hidden" : "shown",
              viewer->bottomContainerView()->isHidden() ? "hidden" : "shown");
  if (!window->writeSnapshot(out)) {
    std::fprintf(stderr, "orvane-screen: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen

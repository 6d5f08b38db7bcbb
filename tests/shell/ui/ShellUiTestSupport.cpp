/*
 * Gives the shell UI tests a fixture that starts each test from the same state and puts shared
 * state back afterwards. SetUp resets the UI, configures the shell on a temporary resources
 * folder, registers the layouts and attaches a sink that records screen events; TearDown undoes
 * this. Much of the state belongs to the whole process, such as layouts, image cache, event sink
 * and location provider, so the order of these steps matters. The remaining helpers add images and
 * strings to that folder, show a screen in a window and print geometry in failure messages.
 */
#include "ShellUiTestSupport.h"

#include <filesystem>
#include <system_error>

#include "platform/base/Files.h"
#include "platform/base/Status.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVInputTextUtil.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVScreenAppearanceTracking.h"
#include "shell/ui/ORVShellLayouts.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"

namespace gfx {
// GoogleTest finds PrintTo through the argument's namespace, so these functions have to stay in
// gfx, beside the types they print.
void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << " x " << s.height;
}
void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace gfx

namespace shelluitest {

// A moved-from vector is valid but its content is unspecified, so the clear makes sure that the
// next call starts from nothing.
std::vector<std::string> RecordingScreenEventSink::takeNames() {
  auto out = std::move(names);
  names.clear();
  return out;
}

void ShellUiTest::SetUp() {
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  ui::testing::resetForTesting();
  // Layouts left by an earlier test go first; the shell's own are registered again further down,
  // once it is configured.
  ui::Nib::unregisterAllForTesting();
  // Has to exist before configure, which passes it on to the shell.
  location_ = std::make_shared<device::TestLocationProvider>();
  configure("com.orvane.citymaps");
  ORVShellLayouts::registerLayouts();
  // Shared with the tracking, so a test reads here what the screens have sent.
  screenEvents_ = std::make_shared<RecordingScreenEventSink>();
  ORVScreenAppearanceTracking::setEventSink(screenEvents_);
}

void ShellUiTest::TearDown() {
  ui::testing::resetForTesting();
  // Work still pending after the reset runs now, while the event sink and the shell's
  // configuration are still in place.
  ui::testing::pump();
  ui::Nib::unregisterAllForTesting();
  ui::clearImageCache();
  ORVInputTextUtil::setAlertPresenter(nullptr);
  ORVScreenAppearanceTracking::setEventSink(nullptr);
  ORVShellSetup::setLocationProviderForTesting(nullptr);
  ORVShellSetup::resetCachesForTesting();
  ORVApplicationBundle::resetForTesting();
}

// The info file is written before the shell is configured on the folder that holds it. The
// assertions stop only this function, and they need it to return void.
void ShellUiTest::configure(const std::string& bundleIdentifier) {
  const nlohmann::json info = {{"CFBundleIdentifier", bundleIdentifier},
                               {"CFBundleDisplayName", "Orvane"},
                               {"CFBundleName", "Orvane"},
                               {"CFBundleShortVersionString", "2.4.1"},
                               {"BETA_VERSION", "0"},
                               {"HUB_URL", "http://127.0.0.1:1/hub/"}};
  ASSERT_TRUE(base::files::createDirectories(resourcesDir()));
  ASSERT_TRUE(base::files::writeFileAtomically(resourcesDir() + "/Info.json", info.dump(2)));
  ORVLaunchOptions options;
  options.storage = temp_.file("storage");
  options.resources = resourcesDir();
  options.networkInterface = "";
  // Set before configuring, so that the shell already has the test's provider when it starts up.
  ORVShellSetup::setLocationProviderForTesting(location_);
  const base::Status configured = ORVShellSetup::configure(options);
  ASSERT_TRUE(configured.ok()) << configured.error();
  // Images cached under the former resources must not answer for names in the new folder.
  ui::clearImageCache();
}

void ShellUiTest::writeImage(const std::string& fileName, ui::Size size, const ui::Color& color) {
  const ui::Image image = ui::imageWithColor(color, size, 1);
  ASSERT_TRUE(gfx::writePngFile(image, resourcesDir() + "/" + fileName));
  // An earlier lookup of the same name may be cached; clearing makes the next one read the new
  // file.
  ui::clearImageCache();
}

void ShellUiTest::linkPackageImages() {
  orvtest::linkPackageImages(resourcesDir());
}

void ShellUiTest::linkEnglishStrings() {
  orvtest::linkPackageStrings(resourcesDir());
}

std::shared_ptr<ui::Window> ShellUiTest::showInWindow(
    const std::shared_ptr<ui::ViewController>& root) {
  return ui::testing::showInWindow(root);
}

void ShellUiTest::useTablet() {
  ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
}

std::string outputFile(const std::string& name) {
  return orvtest::outputDirectory("shell_ui") + "/" + name;
}

}  // namespace shelluitest

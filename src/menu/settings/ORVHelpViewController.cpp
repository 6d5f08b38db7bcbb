/*
 * Turns a page name into a screen: the name is resolved to a packaged file, the file's URL is
 * loaded into a web view, and the finished load supplies the title. The constructor registers the
 * layout that builds the web view, and viewDidLoad() picks that view up and starts the load. The
 * page name is read only there, so changing it later loads nothing by itself.
 */
#include "menu/settings/ORVHelpViewController.h"

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "shell/ORVApplicationBundle.h"

namespace {

constexpr const char* kHelpScreenLog = "ORVHelpViewController";

std::vector<std::shared_ptr<ui::Object>> helpScreenLayout(ui::Object* owner) {
  // The page begins below the bars, not under them.
  if (auto* screen = dynamic_cast<ui::ViewController*>(owner)) {
    screen->setEdgesForExtendedLayout(ui::kRectEdgeNone);
  }
  auto web = std::make_shared<ui::WebView>(ui::Screen::mainScreen().bounds());
  web->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  web->setScalesPageToFit(true);
  return {web};
}

}  // namespace

void ORVHelpViewController::registerLayoutsOnce() {
  if (!ui::Nib::exists(kNibName)) ui::Nib::registerNib(kNibName, &helpScreenLayout);
}

// The base receives the layout's name before the body registers it, so the name must not be looked
// up until the view loads.
ORVHelpViewController::ORVHelpViewController() : ORVUIViewController(kNibName) {
  registerLayoutsOnce();
}

ORVHelpViewController::~ORVHelpViewController() = default;

void ORVHelpViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  webView_ = std::dynamic_pointer_cast<ui::WebView>(view());
  const auto web = webView_;
  if (!web) {
    base::logError(kHelpScreenLog) << "the layout " << kNibName << " gave no web view";
    return;
  }
  // Set before the load starts, so that the finish callback, which sets the title, cannot be
  // missed.
  web->setDelegate(weakSelf<ui::WebViewDelegate>());
  const auto path = ORVApplicationBundle::pathForResource(helpHTMLFile_, "html");
  if (!path) {
    base::logError(kHelpScreenLog)
        << "the help page " << helpHTMLFile_ << ".html is not in the application package";
    return;
  }
  web->loadRequest(ui::URLRequest::withURL(base::files::fileURLOfPath(*path)));
}

void ORVHelpViewController::webViewDidFinishLoad(ui::WebView& webView) {
  setTitle(webView.pageTitle());
}

unsigned ORVHelpViewController::supportedInterfaceOrientations() const {
  return ui::isPad() ? ui::kInterfaceOrientationMaskAll : ui::kInterfaceOrientationMaskPortrait;
}

// Must agree with the mask above: on a phone even upside-down portrait is refused.
bool ORVHelpViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return ui::isPad() || orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVHelpViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

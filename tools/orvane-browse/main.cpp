// orvane-browse URL [--idiom tablet] [-o shot.png] [--follow TEXT]... [options]
//
// Opens the in-app web browser headless on URL, presented in a navigation
// controller of its own as the program presents it, and waits for the page.
// Prints what the web view tells the browser (every request it is asked
// about, start, finish, failure), the analytics events, the back and forward
// states and whether the "No Internet Connection" notice shows; then follows
// each --follow link (by its text) in turn the same way. With -o (or --out)
// it writes a snapshot of the window as a PNG.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIViewController.h"
#include "shell/ui/ORVWebBrowserViewController.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-browse URL [-o shot.png] [--follow TEXT]... [options]\n"
    "  -o, --out FILE  write a snapshot of the window (PNG)\n"
    "  --follow TEXT   then follow the link with that text (repeatable)\n"
    "options:\n";

// Gives the word printed for a navigation type. The switch has no default label, so a compiler can
// warn when a new type is added; Other, and a value outside the enumeration, fall through to the
// return at the end.
const char* navigationName(ui::WebViewNavigationType type) {
  switch (type) {
    case ui::WebViewNavigationType::LinkClicked:
      return "link";
    case ui::WebViewNavigationType::FormSubmitted:
      return "form";
    case ui::WebViewNavigationType::BackForward:
      return "back/forward";
    case ui::WebViewNavigationType::Reload:
      return "reload";
    case ui::WebViewNavigationType::FormResubmitted:
      return "form again";
    case ui::WebViewNavigationType::Other:
      break;
  }
  return "other";
}

// The browser, printing what its web view tells it.
class PrintingBrowser : public ORVWebBrowserViewController {
 public:
  using ORVWebBrowserViewController::ORVWebBrowserViewController;
  bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView,
                                                       const ui::URLRequest& request,
                                                       ui::WebViewNavigationType type) override {
    // The base class decides first, because its answer belongs in the printed line. That answer is
    // returned unchanged, so printing does not alter what gets loaded.
    const bool load = ORVWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
        webView, request, type);
    std::printf("should load %s (%s): %s\n", request.url.c_str(), navigationName(type),
                load ? "yes" : "no");
    return load;
  }
  // Printed before the base class handles the start, so that an event it tracks while doing so
  // comes out below this line. The finish and failure handlers keep the same order.
  void webViewDidStartLoad(ui::WebView& webView) override {
    std::printf("started\n");
    ORVWebBrowserViewController::webViewDidStartLoad(webView);
  }
  void webViewDidFinishLoad(ui::WebView& webView) override {
    std::printf("finished: \"%s\", status %d\n", webView.pageTitle().c_str(),
                webView.currentStatus());
    ORVWebBrowserViewController::webViewDidFinishLoad(webView);
  }
  void webViewDidFailLoadWithError(ui::WebView& webView, const ui::WebViewError& error) override {
    std::printf("failed: %s (%d, %s)\n", error.failingURL.c_str(), error.code,
                error.description.c_str());
    ORVWebBrowserViewController::webViewDidFailLoadWithError(webView, error);
  }
};

// Writes the browser's analytics to standard output, between the lines of PrintingBrowser, so that
// the output shows at which point of a load each event was tracked.
class PrintingAnalytics : public ORVWebBrowserAnalytics {
 public:
  void trackEvent(const std::string& name) override { std::printf("event: %s\n", name.c_str()); }
  void trackPageView(const std::string& page) override {
    std::printf("page view: %s\n", page.c_str());
  }
};

// Prints the state after a page wait. The web view is dereferenced unchecked, so the browser must
// have been presented before. A notice label that does not exist yet counts as hidden, just as one
// that exists but is hidden.
void printState(PrintingBrowser& browser) {
  ui::WebView& web = *browser.webView();
  std::printf(
      "back %s, forward %s, notice %s, links %zu\n", web.canGoBack() ? "yes" : "no",
      web.canGoForward() ? "yes" : "no",
      browser.noConnectionLabel() && !browser.noConnectionLabel()->isHidden() ? "shown" : "hidden",
      web.links().size());
}

int run(int argc, char** argv) {
  // The words are copied because "-o" is replaced below by a longer one. args then holds pointers
  // into these strings, so words must be neither resized nor changed once args is filled.
  std::vector<std::string> words(argv, argv + argc);
  for (auto& word : words) {
    // The short form becomes the long one before parsing: "-o shot.png" is read as "--out
    // shot.png" and found later under "out".
    if (word == "-o") word = "--out";
  }
  std::vector<char*> args;
  for (auto& word : words) args.push_back(word.data());
  base::CommandLine cl(static_cast<int>(args.size()), args.data(), {"help"});
  // Exactly one positional word, the URL, is accepted. Asking for help takes this path as well but
  // ends with 0, while a wrong command line ends with 2.
  if (!cl.error().empty() || cl.has("help") || cl.positional().size() != 1) {
    if (!cl.error().empty()) std::fprintf(stderr, "orvane-browse: %s\n", cl.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    return cl.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(cl);
  if (!options) {
    std::fprintf(stderr, "orvane-browse: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-browse: %s\n", configured.error().c_str());
    return 1;
  }
  // The view kit takes the idiom from the options, as the program's window does.
  if (options->idiom && device::parseIdiom(*options->idiom) == device::Idiom::Tablet) {
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  }
  ORVShellLayouts::registerLayouts();
  // Set before the browser is made, so that events from its creation and its first load are
  // printed too.
  ORVWebBrowserViewController::setAnalytics(std::make_shared<PrintingAnalytics>());

  // An empty controller that only serves to present the browser's navigation controller.
  auto root = std::make_shared<ORVUIViewController>();
  auto window = ui::testing::showInWindow(root);
  // The template argument makes the factory build the printing subclass; with the plain browser
  // class the overrides above would not run.
  auto browser = ORVWebBrowserViewController::webBrowserForURITitle<PrintingBrowser>(
      cl.positional().front(), "Orvane");
  auto navigation = std::make_shared<ui::NavigationController>(browser);
  root->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
  ui::testing::pump();
  // A page that is late is reported but does not end the run: the state is still printed, the
  // links are still tried and the exit code stays as it was.
  if (!ui::testing::waitForPage(*browser->webView(), 90)) {
    std::fprintf(stderr, "orvane-browse: the page did not load in time\n");
  }
  printState(*browser);
  // The links are taken in command-line order, each looked up on the page the one before it led
  // to. The first text without a link ends the run with 1, before a snapshot is written.
  for (const auto& text : cl.values("follow")) {
    std::printf("follow \"%s\"\n", text.c_str());
    if (!ui::testing::followLink(*browser->webView(), text)) {
      std::fprintf(stderr, "orvane-browse: no link \"%s\" in sight\n", text.c_str());
      return 1;
    }
    ui::testing::waitForPage(*browser->webView(), 90);
    printState(*browser);
  }
  // Taken after the last link, so the picture shows the page reached at the end and not the one
  // first opened.
  if (const auto out = cl.value("out")) {
    if (!window->writeSnapshot(*out)) {
      std::fprintf(stderr, "orvane-browse: cannot write %s\n", out->c_str());
      return 1;
    }
    std::printf("snapshot: %s\n", out->c_str());
  }
  // The analytics object is held by the class and not by this browser, so it is let go here
  // explicitly.
  ORVWebBrowserViewController::setAnalytics(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-browse", [&] { return run(argc, argv); });
}

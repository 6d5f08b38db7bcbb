/*
 * Shows offline article pages in a web view and ties the buttons around it to the page on screen.
 * A page normally loads twice: once from its file, then again from memory with its responsive
 * image attributes disabled. Each finished load starts two background jobs, one reading contents
 * and infobox, one looking up the article's place, and their results come back through the main
 * run loop. loadGeneration_ links them to their load: it goes up whenever a load starts or
 * finishes, and a result carrying an older number is dropped. Buttons that depend on a result stay
 * disabled until it arrives.
 */
#include "placedetail/ORVWikiViewController.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "menu/analytics/ORVAnalytics.h"
#include "placedetail/ORVArticleLinks.h"
#include "placedetail/ORVInfoboxPage.h"
#include "placedetail/ORVInfoboxWebViewController.h"
#include "placedetail/ORVWikiArticleTOCXMLReader.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVSearchEngineFactory.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Files.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUINavigationController.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

constexpr const char* kWikiViewControllerLog = "placedetail";
const ui::Color kDarkGrey = ui::Color::white(1.0 / 3);

// Guards the once-per-process linking in initialize(), which every viewer's constructor calls.
base::Mutex gLinksMutex;
bool gLinksMade ORV_GUARDED_BY(gLinksMutex) = false;
base::InstalledService<ORVWikiViewScreens> gScreens;

std::shared_ptr<ORVWikiViewScreens> screens() {
  return gScreens.get();
}

// Checks the bit patterns of lead and continuation bytes. For "é" (C3 A9), C3 >> 5 is 6, so one
// more byte is expected, and A9 >> 6 is 2, which marks a continuation; the scan then moves on by
// two. Empty text is valid.
bool isValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t more = c < 0x80         ? 0
                             : (c >> 5) == 6  ? 1
                             : (c >> 4) == 14 ? 2
                             : (c >> 3) == 30 ? 3
                                              : 4;
    // Rejects a stray lead byte and a sequence cut off by the end of the text. In 5 bytes, a
    // two-byte lead at index 4 gives 4 + 1 >= 5 and fails, while a plain ASCII byte there gives 4
    // >= 6 and passes.
    if (more == 4 || i + more >= text.size() + (more == 0 ? 1 : 0)) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += more + 1;
  }
  return true;
}

// A disabled button draws its image faded.
void setButtonEnabled(const std::shared_ptr<ui::Button>& button, bool enabled) {
  if (button) button->setEnabled(enabled);
}

// `from` must not be empty, since an empty string is found at every position.
std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // Continues behind the inserted text, so a replacement that itself contains `from` is not
    // replaced again.
    at += to.size();
  }
  return text;
}

// Replaces whatever is at `link` by a symbolic link to `target`, or by a copy
// where the file system refuses links.
void linkOrCopy(const std::string& target, const std::string& link) {
  std::error_code error;
  // A symbolic link cannot be created over an existing entry, so the old one goes first. The
  // error_code overloads keep failures from throwing, and each later call overwrites the result of
  // the one before.
  std::filesystem::remove(link, error);
  std::filesystem::create_symlink(target, link, error);
  if (!error) return;
  std::filesystem::copy_file(target, link, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error)
    base::logWarning(kWikiViewControllerLog)
        << "cannot link or copy " << target << ": " << error.message();
}

// The default place lookup: the map's query engine, then the place's record.
std::shared_ptr<ORVWikiArticle> lookUpArticle(const std::string& title,
                                              const std::shared_ptr<ORVMap>& map) {
  // Runs on a background queue from startPageJobs. A missing map, engine or place all end in null,
  // which leaves the place buttons disabled.
  if (!map) return nullptr;
  auto engine = ORVSearchEngineFactory::getSearchEngine(map);
  if (!engine) return nullptr;
  auto place = engine->mapObjectWithWikiTitleInMap(title, map);
  return place ? place->getWikiArticleForMap(map.get()) : nullptr;
}

// Hands the reader's results to the viewer on the main thread, with the load
// they belong to.
class ReaderRelay : public ORVWikiArticleTOCXMLReaderDelegate {
 public:
  // `generation` is the viewer's load number when the parse was started; it is compared again only
  // when a result is delivered.
  ReaderRelay(std::weak_ptr<ORVWikiViewController> viewer, std::uint64_t generation)
      : viewer_(std::move(viewer)), generation_(generation) {}
  void finishedTOCParsing(std::vector<ORVTOCObject> toc) override {
    // Captures copies of the members rather than `this`, because the relay is released when the
    // parse returns, possibly before the main thread runs this.
    base::RunLoop::main().post([viewer = viewer_, generation = generation_, toc = std::move(toc)] {
      auto screen = viewer.lock();
      // Compared after the hop to the main thread, so a load that began while the result was
      // waiting in the queue still makes it stale.
      if (screen && screen->loadGeneration() == generation) screen->finishedTOCParsing(toc);
    });
  }
  void finishedWikipediaInfoboxParsing(std::string infobox) override {
    base::RunLoop::main().post(
        [viewer = viewer_, generation = generation_, infobox = std::move(infobox)] {
          auto screen = viewer.lock();
          if (screen && screen->loadGeneration() == generation) {
            screen->finishedWikipediaInfoboxParsing(infobox);
          }
        });
  }

 private:
  std::weak_ptr<ORVWikiViewController> viewer_;
  std::uint64_t generation_;
};

}  // namespace

// --- Class -------------------------------------------------------------------------------

void ORVWikiViewController::initialize() {
  base::LockGuard lock(gLinksMutex);
  if (gLinksMade) return;
  // Set before the work is done: a failed attempt is logged and not repeated by later viewers,
  // only after resetStyleSheetLinksForTesting().
  gLinksMade = true;
  const std::string resources = base::paths().resources;
  const std::string articles = ORVMap::wikiDirectoryPath();
  if (!base::files::createDirectories(articles)) {
    base::logWarning(kWikiViewControllerLog) << "no article directory " << articles;
    return;
  }
  // Puts the style sheets into the article directory, the one viewDidLoad opens to the web view
  // for reading.
  for (const char* name : {"article", "ipad", "iphone", "generic", "retina", "infobox"}) {
    const std::string file = std::string(name) + ".css";
    linkOrCopy(base::files::join(resources, file), base::files::join(articles, file));
  }
  // Both variants are stored under the same name, so pages need not know the screen's scale. A
  // scale of 3 also takes the "@2x" image.
  const bool retina = ui::Screen::mainScreen().scale() >= 2;
  linkOrCopy(base::files::join(resources, retina ? "images/wikiinfo_button@2x.png"
                                                 : "images/wikiinfo_button.png"),
             base::files::join(articles, "infoboxShowHideButton.png"));
}

// Only clears the flag; the links stay on disk until the next viewer is constructed and replaces
// them.
void ORVWikiViewController::resetStyleSheetLinksForTesting() {
  base::LockGuard lock(gLinksMutex);
  gLinksMade = false;
}

void ORVWikiViewController::setScreens(std::shared_ptr<ORVWikiViewScreens> screens) {
  gScreens.install(std::move(screens));
}

// The links are made here, before viewDidLoad can request a page.
ORVWikiViewController::ORVWikiViewController() : ORVUIViewController(kLayout) {
  initialize();
  setHidesBottomBarWhenPushed(true);
}

ORVWikiViewController::~ORVWikiViewController() {
  // The key is built from this object's address, which a later viewer may be given, so no timer
  // may stay behind under it.
  base::RunLoop::main().cancelPerforms(indicatorTimerKey());
  if (webView_) webView_->setDelegate({});
}

// --- Lifecycle ---------------------------------------------------------------------------

void ORVWikiViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  if (webView_) {
    // Delegate and readable directory are set before loadWebView() below, so that the first load
    // already reports back and may read the article files.
    webView_->setDelegate(weakSelf<ORVWikiViewController>());
    webView_->addReadableDirectory(ORVMap::wikiDirectoryPath());
    webView_->setBackgroundColor(ui::Color::white(1));
  }
  loadWebView();
  if (buttons_.done) buttons_.done->setAccessibilityIdentifier("article.done");
  if (buttons_.toc) buttons_.toc->setAccessibilityIdentifier("article.contents");
  if (webView_) webView_->setAccessibilityIdentifier("article.page");
  if (buttons_.pinToMap) buttons_.pinToMap->setAccessibilityIdentifier("article.showOnMap");
  if (buttons_.lists) buttons_.lists->setAccessibilityIdentifier("article.lists");
  // Nothing is loaded yet: back and forward are set when a load finishes, the contents button when
  // the contents arrive.
  for (const auto& button : {buttons_.toc, buttons_.back, buttons_.forward}) {
    setButtonEnabled(button, false);
  }
  tocArray_.reset();
  if (topBarView_) topBarView_->layer().setCornerRadius(4);
}

void ORVWikiViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHiddenAnimated(true, animated);
  trackPageView("/mapobject/detailscreen");
  // Phones only; viewWillDisappear brings the status bar back under the same condition, so the two
  // must change together.
  if (!ui::isPad())
    ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(true, false);
}

void ORVWikiViewController::viewDidAppear(bool animated) {
  ORVUIViewController::viewDidAppear(animated);
  if (!ui::isPad()) {
    // Gives the phone's shared navigation bar the viewer's colours. The ways out of the viewer
    // call resetNavigationBarStyle() to undo this for the screens that follow.
    if (auto nav = navigationController())
      setNavigationBarStyleForWikiAndTitleTextAttributes(*nav, true);
  }
}

void ORVWikiViewController::viewWillDisappear(bool animated) {
  ORVUIViewController::viewWillDisappear(animated);
  if (!ui::isPad())
    ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(false, false);
}

unsigned ORVWikiViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskAll;
}

std::optional<std::string> ORVWikiViewController::orv_nameForScreenTracking() const {
  return "Wiki Article";
}

// --- Loading -----------------------------------------------------------------------------

void ORVWikiViewController::loadWebView() {
  // Without an article or its file nothing is requested, and the web view stays empty.
  if (!currentArticle_ || !currentArticle_->uri()) return;
  startUrl_ = base::files::fileURLOfPath(*currentArticle_->uri());
  setTitle(currentArticle_->name().value_or(""));
  if (webView_) webView_->loadRequest(ui::URLRequest::withURL(*startUrl_));
}

// Reads the page just shown from its file again and renames "srcset" to an attribute browsers do
// not know, so images fall back to their "src". For example, srcset="b.png 2x" becomes
// sauceset="b.png 2x". The replacement covers the whole text, not just tags.
void ORVWikiViewController::loadImageFixedHTMLInWebView() {
  const std::string url = webView_->request().url;
  const auto text = base::files::readFile(base::files::pathOfFileURL(url));
  // A page that cannot be read again as UTF-8 stays as it was first shown.
  if (!text || !isValidUtf8(*text)) {
    base::logInfo(kWikiViewControllerLog) << "article page kept as loaded (not readable as UTF-8)";
    isReloadingImageFixedHTML_ = false;
    return;
  }
  // Raised before the load is requested, so that webViewDidFinishLoad finds it set whenever the
  // second load ends. The page's own URL is passed as base to keep relative links and images
  // resolving as before.
  isReloadingImageFixedHTML_ = true;
  webView_->loadHTMLStringBaseURL(replacedAll(*text, "srcset", "sauceset"), url);
}

// Starts the contents reader and the place lookup side by side, neither waiting for the other.
// Must run after loadGeneration_ was raised for this load, because both jobs carry the number read
// here.
void ORVWikiViewController::startPageJobs() {
  const std::string url = webView_->request().url;
  const std::uint64_t generation = loadGeneration_;
  std::weak_ptr<ORVWikiViewController> weak = weakSelf<ORVWikiViewController>();
  base::dispatchGlobal(base::QueuePriority::Default, [weak, generation, url] {
    // The reader holds its delegate weakly, so this local pointer is what keeps the relay alive
    // during the parse.
    auto relay = std::make_shared<ReaderRelay>(weak, generation);
    ORVWikiArticleTOCXMLReader reader;
    reader.setDelegate(relay);
    reader.parseXMLFromURL(url);
  });
  const std::string title = ORVWikiArticle::titleForPageURL(url);
  // Lookup, title and map are copied on the main thread, so the job never reads the viewer's
  // members from its own thread.
  PlaceLookup lookup = placeLookup_ ? placeLookup_ : PlaceLookup(&lookUpArticle);
  base::dispatchGlobal(base::QueuePriority::Default, [weak, generation, title, lookup, map = map_] {
    auto article = lookup(title, map);
    base::RunLoop::main().post([weak, generation, article] {
      auto screen = weak.lock();
      if (!screen || screen->loadGeneration_ != generation) return;
      // Replaces the article even when the lookup found none. The place actions then have nothing
      // to work on, and both buttons stay disabled.
      screen->currentArticle_ = article;
      for (const auto& button : {screen->buttons_.pinToMap, screen->buttons_.bookmark}) {
        setButtonEnabled(button, article != nullptr);
      }
    });
  });
}

// Decides what happens to each link: true lets the web view load it, false stops it because it was
// handled elsewhere or refused.
bool ORVWikiViewController::webViewShouldStartLoadWithRequestNavigationType(
    ui::WebView& webView, const ui::URLRequest& request, ui::WebViewNavigationType) {
  const std::string& url = request.url;
  std::string scheme = url.substr(0, std::min(url.size(), std::size_t{8}));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "myapp://") {
    // Without its page the infobox link does nothing.
    if (!infoBoxUrl_) return false;
    trackPageView("/mapobject/detailscreen/wikiarticle/info");
    auto infobox = std::make_shared<ORVInfoboxWebViewController>();
    infobox->setInfoboxURL(infoBoxUrl_);
    // A tablet shows the infobox as a sheet with a navigation bar of its own; a phone pushes it
    // onto the viewer's stack, and without a stack nothing opens.
    if (ui::isPad()) {
      auto nav = std::make_shared<ORVUINavigationController>(infobox);
      nav->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
      nav->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
      setNavigationBarStyleForWikiAndTitleTextAttributes(*nav, true);
      presentViewControllerAnimatedCompletion(nav, true);
    } else if (auto nav = navigationController()) {
      if (ORVAppType::isGuideApp()) {
        nav->navigationBar()->setBackgroundImageForBarMetrics(ui::Image(), ui::BarMetrics::Default);
      }
      nav->pushViewControllerAnimated(infobox, true);
    }
    return false;
  }
  // Outside links go to the system and refused ones end here; only pages of the article directory
  // go on to load in the viewer.
  switch (orvarticle::kindOfLink(url, ORVMap::wikiDirectoryPath())) {
    case orvarticle::LinkKind::Outside:
      ui::Application::sharedApplication().openURL(url);
      return false;
    case orvarticle::LinkKind::Refused:
      base::logInfo(kWikiViewControllerLog)
          << "article link refused (not a page of the article directory)";
      return false;
    case orvarticle::LinkKind::InApp:
      break;
  }
  trackArticleEvent();
  // A fragment of the page shown loads nothing: no indicator for it.
  const auto withoutFragment = [](const std::string& u) { return u.substr(0, u.find('#')); };
  // With "Rome.html" shown, "Rome.html#History" is the same page, but "Paris.html#History" is not.
  // An indicator put up for a mere jump would have no finished load to remove it, only the
  // timeout.
  const bool samePage = url.find('#') != std::string::npos &&
                        withoutFragment(url) == withoutFragment(webView.currentURL());
  // Uses up the block set by jumpToTOC, so it holds for one request only. An indicator already
  // showing is kept, not stacked.
  if (blockActivityIndicatorStartup_) {
    blockActivityIndicatorStartup_ = false;
  } else if (!activityView_ && !samePage) {
    showActivityView();
  }
  return true;
}

void ORVWikiViewController::webViewDidStartLoad(ui::WebView&) {
  // Makes results still on their way for the previous page stale before its contents and infobox
  // are dropped below.
  ++loadGeneration_;
  // The contents go with the page: the button waits for the next page's.
  tocArray_.reset();
  setButtonEnabled(buttons_.toc, false);
  infoBoxUrl_.reset();
}

void ORVWikiViewController::webViewDidFinishLoad(ui::WebView& webView) {
  // Raised again here, so the jobs started below get a number of their own. When the rewritten
  // page finishes, results still pending from the first pass no longer match.
  ++loadGeneration_;
  dismissActivityView();
  tocArray_.reset();
  setButtonEnabled(buttons_.toc, false);
  setButtonEnabled(buttons_.back, webView.canGoBack());
  setButtonEnabled(buttons_.forward, webView.canGoForward());
  // Off until the lookup for this page answers, so they cannot act on the place of the page
  // before.
  setButtonEnabled(buttons_.pinToMap, false);
  setButtonEnabled(buttons_.bookmark, false);
  startPageJobs();
  // This was the rewritten page finishing, so the cycle ends here. Without the flag each finished
  // load would start another rewrite and the page would reload endlessly.
  if (isReloadingImageFixedHTML_) {
    isReloadingImageFixedHTML_ = false;
    return;
  }
  loadImageFixedHTMLInWebView();
}

// --- Contents and infobox ----------------------------------------------------------------

void ORVWikiViewController::finishedTOCParsing(std::vector<ORVTOCObject> toc) {
  // Called on the main thread, after the relay has matched the load. Having a value, even an empty
  // list, is what toggleTOCView and the history buttons take as "contents are there".
  tocArray_ = std::move(toc);
  setButtonEnabled(buttons_.toc, true);
}

void ORVWikiViewController::finishedWikipediaInfoboxParsing(const std::string& infobox) {
  // Without markup or a map no page is written and infoBoxUrl_ stays unset, which makes the
  // infobox link do nothing.
  if (infobox.empty() || !map_) return;
  if (const auto path = ORVInfoboxPage::write(articleSetDirectory(), infobox)) {
    infoBoxUrl_ = base::files::fileURLOfPath(*path);
  }
}

void ORVWikiViewController::toggleTOCView(ui::Button& sender) {
  // Guards against a tap before the page's contents have been read.
  if (!tocArray_) return;
  trackPageView("/mapobject/detailscreen/wikiarticle/toc");
  auto toc = std::make_shared<ORVTOCTableViewController>();
  toc->setTocArray(*tocArray_);
  toc->setDelegate(weakSelf<ORVWikiViewController>());
  auto nav = std::make_shared<ORVUINavigationController>(toc);
  if (ui::isPad()) {
    setNavigationBarStyleForWikiAndTitleTextAttributes(*nav, false);
    presentPopoverWithNavigationControllerFromRect(nav, sender.frame());
  } else {
    setNavigationBarStyleForWikiAndTitleTextAttributes(*nav, true);
    if (ORVAppType::isGuideApp()) {
      nav->navigationBar()->setBackgroundImageForBarMetrics(ui::Image(), ui::BarMetrics::Default);
    }
    presentViewControllerAnimatedCompletion(nav, true);
  }
}

// Jumps to the part after '#': "Rome.html#History" goes to "History". An entry without '#' only
// closes the contents list.
void ORVWikiViewController::jumpToTOC(const std::string& tocUri) {
  // goToFragment may ask webViewShouldStartLoadWithRequestNavigationType, so the block has to be
  // in place before the jump.
  blockActivityIndicatorStartup_ = true;
  dismissActivePopover();
  const auto hash = tocUri.find('#');
  if (webView_ && hash != std::string::npos) webView_->goToFragment(tocUri.substr(hash + 1));
  // A jump the web view did not ask about leaves no block behind.
  blockActivityIndicatorStartup_ = false;
  if (webView_) setButtonEnabled(buttons_.back, webView_->canGoBack());
}

// --- History ------------------------------------------------------------------------------

void ORVWikiViewController::goBack() {
  trackPageView("/mapobject/detailscreen/wikiarticle/wikibrowser_action");
  if (webView_ && webView_->canGoBack()) {
    // Forgets a rewrite still under way. Otherwise the page gone back to would be taken for the
    // rewritten one when it finishes and would miss its own rewrite.
    isReloadingImageFixedHTML_ = false;
    webView_->goBack();
  }
  // A step within the page loads nothing and keeps its contents; a load
  // started has dropped them.
  setButtonEnabled(buttons_.toc, tocArray_.has_value());
  if (!webView_) return;
  setButtonEnabled(buttons_.back, webView_->canGoBack());
  setButtonEnabled(buttons_.forward, webView_->canGoForward());
}

// Mirrors goBack(), including the cleared rewrite flag; changes to one belong in the other as
// well.
void ORVWikiViewController::goForward() {
  trackPageView("/mapobject/detailscreen/wikiarticle/wikibrowser_action");
  if (webView_ && webView_->canGoForward()) {
    isReloadingImageFixedHTML_ = false;
    webView_->goForward();
  }
  setButtonEnabled(buttons_.toc, tocArray_.has_value());
  if (!webView_) return;
  setButtonEnabled(buttons_.back, webView_->canGoBack());
  setButtonEnabled(buttons_.forward, webView_->canGoForward());
}

// --- The place's actions ------------------------------------------------------------------

std::shared_ptr<ORVMapObject> ORVWikiViewController::placeOnMap() const {
  if (!currentArticle_ || !currentArticle_->mapEntry()) return nullptr;
  std::shared_ptr<ORVMapObject> place = currentArticle_->mapEntry();
  if (!place->location()) return nullptr;
  return place;
}

void ORVWikiViewController::showArticleOnMap() {
  auto place = placeOnMap();
  if (!place) return;
  // Restores the bar colours while the viewer is still on the navigation stack.
  resetNavigationBarStyle();
  auto presentation = mapViewPresentationDelegate_.lock();
  if (presentation) {
    std::weak_ptr<ORVMapViewPresentationDelegate> weak = presentation;
    // The completion may run after this viewer has gone, so it captures the place itself and a
    // weak delegate, and nothing of the viewer.
    presentation->viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
        *this, true, [weak, place] {
          auto delegate = weak.lock();
          if (!delegate) return;
          delegate->setMarkerViewingMode();
          delegate->showMapObjectWithLabel(place, true);
          delegate->setCenterCoordinateAnimated(place->coordinate(), false);
        });
  }
  // A tablet closes the viewer. A phone pops it only when it was opened from the Wiki Plus screen
  // and otherwise leaves the stack alone.
  if (ui::isPad()) {
    dismissViewControllerAnimatedCompletion(true);
  } else if (openedFromWikiPlusScreen_) {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(false);
  }
}

void ORVWikiViewController::articleActionButtonPressed() {
  auto place = placeOnMap();
  // Saving is offered only for a place covered by one of the maps; the sheet's handler repeats the
  // check.
  if (!place || !ORVMapDatabasePool::sharedInstance()->isCoordinateInMaps(place->coordinate())) {
    return;
  }
  // An unset pin counts as not pinned. The single button shows the present state, and tapping it
  // switches to the other.
  const bool pinned = place->pinned().value_or(false);
  saveSheet_ = std::make_shared<ui::ActionSheet>(
      "", weakSelf<ORVWikiViewController>(), ORVLocalization::localizedString("Cancel"),
      std::nullopt,
      std::vector<std::string>{ORVLocalization::localizedString(pinned ? "Saved" : "Save")});
  saveSheet_->setTag(kSaveSheetTag);
  saveSheet_->showInView(*view());
}

void ORVWikiViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                            int buttonIndex) {
  if (sheet.tag() != kSaveSheetTag || buttonIndex == sheet.cancelButtonIndex()) return;
  // Fetched anew, because a finished lookup may have replaced the article while the sheet was
  // open.
  auto place = placeOnMap();
  if (!place || !ORVMapDatabasePool::sharedInstance()->isCoordinateInMaps(place->coordinate())) {
    return;
  }
  // Unset or false becomes true, true becomes false.
  place->setPinned(!place->pinned().value_or(false));
}

void ORVWikiViewController::openListManagement(ui::Button& sender) {
  auto factory = screens();
  // The place may be null here and is passed on as such; unlike placeOnMap(), no location is
  // required.
  std::shared_ptr<ORVMapObject> place;
  if (currentArticle_) place = currentArticle_->mapEntry();
  if (!factory) {
    base::logInfo(kWikiViewControllerLog) << "no list screen installed: lists not shown";
    return;
  }
  if (auto screen = factory->manageListScreen(place, mapViewPresentationDelegate_)) {
    showViewControllerPresentPopoverFromButton(screen, sender);
  }
}

void ORVWikiViewController::writeRecommendation(ui::Button& sender) {
  auto factory = screens();
  if (!factory) {
    base::logInfo(kWikiViewControllerLog) << "no rating screen installed: rating not shown";
    return;
  }
  // The factory may return no screen, in which case nothing is shown.
  if (auto screen =
          factory->writeRecommendationScreen(currentMapEntry_, weakSelf<ORVWikiViewController>())) {
    showViewControllerPresentPopoverFromButton(screen, sender);
  }
}

void ORVWikiViewController::closeWikiView() {
  resetNavigationBarStyle();
  if (ui::isPad()) {
    dismissViewControllerAnimatedCompletion(true);
  } else if (auto nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

bool ORVWikiViewController::accessibilityPerformEscape() {
  closeWikiView();
  // Reports the gesture as handled, so it is not passed further up.
  return true;
}

// --- Popovers and bars ------------------------------------------------------------------

void ORVWikiViewController::presentPopoverWithNavigationControllerFromRect(
    const std::shared_ptr<ui::NavigationController>& nav, const ui::Rect& rect) {
  // Anything still presented has to go first, since a controller presents one screen at a time.
  dismissActivePopover();
  nav->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  nav->setPreferredContentSize({320, ui::Screen::mainScreen().bounds().height});
  if (auto popover = nav->popoverPresentationController()) {
    popover->setPermittedArrowDirections(ui::kPopoverArrowDirectionAny);
    popover->setSourceView(view());
    popover->setSourceRect(rect);
  }
  presentViewControllerAnimatedCompletion(nav, true);
}

void ORVWikiViewController::dismissActivePopover() {
  // Screens are presented from the outermost container (the viewer's
  // navigation stack on a phone).
  ui::ViewController* presenter = this;
  while (presenter->parentViewController()) presenter = presenter->parentViewController();
  if (presenter->presentedViewController()) {
    presenter->dismissViewControllerAnimatedCompletion(false);
  }
}

void ORVWikiViewController::showViewControllerPresentPopoverFromButton(
    const std::shared_ptr<ui::ViewController>& screen, ui::Button& button) {
  // viewWillAppear hid the bar; the pushed screen needs it for its title and way back.
  if (auto own = navigationController()) own->setNavigationBarHidden(false);
  if (ui::isPad()) {
    auto nav = std::make_shared<ORVUINavigationController>(screen);
    nav->setToolbarHidden(false);
    dismissActivePopover();
    // Anchored at the tapped button (its frame in the viewer's view).
    ui::Rect rect = button.frame();
    if (auto bar = button.superview()) {
      // The button's frame is relative to its bar. A button at x 10 in a bar at x 300 gives 310,
      // the position in the viewer's view that the popover is anchored to.
      rect.x += bar->frame().x;
      rect.y += bar->frame().y;
    }
    presentPopoverWithNavigationControllerFromRect(nav, rect);
  } else if (auto own = navigationController()) {
    // The pushed screen shares the viewer's bar, so the usual colours return before it appears.
    resetNavigationBarStyle();
    own->pushViewControllerAnimated(screen, true);
  }
}

void ORVWikiViewController::setNavigationBarStyleForWikiAndTitleTextAttributes(
    ui::NavigationController& nav, bool titleColour) {
  auto bar = nav.navigationBar();
  bar->setTintColor(kDarkGrey);
  bar->setBarTintColor(ui::Color::white(1));
  // When false, the title keeps the attributes it already has.
  if (titleColour) bar->setTitleTextAttributes({kDarkGrey, std::nullopt});
}

// Counterpart of setNavigationBarStyleForWikiAndTitleTextAttributes, applied to the viewer's own
// stack; without one there is nothing to restore.
void ORVWikiViewController::resetNavigationBarStyle() {
  auto nav = navigationController();
  if (!nav) return;
  auto bar = nav->navigationBar();
  bar->setBarTintColor(ui::Color::rgb255(247, 70, 61));
  bar->setTintColor(ORVBarColors::inkOnRedBar());
  bar->setTitleTextAttributes({ORVBarColors::inkOnRedBar(), std::nullopt});
}

// --- Loading indicator -------------------------------------------------------------------

std::string ORVWikiViewController::indicatorTimerKey() const {
  return "ORVWikiViewController.indicator." +
         std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

void ORVWikiViewController::showActivityView() {
  if (!topBarView_) return;
  // The whole bar ignores taps while a page loads; dismissActivityView() turns them on again, so
  // every way out has to pass through it.
  topBarView_->setUserInteractionEnabled(false);
  ui::Point centre = buttons_.bookmark ? buttons_.bookmark->center() : ui::Point{0, 0};
  // Covers the bookmark button with a 25-point square. A centre of (100.5, 22) is floored to (100,
  // 22), which puts the square's corner at (87.5, 9.5).
  centre = {std::floor(centre.x), std::floor(centre.y)};
  activityView_ = std::make_shared<ui::View>(ui::Rect(centre.x - 12.5, centre.y - 12.5, 25, 25));
  activityView_->setBackgroundColor(ui::Color::white(1));
  activityView_->setOpaque(true);
  activityView_->setAutoresizingMask(ui::kAutoresizingFlexibleRightMargin);
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  spinner->setFrame({0, 0, 25, 25});
  spinner->setCenter({std::floor(25 / 2.0), std::floor(25 / 2.0)});
  activityView_->addSubview(spinner);
  topBarView_->addSubview(activityView_);
  spinner->startAnimating();
  // Keyed to this viewer: a finished load cancels it, so that an earlier
  // load's timer cannot take a later indicator away.
  const std::string key = indicatorTimerKey();
  base::RunLoop::main().cancelPerforms(key);
  std::weak_ptr<ORVWikiViewController> weak = weakSelf<ORVWikiViewController>();
  // Upper limit for a load that never reports its end: the indicator goes and the bar becomes
  // usable again. The weak pointer keeps the timer from prolonging the viewer's life.
  base::RunLoop::main().performAfter(key, kIndicatorTimeout, [weak] {
    if (auto screen = weak.lock()) screen->dismissActivityView();
  });
}

// Can be called with no indicator showing; it then only cancels the timer and enables the bar.
void ORVWikiViewController::dismissActivityView() {
  base::RunLoop::main().cancelPerforms(indicatorTimerKey());
  if (activityView_) activityView_->removeFromSuperview();
  activityView_.reset();
  if (topBarView_) topBarView_->setUserInteractionEnabled(true);
}

// --- Analytics ---------------------------------------------------------------------------

std::shared_ptr<ORVAnalytics> ORVWikiViewController::analytics() const {
  // An instance set on the viewer takes precedence over the shared one.
  return analytics_ ? analytics_ : ORVAnalytics::sharedInstance();
}

void ORVWikiViewController::trackPageView(const std::string& page) {
  if (auto facade = analytics()) facade->trackPageView(page);
}

void ORVWikiViewController::trackArticleEvent() {
  auto facade = analytics();
  if (!facade) return;
  const std::string event = "open: wikipedia article";
  // Before the first lookup this is the article the viewer was opened with, later the one found
  // for the page. With none, the event goes out without properties.
  if (!currentArticle_) {
    facade->trackEventProperties(event, nullptr);
    return;
  }
  const auto& place = currentArticle_->mapEntry();
  const std::string uri = currentArticle_->uri().value_or("");
  // Only the file name of the uri is sent: "a/b/Rome.html" gives "Rome.html". Without a slash,
  // rfind gives npos, npos + 1 wraps to 0 and the whole string is kept. An id of -1 stands for a
  // missing place or map.
  nlohmann::json properties = {
      {"Orvane wiki article url", uri.substr(uri.rfind('/') + 1)},
      {"Orvane uniqueID", place && place->uniqueId() ? *place->uniqueId() : std::int64_t{-1}},
      {"Orvane mapID", map_ ? map_->mapId() : std::int64_t{-1}},
  };
  facade->trackEventAtLocationProperties(
      event, place ? place->location() : std::optional<device::Location>(), &properties);
}

// Without a map this would be the top article directory, but finishedWikipediaInfoboxParsing
// returns before asking in that case.
std::string ORVWikiViewController::articleSetDirectory() const {
  return base::files::join(ORVMap::wikiDirectoryPath(), map_ ? map_->getWikipediaDirectory() : "");
}

// orvane-article [start-up options] --map ID TITLE [--follow N] [-o PAGE.png]
// orvane-article [start-up options] --map ID --install ARCHIVE [--lang CODE]
//
// Opens the article viewer headless on the offline article TITLE of an
// installed map, as a traveller opens it from the place screen: pushed on a
// phone, presented on a tablet (--idiom tablet). It prints the page's
// contents and the place the page belongs to, and writes the screen as a PNG
// (-o). With --follow N the N-th link of the page to another article (the
// "See also" list) is tapped; the page reached is printed too and written
// beside the first as "<name>-follow.png".
//
// --install installs the map's article archive that lies on this machine
// ("wikipedia_<map id>_<lang>.zip", as citygen writes it beside a package)
// the way the article service installs a downloaded one: unpacked into the
// article directory and recorded in the local maps list. --lang stores the
// first preferred language (which chooses the content language, and so the
// article set the program reads).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ArticleInstall.h"
#include "app/ORVProgramServices.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "placedetail/ORVArticleLayouts.h"
#include "placedetail/ORVArticleLinks.h"
#include "placedetail/ORVWikiArticleTOCXMLReader.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVSearchEngineFactory.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUINavigationController.h"
#include "shell/ui/ORVUIViewController.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-article [options] --map ID TITLE [--follow N] [-o PAGE.png]\n"
    "       orvane-article [options] --map ID --install ARCHIVE [--lang CODE]\n"
    "  --map ID           the installed map\n"
    "  TITLE              the article (its title, blanks or \"_\")\n"
    "  --follow N         tap the N-th link to another article (the \"See also\" list)\n"
    "  -o PAGE.png        the PNG of the viewer, at the screen scale\n"
    "  --install ARCHIVE  install the map's article archive (wikipedia_<id>_<lang>.zip)\n"
    "  --lang CODE        the first preferred language (stored, as the system setting)\n"
    "options:\n";

constexpr double kTimeoutSeconds = 30;

int fail(const std::string& problem) {
  std::fprintf(stderr, "orvane-article: %s\n", problem.c_str());
  return 1;
}

// The article record of a title: the place's own when a place of the map
// has that article, else one without place.
std::shared_ptr<ORVWikiArticle> articleForTitle(const std::string& title,
                                                const std::shared_ptr<ORVMap>& map) {
  if (auto engine = ORVSearchEngineFactory::getSearchEngine(map)) {
    if (auto place = engine->mapObjectWithWikiTitleInMap(title, map)) {
      if (auto article = place->getWikiArticleForMap(map.get())) return article;
    }
  }
  auto article = std::make_shared<ORVWikiArticle>(title);
  std::string file = title + ".html";
  for (char& c : file) c = c == ' ' ? '_' : c;
  article->setUri(base::files::join(
      base::files::join(ORVMap::wikiDirectoryPath(), map->getWikipediaDirectory()), file));
  return article;
}

// Waits until the page and its copy are shown and the page's jobs answered.
void settle(ORVWikiViewController& viewer) {
  ui::testing::pumpUntil(
      [&] { return !viewer.webView()->isLoading() && !viewer.isReloadingImageFixedHTML(); },
      kTimeoutSeconds);
  base::drainGlobalQueues();
  ui::testing::pump();
}

void printPage(const ORVWikiViewController& viewer) {
  std::printf("page %s\n", viewer.webView()->currentURL().c_str());
  std::printf("title %s\n", viewer.webView()->pageTitle().c_str());
  if (const auto& toc = viewer.tocArray()) {
    std::printf("contents (%zu entries):\n", toc->size());
    const std::vector<std::string> numbers = contentsNumbers(*toc);
    for (std::size_t i = 0; i < toc->size(); ++i) {
      const ORVTOCObject& entry = (*toc)[i];
      const std::size_t indent = entry.tocLevel > 1 ? 2 * (entry.tocLevel - 1) : 0;
      std::printf("  %s%s %s  %s\n", std::string(std::min<std::size_t>(indent, 20), ' ').c_str(),
                  numbers[i].c_str(), entry.tocLabel.c_str(), entry.tocUri.c_str());
    }
  } else {
    std::printf("contents: none\n");
  }
  std::printf("infobox page: %s\n", viewer.infoBoxUrl().value_or("none").c_str());
  const auto& article = viewer.currentArticle();
  if (article && article->mapEntry()) {
    const auto& place = article->mapEntry();
    const device::Coordinate at = place->coordinate();
    std::printf("place %s (%s) at %.5f, %.5f, unique id %lld\n",
                place->title().value_or("").c_str(),
                place->mapObjectTypeNameLocalized().value_or("").c_str(), at.latitude, at.longitude,
                static_cast<long long>(place->uniqueId().value_or(-1)));
  } else {
    std::printf("place: none (the page is no place's article)\n");
  }
}

bool writeSnapshot(ui::Window& window, const std::string& path) {
  if (!window.writeSnapshot(path)) return false;
  std::printf("written %s\n", path.c_str());
  return true;
}

int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv, {"help"});
  if (args.has("help")) {
    std::printf("%s%s", kUsage, ORVLaunchOptions::usage());
    return 0;
  }
  std::optional<std::string> out = args.value("out");
  std::optional<std::string> title;
  const auto& rest = args.positional();
  std::string problem = args.error();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "-o" && i + 1 < rest.size()) {
      out = rest[++i];
    } else if (!title) {
      title = rest[i];
    } else {
      problem = "one title only";
    }
  }
  const auto mapId = args.wholeNumber("map");
  const auto install = args.value("install");
  const std::int64_t follow = args.value("follow") ? args.wholeNumber("follow").value_or(0) : -1;
  if (problem.empty() && !mapId) problem = "say which map: --map ID";
  if (problem.empty() && !install && !title) problem = "say which article: TITLE";
  if (problem.empty() && args.value("follow") && follow < 1) {
    problem = "--follow takes a link number from 1";
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (problem.empty() && !options) problem = options.error();
  if (!problem.empty()) {
    std::fprintf(stderr, "orvane-article: %s\n%s%s", problem.c_str(), kUsage,
                 ORVLaunchOptions::usage());
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    return fail(configured.error());
  }
  if (const auto language = args.value("lang")) {
    if (!base::UserDefaults::standard().setObject("AppleLanguages",
                                                  nlohmann::json::array({*language}))) {
      return fail("--lang needs a language code in UTF-8");
    }
  }
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  if (!orvtools::openInstalledMaps("orvane-article")) return 1;
  std::shared_ptr<ORVMap> map;
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == *mapId) map = installed;
  }
  if (!map) return fail("map " + std::to_string(*mapId) + " is not installed");

  if (install) {
    if (const base::Status installed = orvarticle::installArticleArchive(*map, *install);
        !installed) {
      return fail(installed.error());
    }
    std::printf("installed %s into %s/%s\n", install->c_str(), ORVMap::wikiDirectoryPath().c_str(),
                map->getWikipediaDirectory().c_str());
    return 0;
  }

  ui::Application& app = ui::Application::sharedApplication();
  const device::DeviceFacts facts = device::facts();
  const bool tablet = facts.idiom == device::Idiom::Tablet;
  app.setUserInterfaceIdiom(tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
  app.setScreenScale(facts.scale);
  const ui::Size size = tablet ? ui::Size{768, 1024} : ui::Size{320, 568};
  ui::Screen::mainScreen().setBounds({0, 0, size.width, size.height});
  ORVShellLayouts::registerLayouts();
  ORVArticleLayouts::registerLayouts();
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);

  std::string name = *title;
  for (char& c : name) c = c == '_' ? ' ' : c;
  auto article = articleForTitle(name, map);
  if (!article->uri() || !base::files::exists(*article->uri())) {
    return fail("no article \"" + name + "\" in " + map->getWikipediaDirectory() +
                " (are the articles installed? --install)");
  }
  auto viewer = std::make_shared<ORVWikiViewController>();
  viewer->setMap(map);
  viewer->setCurrentArticle(article);
  viewer->setCurrentMapEntry(article->mapEntry());
  auto root = std::make_shared<ORVUIViewController>();
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ORVUINavigationController> nav;
  if (tablet) {
    window = ui::testing::showInWindow(root);
    root->presentViewControllerAnimatedCompletion(viewer, false);
  } else {
    nav = std::make_shared<ORVUINavigationController>(root);
    window = ui::testing::showInWindow(nav);
    nav->pushViewControllerAnimated(viewer, false);
  }
  ui::testing::pump();
  settle(*viewer);
  printPage(*viewer);
  if (out && !writeSnapshot(*window, *out)) return fail("cannot write " + *out);

  if (follow > 0) {
    const std::string page = viewer->webView()->currentURL();
    std::vector<ui::WebView::Link> articles;
    for (const auto& link : viewer->webView()->links()) {
      if (orvarticle::kindOfLink(link.url, ORVMap::wikiDirectoryPath()) ==
              orvarticle::LinkKind::InApp &&
          link.url.find('#') == std::string::npos && link.url != page) {
        articles.push_back(link);
      }
    }
    if (static_cast<std::size_t>(follow) > articles.size()) {
      return fail("the page links " + std::to_string(articles.size()) + " other articles");
    }
    const auto& link = articles[static_cast<std::size_t>(follow - 1)];
    std::printf("follow \"%s\"\n", link.text.c_str());
    // Scrolled so that the link is in sight, then tapped as a traveller would.
    auto webView = viewer->webView();
    webView->setContentOffset(
        {0, webView->contentOffset().y + link.frame.y - webView->bounds().height / 2});
    if (!ui::testing::followLink(*webView, link.url)) return fail("the link cannot be tapped");
    settle(*viewer);
    printPage(*viewer);
    if (out) {
      std::string second = *out;
      const auto dot = second.rfind(".png");
      second = (dot == std::string::npos ? second : second.substr(0, dot)) + "-follow.png";
      if (!writeSnapshot(*window, second)) return fail("cannot write " + second);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-article", [&] { return run(argc, argv); });
}

#pragma once

#include <functional>
#include <memory>

class ORVDataCollectionMapObject;
class ORVDownloadController;
class ORVGuideStructure;
class ORVMap;
class ORVMapViewPresentationDelegate;
namespace ui {
class View;
class ViewController;
}  // namespace ui

// The screens that the guide list opens and later modules build (the
// settings, the login, the ratings list, the hotel search), the partner
// pages, and where usage records go. The program installs what
// exists; a screen the factory does not make (null) leaves its row or button
// doing nothing but a logged line. Main thread.
class ORVGuideScreenFactory {
 public:
  virtual ~ORVGuideScreenFactory() = default;
  // The settings overview; `delegate` (the map screen on a tablet) closes
  // what holds it and presents its full-screen pages.
  virtual std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    (void)delegate;
    return nullptr;
  }
  virtual std::shared_ptr<ui::ViewController> loginScreen() { return nullptr; }
  // The ratings list of a recommended-places node, for `map`.
  virtual std::shared_ptr<ui::ViewController> ratingsListScreen(
      const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) {
    (void)node;
    (void)map;
    return nullptr;
  }
  // The hotel search of the hotels node, for `map`.
  virtual std::shared_ptr<ui::ViewController> hotelSearchScreen(
      const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) {
    (void)node;
    (void)map;
    return nullptr;
  }
  // The hotel partner's and the tours partner's pages in the outside
  // browser; false when none opened.
  virtual bool launchHotelPartner() { return false; }
  virtual bool launchToursPartner() { return false; }
  // Whether a hotel partner and a tours partner are configured: without one
  // its rows and buttons are not shown (they would open nothing).
  virtual bool hasHotelPartner() { return false; }
  virtual bool hasToursPartner() { return false; }
  // Hands the map to the hotel booking manager (the hotels node is shown).
  virtual void setHotelBookingMap(const std::shared_ptr<ORVMap>& map) { (void)map; }
  // Starts the download of the map's articles through a new download
  // controller over `view`, which shows its own progress and messages, and
  // returns it (the caller keeps it).
  virtual std::shared_ptr<ORVDownloadController> startArticleDownload(
      const std::shared_ptr<ui::View>& view, const std::shared_ptr<ORVMap>& map);
  // Stores a usage record in the background (through the Hub's persist
  // controller).
  virtual void persistUsageRecord(const std::shared_ptr<ORVDataCollectionMapObject>& record);

  // The factory in force (one that makes nothing until installed).
  static std::shared_ptr<ORVGuideScreenFactory> current();
  static void install(std::shared_ptr<ORVGuideScreenFactory> factory);
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubDiscovery.h"

class ORVGenericMapObject;
class ORVMap;
class ORVMapObject;
namespace ui {
class ViewController;
class Window;
}  // namespace ui

namespace discoverytest {

// The small town of the discovery screens: map 9001, "Vila Nova".
inline constexpr std::int64_t kTownMapId = 9001;

// Unique ids of the town's places. The tour runs Torre, Sé, Café, Museu
// (ascending order index); the Ponte is a place of the town outside the tour.
inline constexpr std::uint64_t kTorre = 5'000'000'001;  // does not fit 32 bits
inline constexpr std::uint64_t kSe = 7'100'002;
inline constexpr std::uint64_t kCafe = 7'100'003;
inline constexpr std::uint64_t kMuseu = 7'100'004;
inline constexpr std::uint64_t kPonte = 7'100'005;

// Category ids of the town's category tree (category_names.sqlite):
// 1 "Sights" > 11 "Churches" > 111 "Cathedral"; 1 > 13 "Towers" (no level
// 3); 1 > 12 "Wikipedia" > 121 "Museum"; 2 "Food & Drink" > 21 "Cafés" >
// 211 "Café".
inline constexpr std::int64_t kSights = 1;
inline constexpr std::int64_t kCathedral = 111;
inline constexpr std::int64_t kTowers = 13;
inline constexpr std::int64_t kWikipediaMuseum = 121;
inline constexpr std::int64_t kCafeType = 211;

// One event the analytics facade stored as a Hub event.
struct RecordedEvent {
  std::string name;
  nlohmann::json properties;
};

// A Hub store (fresh per test) with the town as the active map, its places in
// the place cache (names, categories, abstracts, coordinates), the town's
// stored tour served through ORVHubDiscoveryServices, photo rows and large
// photo files for the tour's places but the Café, a recording analytics
// facade, the package images and fonts, and windows on phone or tablet.
//
// The tour has a top photo (preview and large URL; its large copy is cached
// as a file, topPhotoPath()). The tour's entries:
//   Torre  photo, rating text "Climb it at sunset,\nthe whole river below " by
//          "Rita", no abstract (type Towers, pinned)
//   Sé     photo, no rating text, an abstract with "(...)" and "[...]" spans
//          (type Cathedral)
//   Café   no photo row, rating text by "Nuno", an abstract (type Café)
//   Museu  photo, rating text by "Rita", no abstract (type Museum under
//          Wikipedia)
class DiscoveryScreenTest : public hubtest::HubTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A place of the town by unique id (null when unknown).
  std::shared_ptr<ORVMapObject> place(std::uint64_t uniqueId) const;
  // The tour's places in tour order, as the Top Places screen hands them on.
  std::vector<std::shared_ptr<ORVGenericMapObject>> tourPlaces() const;
  // The town's stored tour (served for kTownMapId).
  const std::shared_ptr<ORVHubDiscoveryMap>& tour() const { return tour_; }
  // Serves no tour from now on.
  void dropTour();
  // The large photo file of a tour place ("" for one without photo).
  std::string largePhotoPath(std::uint64_t uniqueId) const;
  // The cached large copy of the town's top photo.
  static std::string topPhotoPath();

  // Phone or tablet (screen size, idiom); call before building a screen.
  static void useIdiom(bool tablet);
  // Shows `root` in a new key window and pumps the main loop.
  std::shared_ptr<ui::Window> show(const std::shared_ptr<ui::ViewController>& root);
  // Writes the key window to build/test-output/ratings/<name> after a pump.
  void snapshot(const std::string& name);

  // The events stored so far, and those of one name.
  const std::vector<RecordedEvent>& events() const;
  std::vector<RecordedEvent> eventsNamed(const std::string& name) const;
  void clearEvents();

  std::shared_ptr<ORVMap> town_;
  std::shared_ptr<ui::Window> window_;

 private:
  struct Services;
  std::shared_ptr<Services> services_;
  std::shared_ptr<ORVHubDiscoveryMap> tour_;
  std::vector<std::shared_ptr<ORVMapObject>> places_;
};

}  // namespace discoverytest

/*
 * Stands in for the place and address engines of the search thread, so that tests can prepare
 * answers and see which queries were made. Tests set answers first, let the thread run with
 * advanceSearchThread(), and then read the recorded queries. A mutex guards the recorded and
 * prepared data, as the thread and the test may use an engine at the same time.
 */
#include "places/SearchThreadFakes.h"

#include "places/ORVAddressMapObject.h"
#include "platform/base/RunLoop.h"

namespace placestest {

// `folded` must equal the text the engine will be asked for, character by character; a second
// answer for the same text replaces the first.
void FakeSearchEngine::answer(const std::string& folded,
                              std::vector<std::shared_ptr<ORVMapObject>> places) {
  std::lock_guard lock(mutex_);
  answers_[folded] = std::move(places);
}

void FakeSearchEngine::setNearby(std::vector<std::shared_ptr<ORVMapObject>> places) {
  std::lock_guard lock(mutex_);
  nearby_ = std::move(places);
}

// Forgets only the recorded queries. The prepared answers and nearby places stay, so a test can
// clear between two steps.
void FakeSearchEngine::clear() {
  std::lock_guard lock(mutex_);
  nameQueries_.clear();
  nameLocations_.clear();
  nearQueries_.clear();
}

std::vector<std::string> FakeSearchEngine::nameQueries() const {
  std::lock_guard lock(mutex_);
  return nameQueries_;
}

std::vector<std::optional<device::Coordinate>> FakeSearchEngine::nameLocations() const {
  std::lock_guard lock(mutex_);
  return nameLocations_;
}

std::vector<device::Coordinate> FakeSearchEngine::nearQueries() const {
  std::lock_guard lock(mutex_);
  return nearQueries_;
}

ORVMapObjectSearchInterface::Result FakeSearchEngine::mapObjectsWithNameInMapLocationSortCriteria(
    const std::string& text, const std::shared_ptr<ORVMap>&,
    const std::optional<device::Location>& location, std::int64_t) {
  std::lock_guard lock(mutex_);
  nameQueries_.push_back(text);
  // One entry is added per query even when no location is given, which keeps this list in step
  // with nameQueries_.
  nameLocations_.push_back(location ? std::optional(location->coordinate) : std::nullopt);
  const auto it = answers_.find(text);
  // An unprepared text yields an empty result, not a null one.
  if (it == answers_.end()) return std::make_shared<ORVMapObjectFactoryReturnObject>();
  return std::make_shared<ORVMapObjectFactoryReturnObject>(it->second, std::nullopt);
}

ORVMapObjectSearchInterface::Result
FakeSearchEngine::mapObjectsNearLocationActivePOIListOfMapObjectTypes(
    const device::Location& location, const std::shared_ptr<ORVMap>&, const TypeIds&) {
  std::lock_guard lock(mutex_);
  nearQueries_.push_back(location.coordinate);
  return std::make_shared<ORVMapObjectFactoryReturnObject>(nearby_, std::nullopt);
}

void FakeAddressEngine::clear() {
  std::lock_guard lock(mutex_);
  queries_.clear();
}

std::vector<FakeAddressEngine::Query> FakeAddressEngine::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

ORVAddressMapObjectSearchInterface::Hits
FakeAddressEngine::getAddressEntriesForMapEntryIDMapAddressPosition(ORVMapObject& street,
                                                                    const std::shared_ptr<ORVMap>&,
                                                                    std::int64_t addressPosition) {
  // Every street gets the house numbers 1 and 2 at one fixed position. No lock is taken, as no
  // member is touched.
  Hits hits;
  for (const char* number : {"1", "2"}) {
    hits.push_back(std::make_shared<ORVAddressMapObject>(street.name(), std::nullopt,
                                                         std::string(number), 48.2, 16.3,
                                                         std::nullopt, addressPosition, false));
  }
  return hits;
}

ORVAddressMapObjectSearchInterface::Hits FakeAddressEngine::
    getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
        const std::string& street, const std::string& houseNumber, const std::shared_ptr<ORVMap>&,
        std::int64_t addressPosition, std::int64_t) {
  std::lock_guard lock(mutex_);
  queries_.push_back({street, houseNumber, addressPosition});
  // The query is only recorded; the search by house number finds nothing.
  return {};
}

ORVSearchThread::Engines FakeSearchEngines::engines() const {
  ORVSearchThread::Engines engines;
  // Every map gets the same engine. The lambda holds its own copy of `search` and not `this`.
  engines.search = [search = search](const std::shared_ptr<ORVMap>&) { return search; };
  engines.address = [address = address](const std::shared_ptr<ORVMap>&) { return address; };
  return engines;
}

// The thread settles before the clock moves, so that earlier work is done at the old time, and
// again afterwards for work that has come due. The main loop is pumped last, to run what that work
// posted to it.
void advanceSearchThread(base::VirtualClock& clock, ORVSearchThread& thread, double seconds) {
  thread.settleForTesting();
  clock.advance(seconds);
  thread.settleForTesting();
  base::RunLoop::main().pump();
}

std::vector<std::string> names(const ORVSearchResults& list) {
  std::vector<std::string> out;
  for (const auto& place : list) out.push_back(place ? place->name().value_or("?") : "?");
  return out;
}

std::vector<std::string> names(const std::vector<std::shared_ptr<ORVMapObject>>& list) {
  return names(ORVSearchResults(list.begin(), list.end()));
}

}  // namespace placestest

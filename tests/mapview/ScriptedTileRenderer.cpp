/*
 * Plays the tile renderer and the map lookup for the map view tests, answering from a script and
 * noting what it was asked. A renderer call first builds an Entry, which counts the thread in,
 * looks for an overlap with the freeing of the caches and probes the locks; then it records itself
 * and answers. init() and useDatabases() set the map of the calling thread and mapGoogle() draws
 * that map, so one of them has to come first on the same thread. Records and violations are shared
 * between threads under mutex_, while the script is read without it and has to be set beforehand.
 */
#include "mapview/ScriptedTileRenderer.h"

#include <future>
#include <stdexcept>
#include <thread>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "platform/gfx/GraphicsContext.h"

namespace tiletest {

// A recursive mutex lets its owner lock it again, so a try from the caller's own thread would
// succeed and prove nothing. The probe takes a free lock for a moment and gives it back before
// get() returns.
bool isHeld(base::RecursiveMutex& lock) {
  return std::async(std::launch::async,
                    [&lock] {
                      if (!lock.try_lock()) return true;
                      lock.unlock();
                      return false;
                    })
      .get();
}

// An exclusive try fails beside a reader as well as beside a writer, so one shared holder is
// enough for true.
bool isHeld(base::SharedMutex& lock) {
  return std::async(std::launch::async,
                    [&lock] {
                      if (!lock.try_lock()) return true;
                      lock.unlock();
                      return false;
                    })
      .get();
}

// A shared try succeeds beside other readers and fails only against an exclusive holder. A free
// lock and a lock held only by readers both give false.
bool isHeldAlone(base::SharedMutex& lock) {
  return std::async(std::launch::async,
                    [&lock] {
                      if (!lock.try_lock_shared()) return true;
                      lock.unlock_shared();
                      return false;
                    })
      .get();
}

namespace {

// Building a std::string from a null pointer is undefined. The replacement also serves as a key,
// so a null map path is looked up in the script as "(null)".
std::string text(const char* s) {
  return s ? std::string(s) : std::string("(null)");
}

}  // namespace

// Counts the threads inside the renderer for the time of one call: any
// number draw at once, but freeing the caches must meet no other.
struct ScriptedTileRenderer::Entry {
  // The mode is chosen by comparing the call's name, so freeFeatureCaches() has to pass exactly
  // this text. fetch_add returns the count before this thread: with 2 threads inside, a draw may
  // enter, but freeing the caches is a violation. The flag tells calls that enter later that the
  // caches are being freed.
  explicit Entry(ScriptedTileRenderer& r, const char* call)
      : renderer(r), alone(std::string(call) == "freeFeatureCaches") {
    const int before = renderer.inside_.fetch_add(1);
    if (alone) renderer.insideAlone_ = true;
    if ((alone && before != 0) || (!alone && renderer.insideAlone_)) {
      std::lock_guard lock(renderer.mutex_);
      renderer.violations_.push_back(std::string(call) + ": another thread is inside");
    }
    // check() locks mutex_ itself, and a std::mutex cannot be locked twice by one thread, so the
    // guard above must have ended by now.
    renderer.check(call);
  }
  // Runs on each way out of a call, including the scripted exception and the early return of
  // init(). The flag falls before the count: the other way round, a second freeing could enter at
  // count 0 and have its own flag cleared by this one.
  ~Entry() {
    if (alone) renderer.insideAlone_ = false;
    renderer.inside_.fetch_sub(1);
  }
  ScriptedTileRenderer& renderer;
  const bool alone;
};

ScriptedTileRenderer::ScriptedTileRenderer(bool checkLocksFromAnotherThread)
    : checkLocks_(checkLocksFromAnotherThread) {}

void ScriptedTileRenderer::check(const char* call) {
  // This turns off only the lock probes; overlaps with the freeing of the caches are still noticed
  // by Entry.
  if (!checkLocks_) return;
  std::vector<std::string> found;
  // The findings are gathered first and stored at the end, so mutex_ is not held while the probes
  // wait for their threads. Freeing the caches under a shared lock passes the first question and
  // fails the second, giving "not held alone".
  if (!isHeld(ORVMapTileDataSource::renderLock())) {
    found.push_back(std::string(call) + ": render lock not held");
  } else if (std::string(call) == "freeFeatureCaches" &&
             !isHeldAlone(ORVMapTileDataSource::renderLock())) {
    found.push_back(std::string(call) + ": render lock not held alone");
  }
  // The probe cannot tell who holds the lock, so a hold by another thread is reported as well.
  if (isHeld(ORVMapCatalogue::catalogueLock())) {
    found.push_back(std::string(call) + ": catalogue lock held");
  }
  std::lock_guard lock(mutex_);
  violations_.insert(violations_.end(), found.begin(), found.end());
}

// Takes mutex_, so it must not be called by code that already holds it.
void ScriptedTileRenderer::record(std::string line) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
}

std::optional<int> ScriptedTileRenderer::init(const char* basePath, const char* mapPath,
                                              const char* styleDirectoryPath, const char* stylePath,
                                              const char* captionLanguage, int captionMode,
                                              const char* userLanguage, int width,
                                              double contentScale, int height, bool isBinaryMap) {
  Entry entry(*this, "init");
  record("init base=" + text(basePath) + " map=" + text(mapPath) +
         " dir=" + text(styleDirectoryPath) + " style=" + text(stylePath) + " caption=" +
         text(captionLanguage) + "/" + std::to_string(captionMode) + " user=" + text(userLanguage) +
         " size=" + std::to_string(width) + "x" + std::to_string(height) +
         " scale=" + std::to_string(contentScale) + " binary=" + std::to_string(isBinaryMap));
  // The call is recorded before it fails, and the thread keeps the map it had before.
  if (initFailsOnce) {
    initFailsOnce = false;
    return std::nullopt;
  }
  const std::string inUse = text(mapPath);
  {
    std::lock_guard lock(mutex_);
    mapInUse_[std::this_thread::get_id()] = inUse;
  }
  // A path missing from the script opens with version 32. A path listed with an empty optional
  // answers that it cannot be opened, yet it has already become the thread's map.
  const auto version = versions.find(inUse);
  return version == versions.end() ? 32 : version->second;
}

// Answers like init() but ignores initFailsOnce, so a test can fail the first opening alone.
std::optional<int> ScriptedTileRenderer::useDatabases(const char* basePath, const char* mapPath,
                                                      const char* styleDirectoryPath,
                                                      const char* stylePath, int isBinaryMap) {
  Entry entry(*this, "useDatabases");
  record("use base=" + text(basePath) + " map=" + text(mapPath) +
         " dir=" + text(styleDirectoryPath) + " style=" + text(stylePath) +
         " binary=" + std::to_string(isBinaryMap));
  const std::string inUse = text(mapPath);
  {
    std::lock_guard lock(mutex_);
    mapInUse_[std::this_thread::get_id()] = inUse;
  }
  const auto version = versions.find(inUse);
  return version == versions.end() ? 32 : version->second;
}

int ScriptedTileRenderer::setMapUserLanguage(const char* captionLanguage, int captionMode) {
  Entry entry(*this, "setMapUserLanguage");
  record("language " + text(captionLanguage) + "/" + std::to_string(captionMode));
  return 0;
}

ORVTileRenderResult ScriptedTileRenderer::mapGoogle(gfx::GraphicsContext& context,
                                                    int coverWholeTile,
                                                    renderer_tile_params& params,
                                                    const ORVRendererRect& tile,
                                                    const ORVRendererRect& map) {
  Entry entry(*this, "mapGoogle");
  std::string mapPath;
  {
    std::lock_guard lock(mutex_);
    // A thread that has opened no map gets an empty path here, which then shows in the recorded
    // line.
    mapPath = mapInUse_[std::this_thread::get_id()];
    // Pushed directly because record() would lock mutex_ a second time. The draw is noted before
    // the scripted exception, so a failed drawing is counted too.
    calls_.push_back("draw map=" + mapPath + " cover=" + std::to_string(coverWholeTile));
    draws_.push_back({mapPath, coverWholeTile, params, tile, map});
  }
  // A path listed with false draws normally.
  if (throwsWhileDrawing.count(mapPath) && throwsWhileDrawing.at(mapPath)) {
    throw std::runtime_error("scripted failure while drawing");
  }
  // A colour from the map path and the tile, so tiles differ from one another.
  const std::size_t seed = std::hash<std::string>()(mapPath) + params.tileX * 31 + params.tileY;
  // The seed is split like a number in base 200, one digit for each channel. A seed of 80605 gives
  // 5, then 403 % 200 = 3, then 2. No channel passes 199 of 255, so the colour is never white.
  context.setFillColor(
      {(seed % 200) / 255.0, ((seed / 200) % 200) / 255.0, ((seed / 40000) % 200) / 255.0, 1});
  context.fillRect({0, 0, 64, 64});
  // The result is looked up after painting, so a scripted result other than Drawn still leaves the
  // bitmap coloured.
  const auto result = results.find(mapPath);
  return result == results.end() ? ORVTileRenderResult::Drawn : result->second;
}

// Paints nothing. The answer is false only for the style paths listed in unstyledBackgrounds, and
// a null style is looked up as "(null)".
bool ScriptedTileRenderer::drawBackColor(gfx::GraphicsContext&, int coverWholeTile, int width,
                                         int height, int isFirstMap, const char* stylePath,
                                         const ORVRendererRect& tile, const ORVRendererRect& map) {
  Entry entry(*this, "drawBackColor");
  record("background cover=" + std::to_string(coverWholeTile) + " size=" + std::to_string(width) +
         "x" + std::to_string(height) + " first=" + std::to_string(isFirstMap) + " style=" +
         text(stylePath) + " tile=" + std::to_string(tile.left) + "," + std::to_string(tile.top) +
         " map=" + std::to_string(map.left) + "," + std::to_string(map.top));
  return unstyledBackgrounds.count(text(stylePath)) == 0;
}

void ScriptedTileRenderer::freeFeatureCaches() {
  Entry entry(*this, "freeFeatureCaches");
  record("free caches");
}

void ScriptedTileRenderer::setFeatureCacheSize(int size) {
  Entry entry(*this, "setFeatureCacheSize");
  record("cache size " + std::to_string(size));
}

// Returns a copy made under the lock, so a test can walk through it while other threads go on
// recording.
std::vector<std::string> ScriptedTileRenderer::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<ScriptedTileRenderer::Draw> ScriptedTileRenderer::draws() const {
  std::lock_guard lock(mutex_);
  return draws_;
}

std::vector<std::string> ScriptedTileRenderer::violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

// Violations and the map of each thread stay, so clearing between two steps of a test does not
// hide a broken rule.
void ScriptedTileRenderer::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  draws_.clear();
}

std::optional<ORVMapSet> FixedTileMapLookup::mapsForTileGoogleCoordsRectMapCoverWholeTile(
    const ORVTileCoord&, const ORVMercatorRect& tileRect, bool& mapCoverWholeTile) {
  std::vector<std::string> found;
  // The contract is the reverse of the renderer's: the catalogue lock must be held and the render
  // lock must not. Both probes run before mutex_ is taken.
  if (checkLocks && !isHeld(ORVMapCatalogue::catalogueLock())) {
    found.push_back("lookup: catalogue lock not held");
  }
  if (checkLocks && isHeld(ORVMapTileDataSource::renderLock())) {
    found.push_back("lookup: render lock held");
  }
  {
    std::lock_guard lock(mutex_);
    violations_.insert(violations_.end(), found.begin(), found.end());
    askedRects_.push_back(tileRect);
  }
  // When no answer is scripted, the caller's flag keeps the value it came with. The default script
  // is an empty map set, which does count as an answer.
  if (maps) mapCoverWholeTile = coverWholeTile;
  return maps;
}

std::vector<std::string> FixedTileMapLookup::violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

std::vector<ORVMercatorRect> FixedTileMapLookup::askedRects() const {
  std::lock_guard lock(mutex_);
  return askedRects_;
}

}  // namespace tiletest

/*
 * Runs four warming steps in order on one worker thread; the third is a gate that blocks until a
 * frame is shown or the warming ends. The flags behind the gate change under the mutex and are
 * announced through the condition variable.
 */
#include "app/ORVStartupWarming.h"

#include <exception>
#include <functional>
#include <string>

#include <pthread.h>

#include "mapview/tiles/ORVMapTileDataSource.h"
#include "platform/base/Log.h"
#include "platform/ui/WebPage.h"
#include "renderer/renderer_entry.h"

ORVStartupWarming::ORVStartupWarming(double screenScale, const gfx::Size& screenPoints) {
  worker_ = std::thread([this, screenScale, screenPoints] {
    pthread_setname_np(pthread_self(), "orvane warming");
    // The map first: its frame comes before any article can be opened.
    const std::function<bool()> steps[] = {
        [] {
          renderer_warmLabelFonts();
          return true;
        },
        [screenScale, screenPoints] {
          // Points times scale gives pixels: 400 points at scale 2 ask for 800.
          ORVMapTileDataSource::prepareTileBitmaps(screenScale, screenPoints.width * screenScale,
                                                   screenPoints.height * screenScale);
          return true;
        },
        [this] { return waitForFirstFrame(); },
        [screenScale] {
          ui::warmPageFonts(screenScale);
          return true;
        },
    };
    for (const auto& step : steps) {
      if (stop_.load(std::memory_order_relaxed)) return;
      try {
        // Only the gate returns false, which ends the worker; a step that throws a standard
        // exception is logged and the next one still runs.
        if (!step()) return;
      } catch (const std::exception& e) {
        base::logError("startup") << "warming up failed: " << e.what();
      }
    }
  });
}

ORVStartupWarming::~ORVStartupWarming() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock although atomic: otherwise the worker could test it, miss the
    // notification and sleep on, and the join would never return.
    stop_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ORVStartupWarming::firstFrameShown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frameShown_ = true;
  }
  changed_.notify_all();
}

void ORVStartupWarming::wait() {
  // Opens the gate first, or the join would block when no frame is ever shown.
  firstFrameShown();
  if (worker_.joinable()) worker_.join();
}

bool ORVStartupWarming::waitForFirstFrame() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return frameShown_ || stop_.load(std::memory_order_relaxed); });
  // A stop wins even when the frame was shown too.
  return !stop_.load(std::memory_order_relaxed);
}

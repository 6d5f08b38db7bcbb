#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gfx/Geometry.h"

// What the first map frame and the first article would otherwise load on
// first use, loaded on a worker thread while the program starts: fontconfig's
// configuration, the map's label fonts with the outlines of the Latin
// letters, the pages of the pixel memory a screen of map tiles takes, and the
// article's text and heading fonts with their glyphs at the screen scale.
// All of it is process-wide and guarded where it is kept, so the worker runs
// beside the start-up and the first frame, which take whatever is ready and
// load the rest themselves.
//
// The article's fonts wait for firstFrameShown(): laid out and drawn under
// the text lock the first frame's own labels take, they would hold that
// frame back while no article can be open yet.
//
// Made once by the program after the shell is configured (the fonts table
// and the screen scale are known). Its end stops the worker between two
// steps and waits for it, so that nothing it uses is freed under it.
class ORVStartupWarming {
 public:
  // Starts the worker, which draws at `screenScale` device pixels per point
  // for a screen of `screenPoints`.
  ORVStartupWarming(double screenScale, const gfx::Size& screenPoints);
  ~ORVStartupWarming();
  ORVStartupWarming(const ORVStartupWarming&) = delete;
  ORVStartupWarming& operator=(const ORVStartupWarming&) = delete;

  // The first frame is on screen (or none is drawn): the article's fonts
  // may be warmed now.
  void firstFrameShown();
  // Waits until the worker has done every step (or was stopped); the
  // article's fonts no longer wait for the first frame.
  void wait();

 private:
  // Until the first frame is shown or the warming stops; false when stopped.
  bool waitForFirstFrame();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool frameShown_ = false;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

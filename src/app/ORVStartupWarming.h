#pragma once

#include <atomic>
#include <thread>

// What the first map frame and the first article would otherwise load on
// first use, loaded on a worker thread while the program starts: fontconfig's
// configuration, the map's label fonts with the outlines of the Latin
// letters, and the article's text and heading fonts with their glyphs at the
// screen scale. All of it is process-wide and guarded where it is kept, so
// the worker runs beside the start-up and the first frame, which take
// whatever is ready and load the rest themselves.
//
// Made once by the program after the shell is configured (the fonts table
// and the screen scale are known). Its end stops the worker between two
// steps and waits for it, so that nothing it uses is freed under it.
class ORVStartupWarming {
 public:
  // Starts the worker, which draws at `screenScale` device pixels per point.
  explicit ORVStartupWarming(double screenScale);
  ~ORVStartupWarming();
  ORVStartupWarming(const ORVStartupWarming&) = delete;
  ORVStartupWarming& operator=(const ORVStartupWarming&) = delete;

  // Waits until the worker has done every step (or was stopped).
  void wait();

 private:
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

#include "app/ORVStartupWarming.h"

#include <exception>
#include <functional>
#include <string>

#include <pthread.h>

#include "platform/base/Log.h"
#include "platform/ui/WebPage.h"
#include "renderer/renderer_entry.h"

ORVStartupWarming::ORVStartupWarming(double screenScale) {
  worker_ = std::thread([this, screenScale] {
    pthread_setname_np(pthread_self(), "orvane warming");
    // The map first: its frame comes before any article can be opened.
    const std::function<void()> steps[] = {
        [] { renderer_warmLabelFonts(); },
        [screenScale] { ui::warmPageFonts(screenScale); },
    };
    for (const auto& step : steps) {
      if (stop_.load(std::memory_order_relaxed)) return;
      try {
        step();
      } catch (const std::exception& e) {
        base::logError("startup") << "warming fonts failed: " << e.what();
      }
    }
  });
}

ORVStartupWarming::~ORVStartupWarming() {
  stop_.store(true, std::memory_order_relaxed);
  wait();
}

void ORVStartupWarming::wait() {
  if (worker_.joinable()) worker_.join();
}

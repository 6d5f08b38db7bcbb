#pragma once

#include <memory>

class ORVAnalytics;
class ORVSearchThread;

namespace orvapp {

// The search threads of start-up, stopped when this ends: the in-map search
// thread (in a guide edition searching maps and articles, otherwise the
// extended thread that also searches the downloadable-maps catalogue), which
// follows the installed-map pool's active map from the pool's next change,
// and one more extended thread
// on the catalogue; the last started is the shared search thread. Both
// report their web-analytics events to `analytics`. Main thread.
class StartedSearchThreads {
 public:
  explicit StartedSearchThreads(const std::shared_ptr<ORVAnalytics>& analytics);
  ~StartedSearchThreads();
  StartedSearchThreads(const StartedSearchThreads&) = delete;
  StartedSearchThreads& operator=(const StartedSearchThreads&) = delete;

  // The thread that searches the active map.
  const std::shared_ptr<ORVSearchThread>& inMap() const { return inMap_; }

 private:
  std::shared_ptr<ORVSearchThread> inMap_;
  std::shared_ptr<ORVSearchThread> catalogue_;
};

}  // namespace orvapp

/*
 * Checks two holders of replaceable services and the process-wide count of installs made into
 * them. Readers of a slot get a copy of the whole struct, so the tests look for mixed members,
 * shared changes and old contents released at the wrong moment. The last test follows the counts
 * through a sequence of calls in which each step depends on whether the holder is empty at that
 * point.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/InstalledService.h"
#include "platform/base/ServiceInstalls.h"
#include "platform/base/ServiceSlot.h"

namespace {

struct SlotServices {
  // Paired with held so that a test can give both the same number and detect a mix of two
  // installs, or watch through held when the slot lets a struct go.
  std::function<int()> answer;
  std::shared_ptr<int> held;
};

struct CountedService {
  virtual ~CountedService() = default;
};

// A service with no entry gives 0, so a misspelled name looks the same as one never installed.
int installsOf(const std::string& service) {
  const auto counts = base::serviceInstallCounts();
  const auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& count) { return count.service == service; });
  return found == counts.end() ? 0 : found->installs;
}

TEST(ServiceSlotTest, InstallReplacesTheWholeStructAndResetEmptiesIt) {
  base::ServiceSlot<SlotServices> slot;
  EXPECT_FALSE(slot.get().answer);
  slot.install({.answer = [] { return 1; }, .held = std::make_shared<int>(7)});
  EXPECT_EQ(slot.get().answer(), 1);
  // A member left out of the next install does not survive from the last.
  slot.install({.answer = [] { return 2; }, .held = nullptr});
  EXPECT_EQ(slot.get().answer(), 2);
  EXPECT_FALSE(slot.get().held);
  slot.reset();
  EXPECT_FALSE(slot.get().answer);
}

TEST(ServiceSlotTest, ReadersGetACopyTheSlotDoesNotChange) {
  base::ServiceSlot<SlotServices> slot;
  slot.install({.answer = [] { return 1; }, .held = nullptr});
  SlotServices copy = slot.get();
  copy.answer = [] { return 5; };
  EXPECT_EQ(slot.get().answer(), 1);
}

TEST(ServiceSlotTest, AReplacedStructIsReleasedOutsideTheLock) {
  base::ServiceSlot<SlotServices> slot;
  // The replaced struct's last reference reads the slot when it goes: under
  // the slot's lock this would deadlock.
  int seen = 0;
  // The deleter is the probe: it runs when the last reference goes and calls back into the slot,
  // recording -1 if no answer is installed by then.
  std::shared_ptr<int> reader(new int(0), [&](int* value) {
    const auto now = slot.get();
    seen = now.answer ? now.answer() : -1;
    delete value;
  });
  slot.install({.answer = nullptr, .held = reader});
  std::weak_ptr<int> weak = reader;
  // Leaves the slot as sole owner, so the next install is what triggers the deleter.
  reader.reset();
  slot.install({.answer = [] { return 3; }, .held = nullptr});
  EXPECT_TRUE(weak.expired());
  // Reading 3 shows that the new struct was already in place when the old one was released.
  EXPECT_EQ(seen, 3);
}

TEST(ServiceSlotTest, ConcurrentReadsSeeOneWholeInstall) {
  base::ServiceSlot<SlotServices> slot;
  std::vector<std::thread> threads;
  // One counter per thread, read only after the joins, so the counters need no lock of their own.
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&slot, &bad, t] {
      for (int i = 0; i < 2000; ++i) {
        const SlotServices now = slot.get();
        // Both members come from one install.
        if (now.answer && (!now.held || now.answer() != *now.held)) ++bad[t];
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    // Both members carry the same i, so a reader finding, say, 5 from answer and 6 in held would
    // have caught a torn install.
    slot.install({.answer = [i] { return i; }, .held = std::make_shared<int>(i)});
  }
  for (auto& thread : threads) thread.join();
  for (int count : bad) EXPECT_EQ(count, 0);
}

TEST(ServiceInstallsTest, InstallsAreCountedButNotRemovalsResetsOrDefaults) {
  // The counts are shared by the whole process, so installs made by earlier tests must be cleared
  // first.
  base::clearServiceInstallCounts();
  base::ServiceSlot<SlotServices> services;
  base::InstalledService<CountedService> service;
  // Counts are keyed by the spelled-out type, so renaming or moving these structs means changing
  // the strings too. The later checks for 1 and 2 prove the spelling, which the checks for 0
  // can't.
  const std::string servicesName = "base::ServiceSlot<(anonymous namespace)::SlotServices>";
  const std::string serviceName = "base::InstalledService<(anonymous namespace)::CountedService>";
  EXPECT_EQ(installsOf(servicesName), 0);

  service.getOrInstall([] { return std::make_shared<CountedService>(); });
  service.install(nullptr);
  service.reset();
  services.reset();
  EXPECT_EQ(installsOf(serviceName), 0) << "defaults, removals and resets";
  EXPECT_EQ(installsOf(servicesName), 0);

  // Installing an empty struct still counts, unlike a reset.
  services.install({});
  service.install(std::make_shared<CountedService>());
  service.installIfEmpty(std::make_shared<CountedService>());  // kept the first: no install
  EXPECT_EQ(installsOf(servicesName), 1);
  EXPECT_EQ(installsOf(serviceName), 1);
  // Taking the service empties the holder, so the following installIfEmpty does install and raises
  // the count to 2.
  service.take();
  service.installIfEmpty(std::make_shared<CountedService>());
  services.install({});
  EXPECT_EQ(installsOf(servicesName), 2);
  EXPECT_EQ(installsOf(serviceName), 2);

  base::clearServiceInstallCounts();
  EXPECT_EQ(installsOf(servicesName), 0);
  EXPECT_TRUE(base::serviceInstallCounts().empty());
}

}  // namespace

/*
 * Checks a slot that holds one shared service: installing, replacing, taking, making on first use,
 * and use from several threads. The comparisons are of shared_ptr identity, so they show which
 * object is in the slot and not merely that there is one. A service that reads the slot from its
 * own destructor shows when a replaced object is released.
 */
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/InstalledService.h"

namespace {

struct Service {
  virtual ~Service() = default;
};

// On destruction reads the slot it was installed in: released under the
// slot's lock, it would deadlock.
struct ReadsSlotWhenDropped : Service {
  explicit ReadsSlotWhenDropped(base::InstalledService<Service>& slot) : slot(slot) {}
  ~ReadsSlotWhenDropped() override { seenAtDrop = slot.get(); }
  base::InstalledService<Service>& slot;
  // Static, because it must outlive the object whose destructor sets it.
  static inline std::shared_ptr<Service> seenAtDrop;
};

TEST(InstalledServiceTest, InstallReplacesAndTakeEmpties) {
  base::InstalledService<Service> slot;
  EXPECT_EQ(slot.get(), nullptr);
  const auto first = std::make_shared<Service>();
  const auto second = std::make_shared<Service>();
  slot.install(first);
  EXPECT_EQ(slot.get(), first);
  slot.install(second);
  EXPECT_EQ(slot.get(), second);
  EXPECT_EQ(slot.take(), second);
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(slot.take(), nullptr);
  slot.install(first);
  slot.reset();
  EXPECT_EQ(slot.get(), nullptr);
}

TEST(InstalledServiceTest, GetOrInstallMakesOnlyWhenNoneIsInstalled) {
  base::InstalledService<Service> slot;
  int made = 0;
  const auto make = [&made] {
    ++made;
    return std::make_shared<Service>();
  };
  const auto lazy = slot.getOrInstall(make);
  // The maker runs for the first call only; later calls get the stored object, as they do after an
  // explicit install below.
  EXPECT_EQ(slot.getOrInstall(make), lazy);
  EXPECT_EQ(made, 1);

  const auto installed = std::make_shared<Service>();
  slot.install(installed);
  EXPECT_EQ(slot.getOrInstall(make), installed);
  EXPECT_EQ(made, 1);
}

TEST(InstalledServiceTest, InstallIfEmptyKeepsTheFirstStored) {
  base::InstalledService<Service> slot;
  const auto first = std::make_shared<Service>();
  const auto later = std::make_shared<Service>();
  EXPECT_EQ(slot.installIfEmpty(first), first);
  // The return value is the service in the slot, which need not be the one passed in.
  EXPECT_EQ(slot.installIfEmpty(later), first);
  EXPECT_EQ(slot.get(), first);
}

TEST(InstalledServiceTest, ReplacedServiceIsDroppedOutsideTheLock) {
  base::InstalledService<Service> slot;
  const auto next = std::make_shared<Service>();
  slot.install(std::make_shared<ReadsSlotWhenDropped>(slot));
  // The old service is released once the new one is in place, so its destructor sees next.
  slot.install(next);
  EXPECT_EQ(ReadsSlotWhenDropped::seenAtDrop, next);

  slot.install(std::make_shared<ReadsSlotWhenDropped>(slot));
  // Here the slot is emptied before the release, so the destructor finds nothing, and seenAtDrop
  // changes from next to null.
  slot.reset();
  EXPECT_EQ(ReadsSlotWhenDropped::seenAtDrop, nullptr);
  ReadsSlotWhenDropped::seenAtDrop.reset();
}

TEST(InstalledServiceTest, ConcurrentFirstUsesShareOneMadeService) {
  base::InstalledService<Service> slot;
  std::atomic<int> made{0};
  // Sized beforehand, so the references held by the threads stay valid; each thread writes only
  // its own element and needs no lock.
  std::vector<std::shared_ptr<Service>> seen(8);
  std::vector<std::thread> threads;
  for (auto& result : seen) {
    threads.emplace_back([&slot, &made, &result] {
      result = slot.getOrInstall([&made] {
        ++made;
        return std::make_shared<Service>();
      });
    });
  }
  for (auto& thread : threads) thread.join();
  // The maker must run once even when the threads all find the slot empty.
  EXPECT_EQ(made.load(), 1);
  for (const auto& result : seen) EXPECT_EQ(result, seen.front());
}

}  // namespace

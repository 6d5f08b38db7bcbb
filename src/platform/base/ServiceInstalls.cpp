/*
 * Counts installs per slot in one process-wide map, keyed by the slot's address, so two slots of
 * one type are counted apart. ServiceSlot::install() adds to it through noteServiceInstall(), and
 * the report turns the stored types into readable names.
 */
#include "platform/base/ServiceInstalls.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include <cxxabi.h>

#include "platform/base/Mutex.h"

namespace base {
namespace {

struct Counted {
  const std::type_info* service = nullptr;
  int installs = 0;
};

struct Counts {
  Mutex mutex;
  std::map<const void*, Counted> bySlot ORV_GUARDED_BY(mutex);
};

Counts& counts() {
  static Counts held;
  return held;
}

std::string demangled(const std::type_info& type) {
  int status = 0;
  // The returned buffer is allocated with malloc and belongs to the caller, hence the free()
  // below. When demangling fails, the raw type name is used.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : type.name();
  std::free(name);
  return result;
}

}  // namespace

std::string serviceSlotName(const std::type_info& slot) {
  return demangled(slot);
}

void noteServiceInstall(const void* slot, const std::type_info& service) {
  auto& held = counts();
  MutexLock lock(held.mutex);
  Counted& counted = held.bySlot[slot];
  // A pointer is enough, since type_info objects live until the program ends.
  counted.service = &service;
  ++counted.installs;
}

std::vector<ServiceInstallCount> serviceInstallCounts() {
  std::vector<ServiceInstallCount> result;
  {
    auto& held = counts();
    MutexLock lock(held.mutex);
    for (const auto& [slot, counted] : held.bySlot) {
      result.push_back({demangled(*counted.service), counted.installs});
    }
  }
  std::sort(result.begin(), result.end(),
            [](const auto& a, const auto& b) { return a.service < b.service; });
  return result;
}

void clearServiceInstallCounts() {
  auto& held = counts();
  MutexLock lock(held.mutex);
  held.bySlot.clear();
}

}  // namespace base

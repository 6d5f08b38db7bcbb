#pragma once

#include <string>
#include <typeinfo>
#include <vector>

namespace base {

// How often each process-wide service slot was installed since the counts
// were last cleared: start-up writes every slot once, and a test checks it.
// Only installs are counted, not removals, resets or defaults a slot makes
// for itself. Any thread.
struct ServiceInstallCount {
  // The slot's type, demangled: base::InstalledService<T> or
  // base::ServiceSlot<S>.
  std::string service;
  int installs = 0;
};

// The name the slots of type `slot` are counted under (demangled).
std::string serviceSlotName(const std::type_info& slot);
// Counts one install of the slot at `slot` holding a `service`.
void noteServiceInstall(const void* slot, const std::type_info& service);
// The slots installed since the last clear, by type name.
std::vector<ServiceInstallCount> serviceInstallCounts();
void clearServiceInstallCounts();

}  // namespace base

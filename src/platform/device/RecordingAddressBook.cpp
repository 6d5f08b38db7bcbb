/*
 * Plays an address book from a fixed setup, logging each query before answering it. The log and
 * the setup share one mutex, and an access request changes the status that later queries see.
 */
#include "platform/device/RecordingAddressBook.h"

#include <utility>

#include "platform/base/SerialQueue.h"

namespace device {

void RecordingAddressBook::record(std::string call) {
  base::LockGuard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<std::string> RecordingAddressBook::calls() const {
  base::LockGuard lock(mutex_);
  return calls_;
}

AddressBookAuthorization RecordingAddressBook::authorizationStatus() {
  // record() takes mutex_ itself, so it has to finish before this method locks.
  record("status");
  base::LockGuard lock(mutex_);
  return setup_.status;
}

void RecordingAddressBook::requestAccess(AccessCompletion completion) {
  record("access");
  bool granted = false;
  std::int32_t errorCode = 0;
  {
    base::LockGuard lock(mutex_);
    granted = setup_.granted;
    errorCode = setup_.errorCode;
    // The status changes before the completion is queued, so a completion that asks for it sees
    // the new value.
    setup_.status =
        granted ? AddressBookAuthorization::Authorized : AddressBookAuthorization::Denied;
  }
  if (!completion) return;
  base::dispatchGlobal(base::QueuePriority::Default,
                       [completion, granted, errorCode] { completion(granted, errorCode); });
}

std::vector<std::string> RecordingAddressBook::allEmailAddresses() {
  record("emails");
  base::LockGuard lock(mutex_);
  // Without authorization the list is empty, even when people are set up.
  if (setup_.status != AddressBookAuthorization::Authorized) return {};
  std::vector<std::string> all;
  for (const auto& person : setup_.people) all.insert(all.end(), person.begin(), person.end());
  return all;
}

}  // namespace device

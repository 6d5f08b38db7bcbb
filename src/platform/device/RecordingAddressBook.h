#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/device/AddressBook.h"

namespace device {

// An address book for tests: answers as the test sets it up and records
// what was asked ("status", "access", "emails"). The access answer runs on
// the global queue, as a book's does; a granted access makes the status
// Authorized, a refused one Denied.
class RecordingAddressBook final : public AddressBook {
 public:
  struct Setup {
    AddressBookAuthorization status = AddressBookAuthorization::Authorized;
    bool granted = true;
    std::int32_t errorCode = 0;
    // Each person's e-mail addresses, in the book's order.
    std::vector<std::vector<std::string>> people{};
  };

  explicit RecordingAddressBook(Setup setup) : setup_(std::move(setup)) {}

  bool available() const override { return true; }
  AddressBookAuthorization authorizationStatus() override;
  void requestAccess(AccessCompletion completion) override;
  std::vector<std::string> allEmailAddresses() override;

  std::vector<std::string> calls() const;

 private:
  void record(std::string call);

  mutable base::Mutex mutex_;
  Setup setup_ ORV_GUARDED_BY(mutex_);
  std::vector<std::string> calls_ ORV_GUARDED_BY(mutex_);
};

}  // namespace device

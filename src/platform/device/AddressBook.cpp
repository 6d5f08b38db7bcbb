#include "platform/device/AddressBook.h"

#include "platform/base/Mutex.h"
#include "platform/base/SerialQueue.h"

namespace device {

namespace {

// Linux keeps no address book for programs: every access is refused.
class SystemAddressBook final : public AddressBook {
 public:
  bool available() const override { return false; }
  AddressBookAuthorization authorizationStatus() override {
    return AddressBookAuthorization::NotAvailable;
  }
  void requestAccess(AccessCompletion completion) override {
    if (!completion) return;
    base::dispatchGlobal(base::QueuePriority::Default,
                         [completion] { completion(false, kNotAvailableError); });
  }
  std::vector<std::string> allEmailAddresses() override { return {}; }
};

base::Mutex bookMutex;
std::shared_ptr<AddressBook> installedBook ORV_GUARDED_BY(bookMutex);

}  // namespace

std::shared_ptr<AddressBook> AddressBook::installed() {
  base::LockGuard lock(bookMutex);
  if (!installedBook) installedBook = std::make_shared<SystemAddressBook>();
  return installedBook;
}

void AddressBook::install(std::shared_ptr<AddressBook> book) {
  base::LockGuard lock(bookMutex);
  installedBook = std::move(book);
}

}  // namespace device

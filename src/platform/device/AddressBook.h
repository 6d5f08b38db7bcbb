#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The system's address book, as far as friend finding reads it: whether the
// program may read it, the request for that right, and every person's e-mail
// addresses. Linux has none: the installed book is unavailable, its status
// is NotAvailable and every access request is refused with
// kNotAvailableError. Tests install a RecordingAddressBook.
namespace device {

enum class AddressBookAuthorization { NotDetermined, Restricted, Denied, Authorized, NotAvailable };

class AddressBook {
 public:
  static constexpr std::int32_t kNotAvailableError = -1;

  // `errorCode` is 0 unless asking failed.
  using AccessCompletion = std::function<void(bool granted, std::int32_t errorCode)>;

  virtual ~AddressBook() = default;

  // Whether this system has an address book at all.
  virtual bool available() const = 0;
  virtual AddressBookAuthorization authorizationStatus() = 0;
  // Asks the user for access; `completion` runs on a thread of the book,
  // never the caller's.
  virtual void requestAccess(AccessCompletion completion) = 0;
  // The e-mail addresses of every person in the book's order, each person's
  // in their order; duplicates stay. Empty without access.
  virtual std::vector<std::string> allEmailAddresses() = 0;

  // The installed book (by default the system's, unavailable on Linux).
  // Any thread.
  static std::shared_ptr<AddressBook> installed();
  // Installs `book`; null puts the system's back.
  static void install(std::shared_ptr<AddressBook> book);
};

}  // namespace device

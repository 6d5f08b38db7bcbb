#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Mutex.h"

namespace base {

// The settings store: typed values under string keys, persisted as one JSON
// file that is rewritten atomically after every change: by the thread that
// made the change or, once writeInBackground() was called, by a writer thread
// of the store's own (see there).
//
// An absent key reads as absent (objectForKey returns nothing); the typed
// getters give the platform's neutral value for it (false, 0, empty) so that
// callers that do not care need not check. Registered defaults answer for
// keys that were never stored and are not persisted.
//
// Values: bool, integer (64-bit), double, string, date (seconds since 1970),
// data (bytes), array and dictionary (JSON). In the file, data is stored as
// {"$data": "<base64>"} and a date as {"$date": seconds}.
//
// A damaged file is logged, kept aside as "<file>.damaged-<time>" (with
// "-2", "-3", ... when a copy of that name is kept already) and replaced by
// an empty store. Any thread.
class UserDefaults {
 public:
  // The store of the running program; open() chooses its file.
  static UserDefaults& standard();

  UserDefaults();
  ~UserDefaults();
  // Loads `path` (an absent file is an empty store). Unsaved values are dropped.
  void open(const std::string& path);
  const std::string& path() const { return path_; }

  bool has(const std::string& key) const;
  std::optional<nlohmann::json> objectForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<double> dateForKey(const std::string& key) const;
  std::optional<std::string> dataForKey(const std::string& key) const;
  std::optional<nlohmann::json> arrayForKey(const std::string& key) const;
  std::optional<nlohmann::json> dictionaryForKey(const std::string& key) const;

  // The setters store the value and write the file. A key or text that is
  // not UTF-8 (the file is JSON) is refused with a logged line: false, and
  // the stored settings stay as they were.
  bool setBool(const std::string& key, bool value);
  bool setInteger(const std::string& key, std::int64_t value);
  bool setDouble(const std::string& key, double value);
  bool setString(const std::string& key, const std::string& value);
  bool setDate(const std::string& key, double secondsSince1970);
  bool setData(const std::string& key, const std::string& bytes);
  // Any JSON value; arrays and objects are the platform's arrays and dictionaries.
  bool setObject(const std::string& key, const nlohmann::json& value);
  void removeObjectForKey(const std::string& key);

  // Values answered for keys that are not stored.
  void registerDefaults(const nlohmann::json& defaults);
  // Writes the file now; false (logged) when the write failed. Setters call
  // it. With writing in the background it hands the write to the writer and
  // returns true.
  bool synchronize();

  // From now on a writer thread of the store's own writes the file: a setter
  // or synchronize() returns without waiting for the disk (a write waits for
  // it to hold the data), and the changes made while a write runs go to the
  // disk together in the next one. flush() and the store's end write what is
  // still unwritten. For the program, whose main thread draws the screens.
  void writeInBackground();
  // Returns once the file holds every change made before the call, writing
  // it on this thread when the writer has not; false (logged) when that
  // write failed.
  bool flush();

 private:
  const nlohmann::json* lookup(const std::string& key) const ORV_REQUIRES(mutex_);
  bool store(const std::string& key, nlohmann::json value);
  // Writes the values as they are now unless the file holds them already
  // (`always`: even then); false (logged) when the write failed.
  bool writeFile(bool always);
  // Asks the writer thread for a write of the values as they are then.
  void requestWrite();
  void writerLoop();

  // Taken before mutex_, for the whole of a write: two writes never cross, so
  // an older picture of the values never replaces a newer one.
  base::Mutex fileMutex_;
  mutable base::RecursiveMutex mutex_;
  std::string path_ ORV_GUARDED_BY(mutex_);
  std::unique_ptr<nlohmann::json> values_ ORV_GUARDED_BY(mutex_);
  std::unique_ptr<nlohmann::json> registered_ ORV_GUARDED_BY(mutex_);
  // Changes made, and the number of them the file holds.
  std::uint64_t changes_ ORV_GUARDED_BY(mutex_) = 0;
  std::uint64_t written_ ORV_GUARDED_BY(mutex_) = 0;

  // The writer thread and its orders.
  base::Mutex writerMutex_;
  std::condition_variable writerWake_;
  bool inBackground_ ORV_GUARDED_BY(writerMutex_) = false;
  bool writeRequested_ ORV_GUARDED_BY(writerMutex_) = false;
  bool stopWriter_ ORV_GUARDED_BY(writerMutex_) = false;
  std::thread writer_;
};

// Base64 helpers (standard alphabet, padded). decode returns nothing on bad input.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace base

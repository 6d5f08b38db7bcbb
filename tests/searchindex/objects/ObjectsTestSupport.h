#pragma once

// Records and helpers shared by the object-layer tests.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXException.h"
#include "searchindex/objects/QXIndexWriter.h"
#include "searchindex/objects/QXIndexable.h"
#include "searchindex/objects/QXSerializer.h"

namespace qxtest {

// A record with every optional operation under the test's control. Its bytes
// are the uid, the texts, a note and the serialiser's format version.
class TestRecord : public QXIndexable {
 public:
  TestRecord() = default;
  TestRecord(std::string uid, std::vector<std::string> texts) : uid(std::move(uid)) {
    this->texts = std::move(texts);
  }

  std::optional<std::string> uid;
  std::optional<std::vector<std::string>> texts = std::vector<std::string>();
  std::optional<std::vector<std::string>> tags;
  std::optional<float> latitude;
  std::optional<float> longitude;
  std::optional<uint64_t> version;
  std::string note;
  // Order of records when set (the result of compare()).
  std::function<std::optional<int>(const TestRecord&, const TestRecord&)> order;
  // Raised by serialize() when set.
  std::optional<std::string> serializeFailure;
  // Called by serialize() first, and by deserializeClassVersion() last (it may raise).
  std::function<void()> onSerialize;
  std::function<void(const TestRecord&)> onDeserialized;

  // What deserializeClassVersion() saw, and convertFromQuarrixV1() calls.
  uint64_t readClassVersion = 0;
  uint64_t readFormatVersion = 0;
  std::vector<std::string> conversions;

  void serialize(QXSerializer& s) const override {
    if (onSerialize) onSerialize();
    if (serializeFailure) throw QXException("TestRecord", *serializeFailure);
    s.writeString(uid);
    s.writeUnsignedInteger(texts ? texts->size() : 0);
    if (texts) {
      for (const std::string& t : *texts) s.writeString(t);
    }
    s.writeString(note);
  }
  void deserializeClassVersion(QXDeserializer& d, uint64_t classVersion) override {
    readClassVersion = classVersion;
    readFormatVersion = d.indexBinaryVersion();
    uid = d.readString();
    const uint64_t n = d.readUnsignedInteger();
    texts = std::vector<std::string>();
    for (uint64_t i = 0; i < n; ++i) texts->push_back(d.readString().value_or(""));
    note = d.readString().value_or("");
    if (onDeserialized) onDeserialized(*this);
  }
  std::optional<std::string> getUID() const override { return uid; }
  std::optional<std::vector<std::string>> textToIndex() const override { return texts; }
  std::optional<std::vector<std::string>> getTags() const override { return tags; }
  std::optional<int> compare(const QXIndexable& other) const override {
    const auto* that = dynamic_cast<const TestRecord*>(&other);
    return order && that ? order(*this, *that) : std::nullopt;
  }
  std::optional<uint64_t> classVersion() const override { return version; }
  std::optional<float> getLatitude() const override { return latitude; }
  std::optional<float> getLongitude() const override { return longitude; }
  bool convertFromQuarrixV1(const std::string& name) override {
    conversions.push_back(name);
    return true;
  }
  std::string description() const override { return uid.value_or("(no uid)"); }
};

inline std::shared_ptr<TestRecord> record(const std::string& uid,
                                          std::vector<std::string> texts = {}) {
  return std::make_shared<TestRecord>(uid, std::move(texts));
}

inline QXRecordFactory testRecordFactory() {
  return [] { return std::make_shared<TestRecord>(); };
}

// Holds the first thread that passes it (once armed) until it is opened, and
// lets the test wait until that thread has arrived.
class Gate {
 public:
  void arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  // Called by the thread to hold; returns at once unless armed.
  void pass() {
    std::unique_lock lock(mutex_);
    if (!armed_) return;
    armed_ = false;
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // Whether a thread arrived (false after a generous bound: the test fails).
  bool waitArrived() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return arrived_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool arrived_ = false;
  bool open_ = false;
};

// "name: reason" of the QXException f raises, or "<no exception>".
template <class F>
std::string qxFailure(F&& f) {
  try {
    f();
  } catch (const QXException& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace qxtest

namespace qxtest {

// Compiles the records into the file at path (publish format 4 unless given).
inline void writeIndex(const std::string& path,
                       const std::vector<std::shared_ptr<TestRecord>>& records,
                       int publishFormat = 4, uint32_t classVersion = 0) {
  QXIndexWriter writer(false);
  for (const auto& r : records) writer.addEntry(r);
  if (!writer.compileToFileClassVersionAllowBackupBinVersion(path, classVersion, true,
                                                             publishFormat)) {
    throw QXException("test", "cannot write " + path);
  }
}

// A small city: names, tags and coordinates.
inline std::vector<std::shared_ptr<TestRecord>> cityRecords() {
  auto place = [](const std::string& uid, const std::string& name, std::vector<std::string> tags,
                  float latitude, float longitude) {
    auto r = record(uid, {name});
    r->tags = std::move(tags);
    r->latitude = latitude;
    r->longitude = longitude;
    r->note = "note of " + name;
    return r;
  };
  return {
      place("1", "Tour Eiffel", {"s2", "monument"}, 48.8583f, 2.2945f),
      place("2", "Paris Opera", {"s6"}, 48.8720f, 2.3316f),
      place("3", "Parc des Princes", {"s7"}, 48.8414f, 2.2530f),
      place("4", "Louvre", {"s2", "museum"}, 48.8606f, 2.3376f),
      place("5", "Parvis Notre Dame", {"s2"}, 48.8530f, 2.3499f),
      place("6", "Gare du Nord", {"s6"}, 48.8809f, 2.3553f),
      place("7", "Marc Chagall", {}, 43.7086f, 7.2617f),
  };
}

inline std::vector<std::string> uidsOf(const std::vector<std::shared_ptr<QXIndexable>>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r ? r->getUID().value_or("") : "<null>");
  return out;
}

}  // namespace qxtest

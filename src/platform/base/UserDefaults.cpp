/*
 * Keeps settings as JSON in memory and mirrors them to one file. Reads look in the stored values
 * first and then in the registered defaults, and convert between types leniently. Each accepted
 * change raises changes_, and a successful write moves written_ up to the change it contains, so
 * the two differ while something is unsaved. Writes happen on the calling thread until
 * writeInBackground() hands them to a writer thread. fileMutex_ is taken before mutex_, which
 * guards the values; writerMutex_ guards only the writer's flags.
 */
#include "platform/base/UserDefaults.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>
#include <pthread.h>

#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

namespace base {
namespace {

using nlohmann::json;

// The settings are short values under short keys, a few KB; a file of more is
// not the program's (or grew without bound) and is set aside as damaged.
constexpr std::size_t kMaxSettingsBytes = 16u << 20;

// JSON has no type for bytes or dates, so they are stored as an object with this single member. An
// object with a second member is an ordinary dictionary.
bool isData(const json& v) {
  return v.is_object() && v.size() == 1 && v.contains("$data");
}
bool isDate(const json& v) {
  return v.is_object() && v.size() == 1 && v.contains("$date");
}

// A key for a log line: bytes outside printable ASCII as \xNN.
std::string escapedForLog(const std::string& text) {
  // The byte 0xc3 becomes the four characters \xc3: 0xc3 >> 4 is 12, hex digit c, and 0xc3 & 15 is
  // 3. Reading the bytes as unsigned char keeps these indexes from going negative.
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults;
  return defaults;
}

UserDefaults::UserDefaults()
    : values_(std::make_unique<json>(json::object())),
      registered_(std::make_unique<json>(json::object())) {}

UserDefaults::~UserDefaults() {
  bool background = false;
  {
    // The flag is set under the lock so that the writer cannot miss it between testing its
    // condition and going to sleep.
    base::MutexLock lock(writerMutex_);
    background = inBackground_;
    stopWriter_ = true;
  }
  writerWake_.notify_one();
  // The writer first writes what it was asked for.
  if (writer_.joinable()) writer_.join();
  // A write that failed is tried once more.
  if (background) flush();
}

void UserDefaults::open(const std::string& path) {
  // Holding fileMutex_ lets a write in progress to the former path finish before the path and
  // values change.
  base::MutexLock file(fileMutex_);
  base::LockGuard lock(mutex_);
  path_ = path;
  *values_ = json::object();
  auto parsed = readStoredJson(path, {.maxBytes = kMaxSettingsBytes,
                                      .component = "defaults",
                                      .what = "the settings file",
                                      .consequence = "empty settings are used"});
  if (parsed) *values_ = std::move(*parsed);
  // What was not written to the file before is dropped with the values.
  written_ = changes_;
}

// Call with mutex_ held, and use the pointer only as long as it is: it points into the JSON
// objects, which a setter may change.
const json* UserDefaults::lookup(const std::string& key) const {
  if (auto it = values_->find(key); it != values_->end()) return &*it;
  if (auto it = registered_->find(key); it != registered_->end()) return &*it;
  return nullptr;
}

bool UserDefaults::has(const std::string& key) const {
  base::LockGuard lock(mutex_);
  return lookup(key) != nullptr;
}

std::optional<json> UserDefaults::objectForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  if (!v) return std::nullopt;
  return *v;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    // Other strings count by their leading number: "1" and "12abc" are true, "0" and "no" are
    // false.
    return s == "YES" || s == "yes" || s == "true" || (!s.empty() && std::atoi(s.c_str()) != 0);
  }
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  if (!v) return 0;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (v->is_number_float()) return static_cast<std::int64_t>(v->get<double>());
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  // Reads the leading number, so "42 km" gives 42 and text without one gives 0.
  if (v->is_string()) return std::atoll(v->get_ref<const std::string&>().c_str());
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  if (!v) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) return std::atof(v->get_ref<const std::string&>().c_str());
  if (isDate(*v) && (*v)["$date"].is_number()) return (*v)["$date"].get<double>();
  return 0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  // dump() keeps the number in its JSON form, so 2.0 reads as "2.0". Booleans, arrays and objects
  // give no string.
  if (v->is_number_float()) return v->dump();
  return std::nullopt;
}

std::optional<double> UserDefaults::dateForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  if (!v || !isDate(*v) || !(*v)["$date"].is_number()) return std::nullopt;
  return (*v)["$date"].get<double>();
}

std::optional<std::string> UserDefaults::dataForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  if (!v || !isData(*v) || !(*v)["$data"].is_string()) return std::nullopt;
  return base64Decode((*v)["$data"].get<std::string>());
}

std::optional<json> UserDefaults::arrayForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  if (!v || !v->is_array()) return std::nullopt;
  return *v;
}

std::optional<json> UserDefaults::dictionaryForKey(const std::string& key) const {
  base::LockGuard lock(mutex_);
  const json* v = lookup(key);
  // Wrapped bytes and dates are objects in the JSON too, but are not handed out as dictionaries.
  if (!v || !v->is_object() || isData(*v) || isDate(*v)) return std::nullopt;
  return *v;
}

bool UserDefaults::store(const std::string& key, json value) {
  // The file is JSON text: a key or text that is not UTF-8 cannot be written.
  // It is refused here, before it could stop every later write of the store.
  try {
    // The trial dump has the library check the key and all text nested in the value; it throws on
    // invalid UTF-8.
    json{{key, value}}.dump();
  } catch (const json::exception&) {
    logError("defaults") << "refusing the setting \"" << escapedForLog(key)
                         << "\": its text is not UTF-8; the stored settings stay as they were";
    return false;
  }
  {
    base::LockGuard lock(mutex_);
    (*values_)[key] = std::move(value);
    ++changes_;
  }
  // Called after mutex_ is released, because writeFile() takes fileMutex_ first; holding mutex_
  // here would reverse that order.
  synchronize();
  return true;
}

bool UserDefaults::setBool(const std::string& key, bool value) {
  return store(key, value);
}
bool UserDefaults::setInteger(const std::string& key, std::int64_t value) {
  return store(key, value);
}
bool UserDefaults::setDouble(const std::string& key, double value) {
  // JSON has no NaN or infinity, and the library would write them as null, so 0.0 is stored
  // instead.
  return store(key, std::isfinite(value) ? json(value) : json(0.0));
}
bool UserDefaults::setString(const std::string& key, const std::string& value) {
  return store(key, value);
}
bool UserDefaults::setDate(const std::string& key, double seconds) {
  return store(key, json{{"$date", seconds}});
}
bool UserDefaults::setData(const std::string& key, const std::string& bytes) {
  return store(key, json{{"$data", base64Encode(bytes)}});
}
bool UserDefaults::setObject(const std::string& key, const json& value) {
  return store(key, value);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  {
    base::LockGuard lock(mutex_);
    // Only the stored value goes; a registered default under the same key shows through again
    // afterwards.
    if (values_->erase(key) == 0) return;
    ++changes_;
  }
  synchronize();
}

// Defaults are merged key by key, the later registration winning. They do not count as changes and
// are not part of the file, so they must be registered in each run.
void UserDefaults::registerDefaults(const json& defaults) {
  if (!defaults.is_object()) return;
  base::LockGuard lock(mutex_);
  for (auto it = defaults.begin(); it != defaults.end(); ++it)
    (*registered_)[it.key()] = it.value();
}

bool UserDefaults::synchronize() {
  bool background = false;
  {
    base::MutexLock lock(writerMutex_);
    background = inBackground_;
  }
  if (!background) return writeFile(true);
  {
    // Written even when nothing changed, as on the calling thread.
    base::LockGuard lock(mutex_);
    // Without this the writer, which calls writeFile(false), would skip the write when nothing is
    // unsaved. After a setter the count has thus risen by two, say from 5 to 7, and one write of
    // change 7 settles both.
    ++changes_;
  }
  requestWrite();
  // In this mode true means that the write was requested, not that it has succeeded; flush()
  // reports the outcome.
  return true;
}

bool UserDefaults::flush() {
  return writeFile(false);
}

void UserDefaults::writeInBackground() {
  base::MutexLock lock(writerMutex_);
  if (inBackground_) return;
  inBackground_ = true;
  writer_ = std::thread([this] { writerLoop(); });
}

bool UserDefaults::writeFile(bool always) {
  // Held from the snapshot to the end of the write, so that an older snapshot cannot overwrite a
  // newer one.
  base::MutexLock file(fileMutex_);
  std::string path;
  std::string text;
  std::uint64_t change = 0;
  {
    base::LockGuard lock(mutex_);
    if (!always && written_ == changes_) return true;
    // Noted together with the text: if a setter raises changes_ from 7 to 8 during the write,
    // written_ becomes 7 and the next flush() still sees unsaved work.
    change = changes_;
    if (path_.empty()) {  // an in-memory store (tests, before start-up)
      written_ = change;
      return true;
    }
    path = path_;
    try {
      text = values_->dump(1);
    } catch (const json::exception& e) {
      logError("defaults") << "cannot write the settings " << path_ << ": " << e.what();
      return false;
    }
  }
  // Written without holding the values: a reader or a setter does not wait
  // for the disk meanwhile. The settings name the user's lists and habits:
  // the owner's only.
  const bool ok = files::writeFileAtomically(path, text, files::kOwnerOnlyFileMode);
  base::LockGuard lock(mutex_);
  // After a failure written_ stays behind, which makes a later writeFile(false) try again.
  if (ok) written_ = std::max(written_, change);
  return ok;
}

void UserDefaults::requestWrite() {
  {
    base::MutexLock lock(writerMutex_);
    // A flag, not a count: requests made before the writer gets to them are served by a single
    // write.
    writeRequested_ = true;
  }
  writerWake_.notify_one();
}

void UserDefaults::writerLoop() {
  pthread_setname_np(pthread_self(), "orvane settings");
  base::UniqueLock lock(writerMutex_);
  for (;;) {
    lock.wait(writerWake_,
              [this]() ORV_REQUIRES(writerMutex_) { return writeRequested_ || stopWriter_; });
    // Awake without a request means stop. A request is looked at first, so one made before the
    // stop is still written.
    if (!writeRequested_) return;
    // Cleared before the write starts, so a request that arrives during it causes another round.
    writeRequested_ = false;
    // Setters pass through writerMutex_ in synchronize() and would wait for the disk if it stayed
    // locked.
    lock.unlock();
    // A failed write is logged; the next change, flush() or the store's end
    // tries again.
    writeFile(false);
    lock.lock();
  }
}

std::string base64Encode(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each group of three bytes, the last one perhaps incomplete, gives four characters: 4 bytes
  // make (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5
    // and 46, or "TWFu".
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // One or two bytes are left; the missing ones count as zero bits and '=' fills the group: "M"
  // gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += (i + 1 < bytes.size()) ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string clean;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == ' ') continue;
    clean += c;
  }
  // Padding is required, so "TQ" is refused while "TQ==" is accepted. Empty text decodes to an
  // empty string.
  if (clean.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = clean[i + j];
      // Padding is accepted only in the last two places of the final group; anywhere else '='
      // falls through to the checks below and is refused.
      if (c == '=' && i + 4 == clean.size() && j >= 2) {
        v[j] = 0;
        ++pad;
      } else {
        // A character after padding, as in "TQ=A", makes the text invalid.
        if (pad > 0) return std::nullopt;
        v[j] = value(c);
        if (v[j] < 0) return std::nullopt;
      }
    }
    unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((n >> 16) & 0xFF);
    // Each '=' stands for one byte less: "TQ==" has pad 2 and yields only 'M', "TWE=" has pad 1
    // and yields "Ma".
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace base

/*
 * Gives database records their ids, their state and a write of themselves that can be delayed, and
 * converts loosely typed JSON into checked values. A state change flows from setCurrentState to
 * triggerPersist, which writes at once or leaves a keyed task on a run loop; that task hands over
 * to the background pool, where the persistence controller is called. The persisted mark stops
 * this path at its entry points while a record is loading. A generation counter lets a cancelled
 * task recognise that it is out of date, whichever loop holds it.
 */
#include "hub/ORVHubObject.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"

namespace {

constexpr const char* kHubObjectLog = "hub";

std::string nextStoreKey() {
  // The atomic counter gives each record its own key, starting at "ORVHubObject.store.1", so
  // cancelling one record's write cannot remove another's.
  static std::atomic<std::uint64_t> serial{0};
  return "ORVHubObject.store." + std::to_string(++serial);
}

}  // namespace

ORVHubObject::ORVHubObject() : storeKey_(nextStoreKey()) {}

ORVHubObject::~ORVHubObject() = default;

std::optional<std::int64_t> ORVHubObject::id() const {
  base::LockGuard lock(idMutex_);
  return id_;
}

void ORVHubObject::setId(std::optional<std::int64_t> id) {
  base::LockGuard lock(idMutex_);
  id_ = id;
}

std::optional<std::int64_t> ORVHubObject::hubID() const {
  base::LockGuard lock(idMutex_);
  return hubID_;
}

void ORVHubObject::setHubID(std::optional<std::int64_t> id) {
  base::LockGuard lock(idMutex_);
  hubID_ = id;
}

std::optional<std::string> ORVHubObject::cStr(const nlohmann::json& value, std::size_t maxLength) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  // A text of that many bytes has no more units; it is copied at once.
  if (text.size() <= maxLength) return text;
  // A UTF-16 unit takes at most 3 bytes of UTF-8, so the first maxLength * 3 bytes are enough, and
  // a huge text is not copied whole. A character split by this first cut lies past the limit and
  // is removed by cutToLength.
  return cutToLength(text.substr(0, maxLength * 3), maxLength);
}

std::string ORVHubObject::cutToLength(std::string text, std::size_t maxLength) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A character outside the basic plane takes two units; a byte that
    // starts no character counts as one.
    const std::size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t width = bytes == 4 ? 2 : 1;
    // Stops before a character that would not fit whole. With a limit of 2, "a" followed by an
    // emoji needs 1 + 2 = 3 units, so only "a" is kept.
    if (units + width > maxLength) {
      text.resize(i);
      break;
    }
    units += width;
    i += bytes;
  }
  return text;
}

std::optional<std::int64_t> ORVHubObject::cNumber(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    // Above 2^63 - 1 the cast would turn it negative.
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // Only whole values that fit: anything else is not an id or a count.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18) {
      // The 9.2e18 bound lies just under 2^63, so this cast cannot overflow; 2.0 gives 2, while
      // 2.5, NaN and infinity give nothing.
      return static_cast<std::int64_t>(v);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> ORVHubObject::cHubId(const nlohmann::json& value) {
  const auto number = cNumber(value);
  if (!number || *number <= 0) return std::nullopt;
  return number;
}

std::string ORVHubObject::refusedIdText(const nlohmann::json& value) {
  // The replace handler substitutes invalid UTF-8, where the default one would throw while a log
  // line is being built.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).substr(0, 40);
}

std::optional<nlohmann::json> ORVHubObject::cDict(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  return value;
}

std::optional<std::string> ORVHubObject::cData(const nlohmann::json& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

void ORVHubObject::setCurrentState(std::int32_t state) {
  // The exchange yields the previous state in one atomic step, so no other change can slip in
  // between reading and replacing it.
  const std::int32_t old = currentState_.exchange(state);
  if (old != state) {
    oldState_.store(old);
    if (!persisted()) ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(true);
  }
  // Runs even when the state is unchanged, because other fields may have changed while the record
  // was already marked.
  triggerPersist();
}

void ORVHubObject::triggerPersist() {
  if (persisted()) return;
  const double wait = delay();
  // Written as a negation so that a NaN delay also leads to an immediate write.
  if (!(wait > 0)) {
    storeChangedDataInBackground();
    return;
  }
  // The task needs an owning pointer to keep the record alive; weak_from_this gives an empty one,
  // without throwing, when no shared pointer owns it.
  std::shared_ptr<ORVHubObject> self = weak_from_this().lock();
  if (!self) {
    base::logError(kHubObjectLog)
        << "a record not held by a shared pointer cannot wait; written now";
    storeChangedDataInBackground();
    return;
  }
  // A thread without a run loop would never run the write: the main loop does.
  base::RunLoop* loop = base::RunLoop::current();
  if (!loop) loop = &base::RunLoop::main();
  loop->cancelPerforms(storeKey_);
  // Taken at scheduling time: a later cancelDelayedPersist raises the counter, and the task then
  // finds a mismatch and does nothing.
  const std::uint64_t generation = persistGeneration_.load();
  loop->performAfter(storeKey_, wait, [self, generation] {
    if (self->persistGeneration_.load() == generation) self->storeChangedData();
  });
}

void ORVHubObject::cancelDelayedPersist() {
  // Removal below reaches only the main run loop; the raised counter is what disarms a task
  // waiting on another thread's loop.
  ++persistGeneration_;
  base::RunLoop::main().cancelPerforms(storeKey_);
}

void ORVHubObject::storeChangedData() {
  if (persisted()) return;
  // Throws std::bad_weak_ptr if no shared pointer owns the record; triggerPersist rules that out
  // before scheduling this call.
  std::shared_ptr<ORVHubObject> self = shared_from_this();
  base::dispatchGlobal(base::QueuePriority::Background,
                       [self] { self->storeChangedDataInBackground(); });
}

void ORVHubObject::storeChangedDataInBackground() {
  // Checked again because loading may have begun between queuing this work and running it.
  if (persisted()) return;
  const auto hub = ORVHubPersistController::sharedInstance();
  // A copy of an account that has logged out since changes nothing now; the
  // controller refuses the write (logged) and the new store has no change.
  if (const auto generation = storeGeneration();
      generation && *generation != hub->storeGeneration()) {
    base::logInfo(kHubObjectLog) << "a change of a record of the store before the log-out or "
                                    "reset is dropped";
    return;
  }
  hub->persist(*this);
  ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(true);
}

std::optional<std::uint64_t> ORVHubObject::storeGeneration() const {
  const std::uint64_t generation = storeGeneration_.load();
  // The all-ones value stands for "not set", so such records skip the generation check and are
  // written whatever store is current.
  if (generation == kNoStoreGeneration) return std::nullopt;
  return generation;
}

int ORVHubObject::persistDeleteModeLastDBCommand(base::Database&, bool, int) {
  return kPersistFailed;
}

void ORVHubObject::refresh(base::Database&) {}

void ORVHubObject::setValuesFromResultSet(const base::ResultSet&) {}

std::shared_ptr<QXIndexable> ORVHubObject::getIndexable() {
  return nullptr;
}

void runOnMainQueueWithoutDeadlocking(const std::function<void()>& work) {
  // Posting to the main loop and waiting from the main thread itself would block the very thread
  // that has to run the work.
  if (base::RunLoop::isMainThread()) {
    work();
    return;
  }
  base::RunLoop::main().postAndWait(work);
}

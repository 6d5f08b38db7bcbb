// Three devices of one account on the stateful Hub stand-in, each a storage
// directory of its own with the places tests' town installed (the third joins
// the account when the others already hold data), changed and synced by
// orvane-hub as child programs in a seeded random order: pins, ratings,
// notes (accents, emoji, line breaks, 3,000 characters), colours, lists made,
// renamed and deleted, places put into lists and dropped, photos taken and
// deleted, other users of the Hub followed and no longer followed; full,
// push-only and
// manual syncs through a proxy that drops requests before and after the Hub
// commits, answers 5xx and 429, cuts and spoils bodies and sends requests
// twice; syncs killed while their request waits in the proxy, edits made
// while a sync's change set is under way, forced log-outs (one request of a
// sync answered 401, or code 17 or 18: the device's store is kept aside and
// a fresh one begins), and the stand-in killed and started again on its
// state file.
//
// When the faults stop, every device syncs until nothing is left to push and
// a full round changes nothing. Then every device holds what the Hub holds,
// the Hub holds for each record the value of an edit that no surely accepted
// later edit replaced, no edit was lost before it was sent, no deleted list
// lives again, no list or place is doubled, no kept copy holds a row still
// to push, and every store passes the integrity check. Each failure names the seed, the record and
// the step of the edit. `--seed N` runs another order, `--soak-rounds N` a longer soak with its
// figures.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>

#include "hub/multidevice/ChildProcess.h"
#include "hub/multidevice/FaultProxy.h"
#include "hub/multidevice/HubStandProcess.h"
#include "hub/multidevice/RunOptions.h"
#include "hub/multidevice/StoreSnapshot.h"
#include "hub/multidevice/SyncModel.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"

namespace multidevice {
namespace {

constexpr int kDevices = 3;
// Steps of changes and syncs with faults per round.
constexpr int kStepsPerRound = 40;
// Places of the town the devices change (few, so that devices meet on them).
constexpr std::size_t kPlaces = 6;
static_assert(kPlaces % kDevices == 0, "each device rates as many places");
constexpr int kMostLiveLists = 4;
constexpr int kMostQuietRounds = 5;
// Other users of the Hub that the devices follow.
constexpr int kOtherUsers = 2;
// Bounds on the programs under the sanitizers on a busy machine.
constexpr auto kProgramTimeout = std::chrono::seconds(180);

enum class SyncMode { Full, Push, Manual };
const char* modeName(SyncMode mode) {
  switch (mode) {
    case SyncMode::Full:
      return "full";
    case SyncMode::Push:
      return "push-only";
    case SyncMode::Manual:
      return "manual";
  }
  return "?";
}

// What happens to one sync beyond the random transport faults.
enum class Special {
  None,
  KillClientBefore,  // the sync is killed while its request waits before the Hub
  KillClientAfter,   // ... after the Hub committed it
  EditInFlight,      // the device changes a record while its change set waits
  KillHubBefore,     // the stand-in is killed while the request waits before it
  KillHubAfter,      // ... after it committed the request
  ForcedLogout,      // one request of the sync answers 401, or code 17 or 18
};

struct SyncPlan {
  SyncMode mode = SyncMode::Full;
  double changeSetFaultRate = 0;  // requests that carry or fetch user data
  double otherFaultRate = 0;
  // The first request that carries user data (for EditInFlight: the
  // change set of a full sync) waits in the proxy.
  Special special = Special::None;
};

bool carriesUserData(const std::string& path) {
  return path.rfind("/user/push", 0) == 0 || path.rfind("/user/sync/", 0) == 0 ||
         path.rfind("/user/pull", 0) == 0;
}

// Cards dealt in a shuffled order, every card once before the deck is
// shuffled again: a short run still meets every kind.
template <typename Card>
class Deck {
 public:
  Deck(std::vector<Card> cards, std::uint64_t seed) : cards_(std::move(cards)), random_(seed) {}
  Card draw() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (next_ == 0) std::shuffle(cards_.begin(), cards_.end(), random_);
    const Card card = cards_[next_];
    next_ = (next_ + 1) % cards_.size();
    return card;
  }

 private:
  std::mutex mutex_;
  std::vector<Card> cards_;
  std::mt19937_64 random_;
  std::size_t next_ = 0;
};

// The proxy's decisions for one sync, made on the proxy's thread.
class SyncDecider {
 public:
  SyncDecider(SyncPlan plan, std::uint64_t seed, std::shared_ptr<Deck<Fault>> faults)
      : plan_(plan), random_(seed), faults_(std::move(faults)) {
    if (plan_.special == Special::ForcedLogout) {
      // Any of the sync's first requests: the profile, a pull, a push, the
      // change set or one of the reads after it.
      logoutAt_ = std::uniform_int_distribution<int>(1, 9)(random_);
      static const Fault kLogouts[] = {Fault::SessionRefused, Fault::AccountDeactivated,
                                       Fault::AccountDeleted};
      logoutFault_ = kLogouts[std::uniform_int_distribution<int>(0, 2)(random_)];
    }
  }

  ProxyAction decide(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    ProxyAction action;
    ++requests_;
    if (requests_ == logoutAt_) {
      action.fault = logoutFault_;
      logoutPath_ = path;
      ++injected_;
      ++notForwarded_;
      events_ += " " + path + " " + faultName(action.fault) + ";";
      return action;
    }
    const bool userData = carriesUserData(path);
    const bool heldKind =
        plan_.special == Special::EditInFlight ? path.rfind("/user/sync/", 0) == 0 : userData;
    if (plan_.special != Special::None && plan_.special != Special::ForcedLogout && !held_ &&
        heldKind) {
      held_ = true;
      const bool after =
          plan_.special == Special::KillClientAfter || plan_.special == Special::KillHubAfter;
      action.hold = after ? HoldPoint::AfterForwarding : HoldPoint::BeforeForwarding;
      events_ += " " + path + (after ? " held after the Hub;" : " held before the Hub;");
      return action;
    }
    std::uniform_real_distribution<double> chance(0, 1);
    if (chance(random_) >= (userData ? plan_.changeSetFaultRate : plan_.otherFaultRate)) {
      return action;
    }
    action.fault = faults_->draw();
    ++injected_;
    events_ += " " + path + " " + faultName(action.fault) + ";";
    if (action.fault == Fault::DropBefore || action.fault == Fault::ServerError ||
        action.fault == Fault::TooManyRequests) {
      ++notForwarded_;
    }
    return action;
  }
  int injected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return injected_;
  }
  int notForwarded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notForwarded_;
  }
  // The path of the request answered with a forced log-out, if any.
  std::string logoutPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logoutPath_;
  }
  // The faults and holds of the sync, for the step log.
  std::string events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  const SyncPlan plan_;
  std::mt19937_64 random_;
  const std::shared_ptr<Deck<Fault>> faults_;
  bool held_ = false;
  int requests_ = 0;
  int logoutAt_ = 0;
  Fault logoutFault_ = Fault::None;
  std::string logoutPath_;
  int injected_ = 0;
  int notForwarded_ = 0;
  std::string events_;
};

struct Figures {
  std::int64_t commands = 0;
  std::map<std::string, std::int64_t> commandsByName;
  std::int64_t syncs = 0;
  std::int64_t syncsByMode[3] = {0, 0, 0};
  std::int64_t syncsSucceeded = 0;
  std::int64_t clientKills = 0;
  std::int64_t hubKillsBefore = 0;
  std::int64_t hubKillsAfter = 0;
  std::int64_t hubKillsIdle = 0;
  std::int64_t editsInFlight = 0;
  std::int64_t forcedLogouts = 0;
  // The paths whose forced log-out fault left the device logged in.
  std::map<std::string, std::int64_t> logoutsWithout;
  std::int64_t quietSyncs = 0;
};

struct Device {
  std::string name;
  std::string storage;
  std::string outputPath;
  StoreSnapshot store;
  View view;
  std::string lastOutput;
};

class MultiDeviceSyncTest : public placestest::TownTest {
 protected:
  void SetUp() override {
    placestest::TownTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(installTown(), nullptr) << "the town could not be installed";
    auto rows = townDatabase().query(
        "select mm_object_id, object_name from main.mm_object where object_name is not null "
        "and object_name != '' order by mm_object_id");
    while (rows.next() && places_.size() < kPlaces) {
      places_.push_back(rows.int64Value("mm_object_id"));
      placeNames_[places_.back()] = rows.textValue("object_name");
    }
    ASSERT_EQ(places_.size(), kPlaces) << "the town has too few named places";
    // The picture every photo is taken from.
    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    const auto jpeg = gfx::encodeJpeg(
        gfx::Image::fromPixels(16, 16, 16 * 4, gfx::PixelLayout::RGBX, pixels.data()));
    ASSERT_TRUE(jpeg.has_value());
    photoFile_ = temp_.file("photo.jpg");
    ASSERT_TRUE(base::files::writeFileAtomically(photoFile_, *jpeg));
    // Copies of a storage directory that holds Hub keys would be one installation.
    ASSERT_FALSE(base::files::exists(storageDirectory() + "/Documents/secrets.json"));
    ASSERT_FALSE(base::files::exists(storageDirectory() + "/Documents/hub.sqlite"));
    for (int d = 0; d < kDevices; ++d) {
      Device device;
      device.name = std::string(1, static_cast<char>('A' + d));
      device.storage = temp_.file("device-" + device.name);
      device.outputPath = temp_.file("device-" + device.name + ".txt");
      std::error_code error;
      std::filesystem::copy(storageDirectory(), device.storage,
                            std::filesystem::copy_options::recursive, error);
      ASSERT_FALSE(error) << error.message();
      devices_.push_back(std::move(device));
    }
  }

  // --- Programs ---------------------------------------------------------------------------

  std::string hubDatabase(const Device& device) const {
    return device.storage + "/Documents/hub.sqlite";
  }
  // The databases forced log-outs kept aside on the device.
  std::vector<std::string> keptCopies(const Device& device) const {
    std::vector<std::string> kept;
    for (const std::string& name : base::files::listDirectory(device.storage + "/Documents")) {
      if (name.rfind("hub-kept-", 0) == 0 && name.size() > 7 &&
          name.compare(name.size() - 7, 7, ".sqlite") == 0) {
        kept.push_back(device.storage + "/Documents/" + name);
      }
    }
    return kept;
  }

  std::vector<std::string> commandLine(const Device& device, const std::vector<std::string>& words,
                                       bool withMap) const {
    std::vector<std::string> arguments = {"--resources",  resourcesDirectory(), "--storage",
                                          device.storage, "--hub-url",          proxy_->url()};
    if (withMap) {
      arguments.push_back("--map");
      arguments.push_back(std::to_string(kMapId));
    }
    arguments.insert(arguments.end(), words.begin(), words.end());
    return arguments;
  }

  // Runs an orvane-hub command on the device to its end; its exit status.
  int runCommand(Device& device, const std::vector<std::string>& words, bool withMap) {
    ChildProcess child;
    ++figures_.commands;
    ++figures_.commandsByName[words[0] == "list" ? "list " + words[1] : words[0]];
    if (!child.start("orvane-hub", commandLine(device, words, withMap), device.outputPath)) {
      fail("orvane-hub could not be started");
      return -1;
    }
    if (!child.waitFor(kProgramTimeout)) {
      child.kill();
      fail("orvane-hub " + words[0] + " on device " + device.name + " did not end in time");
    }
    device.lastOutput = base::files::readFile(device.outputPath).value_or("");
    std::string line = "step " + std::to_string(step_) + ": device " + device.name + ":";
    for (const auto& word : words) line += " " + shown(word);
    if (words[0] == "list" && words[1] != "add") {
      // The test's number of the list, for the reader of the log.
      const int d = static_cast<int>(&device - devices_.data());
      for (const auto& row : device.store.lists) {
        if (std::to_string(row.localId) != words[2]) continue;
        if (const auto number = lists_.numberOf(d, row))
          line += " (list " + std::to_string(*number) + ")";
      }
    }
    logStep(line + " -> exit " + std::to_string(child.exitStatus()));
    return child.exitStatus();
  }

  // The steps of the run, shown when it fails.
  void logStep(const std::string& line) { log_.push_back(line); }

  void refresh(int d, bool integrity = false) {
    Device& device = devices_[d];
    // Before its first program a device has no store yet.
    if (!base::files::exists(hubDatabase(device))) return;
    device.store = readStore(hubDatabase(device), integrity);
    if (!device.store.error.empty()) fail("device " + device.name + ": " + device.store.error);
    lists_.learn(d, device.store);
    device.view = deviceView(d, device.store, lists_, nullptr);
  }

  // --- Failures ---------------------------------------------------------------------------

  std::string prefix() const {
    return "seed " + std::to_string(runOptions().seed) + ", step " + std::to_string(step_) + ": ";
  }
  void fail(const std::string& what) { failures_.push_back(prefix() + what); }
  std::string describe(const Record& record) const {
    return multidevice::describe(record, placeNames_);
  }

  // --- Edits ------------------------------------------------------------------------------

  std::string noteText() {
    static const char* const kParts[] = {"Öffnungszeiten: Mo–Fr 9–18 Uhr",
                                         "café crème à côté",
                                         "Ελληνικά και 日本語",
                                         "emoji 🍕🚇✨👩‍👩‍👧",
                                         "line one\nline two\n\nline four",
                                         "\"quoted\" & <tagged>",
                                         "ǅemal řeší ẞtraße",
                                         "tab\there"};
    std::uniform_int_distribution<std::size_t> part(0, std::size(kParts) - 1);
    const std::string tail = " #" + std::to_string(++noteCounter_);
    if (std::uniform_int_distribution<int>(0, 5)(random_) != 0) {
      return std::string(kParts[part(random_)]) + tail;
    }
    // 3,000 characters of mixed scripts and line breaks, ending in the counter.
    static const char* const kCharacters[] = {"ä", "ö", "€", "😀", "ß", "\n", "x", " ", "日"};
    std::string text;
    for (std::size_t i = 0; i + tail.size() < 3000; ++i)
      text += kCharacters[i % std::size(kCharacters)];
    return text + tail;
  }

  // The lists the device shows that the test may change.
  std::vector<int> changeableLists(int d) const {
    std::vector<int> result;
    for (const auto& [number, list] : lists_.lists()) {
      if (list.deleted) continue;
      if (valueIn(devices_[d].view, {Kind::ListLive, 0, number}) == "1") result.push_back(number);
    }
    return result;
  }

  std::optional<std::int64_t> localListId(int d, int number) const {
    for (const auto& row : devices_[d].store.lists) {
      if (row.state != 2 && lists_.numberOf(d, row) == number) return row.localId;
    }
    return std::nullopt;
  }

  // The local id of the device's live rating of a town place.
  std::optional<std::int64_t> liveRatingId(int d, std::int64_t place) const {
    const StoreSnapshot& store = devices_[d].store;
    for (const auto& row : store.ratings) {
      const auto* cached = store.place(row.place);
      if (row.state != 2 && cached && cached->orvaneId == place) return row.localId;
    }
    return std::nullopt;
  }

  int liveLists() const {
    int count = 0;
    for (const auto& [number, list] : lists_.lists()) count += list.deleted ? 0 : 1;
    return count;
  }

  std::int64_t randomPlace() {
    return places_[std::uniform_int_distribution<std::size_t>(0, places_.size() - 1)(random_)];
  }

  // Runs one change on the device and records what it changed. `preferDirty`:
  // a note of a place whose note the device still has to push, when there is one.
  void edit(int d, bool preferDirty = false) {
    Device& device = devices_[d];
    const View before = device.view;
    std::vector<std::string> words;
    bool withMap = true;
    std::optional<int> deleting;
    // Pins 10 in 100, follows 4, ratings 8, notes 20, colours 8, photos 4,
    // new lists 8, renames 10, memberships 20, deletions 8.
    int choice = std::uniform_int_distribution<int>(0, 99)(random_);
    if (preferDirty) choice = 30;
    const auto lists = changeableLists(d);
    if (choice >= 54 && choice < 62 && liveLists() >= kMostLiveLists) choice = 0;
    if (choice >= 62 && lists.empty()) choice = liveLists() < kMostLiveLists ? 54 : 0;

    if (choice >= 14 && choice < 22) {
      // Each device rates places of its own, so that a place has one
      // rating of the account: rated, deleted, or deleted and rated anew.
      const std::int64_t place = places_[static_cast<std::size_t>(d) +
                                         kDevices * std::uniform_int_distribution<std::size_t>(
                                                        0, kPlaces / kDevices - 1)(random_)];
      const std::string mark = std::to_string(std::uniform_int_distribution<int>(0, 3)(random_));
      const auto rated = liveRatingId(d, place);
      if (!rated) {
        words = {"rate", std::to_string(place), mark};
      } else {
        words = {"unrate", std::to_string(*rated)};
        withMap = false;
        if (std::uniform_int_distribution<int>(0, 1)(random_) != 0) {
          runEdit(d, words, withMap);
          words = {"rate", std::to_string(place), mark};
          withMap = true;
        }
      }
    } else if (choice >= 10 && choice < 14) {
      // Another user of the Hub, followed or no longer followed as the
      // device shows them.
      const std::int64_t user = otherUsers_[std::uniform_int_distribution<std::size_t>(
          0, otherUsers_.size() - 1)(random_)];
      const bool followed = valueIn(device.view, {Kind::Follow, user, 0}) == "1";
      words = {followed ? "unfollow" : "follow", std::to_string(user)};
      withMap = false;
    } else if (choice < 22) {
      const auto place = randomPlace();
      const bool pinned = valueIn(device.view, {Kind::Pin, place, 0}) == "1";
      words = {pinned ? "unpin" : "pin", std::to_string(place)};
    } else if (choice < 42) {
      std::int64_t place = randomPlace();
      if (preferDirty) {
        for (const auto& [record, value] : device.view) {
          if (record.kind == Kind::Note && value.dirty) place = record.place;
        }
      }
      words = {"note", std::to_string(place), noteText()};
    } else if (choice >= 50 && choice < 54) {
      // A photo of a place, or one the device took and shows deleted.
      std::optional<std::string> taken;
      for (const auto& row : device.store.photos) {
        if (row.state != 2) taken = row.fileName;
      }
      if (taken && std::uniform_int_distribution<int>(0, 1)(random_) != 0) {
        words = {"photo-delete", *taken};
        withMap = false;
      } else {
        words = {"photo", photoFile_, "--id", std::to_string(randomPlace())};
      }
    } else if (choice < 54) {
      char colour[16];
      std::snprintf(colour, sizeof colour, "%08X",
                    static_cast<unsigned>(std::uniform_int_distribution<std::uint32_t>()(random_)));
      words = {"color", std::to_string(randomPlace()), colour};
    } else if (choice < 62) {
      words = {"list", "add", "Liste " + std::to_string(lists_.lists().size() + 1) + " ✈ für Zoë"};
      withMap = false;
    } else {
      const int number =
          lists[std::uniform_int_distribution<std::size_t>(0, lists.size() - 1)(random_)];
      const auto localId = localListId(d, number);
      if (!localId) return;
      if (choice < 72) {
        words = {"list", "rename", std::to_string(*localId),
                 "Umbenannt " + std::to_string(++noteCounter_) + " 🗺️ à la carte"};
        withMap = false;
      } else if (choice < 92) {
        const auto place = randomPlace();
        const bool member = valueIn(device.view, {Kind::Member, place, number}) == "1";
        words = {"list", member ? "drop" : "put", std::to_string(*localId), std::to_string(place)};
      } else {
        // As a user deletes a list: its places dropped first, for only an
        // empty list can be deleted.
        for (const auto place : places_) {
          if (valueIn(device.view, {Kind::Member, place, number}) != "1") continue;
          runEdit(d, {"list", "drop", std::to_string(*localId), std::to_string(place)}, true);
        }
        words = {"list", "delete", std::to_string(*localId)};
        withMap = false;
        deleting = number;
      }
    }
    if (deleting) lists_.find(*deleting)->deleted = true;
    if (words[0] == "photo") {
      // The photo's file name, made by the device, is known from its output.
      const int status = runCommand(device, words, withMap);
      static const std::regex took(R"(photo (\S+) of place)");
      std::smatch match;
      if (status == 0 && std::regex_search(device.lastOutput, match, took)) {
        lists_.addPhoto(match[1]);
      } else {
        fail("orvane-hub photo printed no photo (exit " + std::to_string(status) + "):\n" +
             device.lastOutput);
      }
      refresh(d);
      model_.recordEdits(d, before, device.view, step_);
      return;
    }
    const int status = runEdit(d, words, withMap);
    if (status == 0 && words[1] == "add") {
      static const std::regex made(R"(lists (\d+): )");
      std::smatch match;
      if (std::regex_search(device.lastOutput, match, made)) {
        lists_.add(d, std::stoll(match[1]));
        refresh(d);
        model_.recordEdits(d, before, device.view, step_);
      } else {
        fail("list add printed no list:\n" + device.lastOutput);
      }
    }
  }

  // Runs an edit command and records what it changed.
  int runEdit(int d, const std::vector<std::string>& words, bool withMap) {
    Device& device = devices_[d];
    const View was = device.view;
    const int status = runCommand(device, words, withMap);
    if (status != 0) {
      fail("orvane-hub " + words[0] + " " + words[1] + " on device " + device.name +
           " failed (exit " + std::to_string(status) + "):\n" + device.lastOutput);
    }
    refresh(d);
    model_.recordEdits(d, was, device.view, step_);
    return status;
  }

  // --- Syncs ------------------------------------------------------------------------------

  void ensureHub() {
    if (hub_->running()) return;
    std::string error;
    if (!hub_->start(error)) fail("the stand-in did not start again: " + error);
    proxy_->setUpstreamPort(hub_->port());
  }

  // One sync of the device as the plan says; true when it succeeded.
  bool sync(int d, const SyncPlan& plan) {
    Device& device = devices_[d];
    refresh(d);
    for (const auto& lost : model_.syncStarts(d, device.view, step_)) {
      fail("device " + device.name + ": " + describe(lost.record) + ": " + lost.what);
    }
    ++figures_.syncs;
    ++figures_.syncsByMode[static_cast<int>(plan.mode)];
    auto decider = std::make_shared<SyncDecider>(plan, faultRandom_(), faults_);
    proxy_->setDecider(
        [decider](const std::string&, const std::string& path) { return decider->decide(path); });
    std::vector<std::string> words = {"sync"};
    if (plan.mode == SyncMode::Push) words.push_back("--push");
    if (plan.mode == SyncMode::Manual) words.push_back("--manual");
    const std::vector<std::string> keptBefore = keptCopies(device);
    ChildProcess child;
    bool killed = false;
    bool hubKilled = false;
    if (!child.start("orvane-hub", commandLine(device, words, false), device.outputPath)) {
      fail("orvane-hub could not be started");
    }
    const auto deadline = std::chrono::steady_clock::now() + kProgramTimeout;
    while (child.running()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        child.kill();
        fail(std::string("the ") + modeName(plan.mode) + " sync of device " + device.name +
             " did not end in time");
        break;
      }
      pollfd entries[2] = {{child.exitDescriptor(), POLLIN, 0},
                           {proxy_->heldDescriptor(), POLLIN, 0}};
      ::poll(entries, 2, static_cast<int>(left.count()));
      if (entries[0].revents != 0) {
        child.waitFor(std::chrono::milliseconds(0));
        break;
      }
      const auto held = proxy_->held();
      if (!held) continue;
      switch (plan.special) {
        case Special::KillClientBefore:
        case Special::KillClientAfter:
          child.kill();
          killed = true;
          ++figures_.clientKills;
          // The killed sync's request still goes on half the time (it was on
          // its way); one held after the Hub answered is committed either way.
          proxy_->release(std::uniform_int_distribution<int>(0, 1)(random_) ? Release::Pass
                                                                            : Release::Drop);
          break;
        case Special::EditInFlight: {
          ++figures_.editsInFlight;
          refresh(d);
          edit(d, true);
          proxy_->release(Release::Pass);
          break;
        }
        case Special::KillHubBefore:
        case Special::KillHubAfter:
          hub_->kill();
          hubKilled = true;
          ++(plan.special == Special::KillHubBefore ? figures_.hubKillsBefore
                                                    : figures_.hubKillsAfter);
          proxy_->release(plan.special == Special::KillHubBefore ? Release::Pass : Release::Drop);
          break;
        case Special::None:
        case Special::ForcedLogout:
          proxy_->release(Release::Pass);
          break;
      }
    }
    // A request let go after its sync was killed reaches the Hub (or not)
    // before the sync counts as ended.
    if (!proxy_->waitIdle(kProgramTimeout)) fail("the proxy did not finish its last request");
    proxy_->setDecider(nullptr);
    device.lastOutput = base::files::readFile(device.outputPath).value_or("");
    const bool succeeded = !killed && child.exitStatus() == 0;
    static const char* const kSpecials[] = {"",
                                            ", killed while its request waits before the Hub",
                                            ", killed while its answer waits",
                                            ", a change while its change set waits",
                                            ", the stand-in killed before its commit",
                                            ", the stand-in killed after its commit",
                                            ", a forced log-out"};
    logStep("step " + std::to_string(step_) + ": device " + device.name + ": " +
            modeName(plan.mode) + " sync" + kSpecials[static_cast<int>(plan.special)] +
            (decider->events().empty() ? "" : " (" + decider->events() + " )") + " -> " +
            (killed ? std::string("killed") : "exit " + std::to_string(child.exitStatus())));
    if (succeeded) ++figures_.syncsSucceeded;
    // A forced log-out kept the store aside and began a fresh one: what the
    // sync carried waits there for the next successful sync.
    // (Counted by the copy's new name: the rotation of copies without unsent
    // rows may remove an older one meanwhile.)
    std::optional<std::string> keptNow;
    for (const std::string& kept : keptCopies(device)) {
      if (std::find(keptBefore.begin(), keptBefore.end(), kept) == keptBefore.end()) keptNow = kept;
    }
    if (keptNow) {
      ++figures_.forcedLogouts;
      logStep("step " + std::to_string(step_) + ": device " + device.name +
              " logged out; its store is kept aside");
      const StoreSnapshot kept = readStore(*keptNow);
      if (!kept.error.empty()) fail("device " + device.name + ": " + kept.error);
      lists_.storeKeptAside(d, kept);
      model_.syncLoggedOut(d);
    }
    if (!keptNow && !decider->logoutPath().empty()) {
      // A read whose failure changes nothing (the follow counts, the
      // promotions) or a photo step: the next request the session meets
      // logs out.
      std::string path = decider->logoutPath();
      while (!path.empty() && std::isdigit(static_cast<unsigned char>(path.back())))
        path.pop_back();
      ++figures_.logoutsWithout[path];
    }
    refresh(d);
    // Only a sync that ended in success with every request forwarded surely
    // reached the Hub.
    model_.syncEnded(d, succeeded && !hubKilled && decider->notForwarded() == 0, step_);
    if (hubKilled) ensureHub();
    return succeeded;
  }

  SyncPlan randomPlan() {
    SyncPlan plan;
    const int mode = std::uniform_int_distribution<int>(0, 9)(random_);
    plan.mode = mode < 5 ? SyncMode::Full : mode < 8 ? SyncMode::Push : SyncMode::Manual;
    plan.changeSetFaultRate = 0.4;
    plan.otherFaultRate = 0.06;
    plan.special = specials_->draw();
    if (plan.special == Special::EditInFlight) plan.mode = SyncMode::Full;
    return plan;
  }
  // --- The run ----------------------------------------------------------------------------

  void startServers() {
    hub_ = std::make_unique<HubStandProcess>(temp_.file("stand.sqlite"),
                                             temp_.file("stand-errors.txt"));
    std::string error;
    ASSERT_TRUE(hub_->start(error)) << error;
    proxy_ = std::make_unique<FaultProxy>(hub_->port());
    ASSERT_TRUE(proxy_->listening());
    // Users of other accounts to follow: the account signs up first, so
    // that each later sign-up (a token of its own) makes an account of its own.
    for (int user = 0; user <= kOtherUsers; ++user) {
      const std::string token = "5EED" + std::to_string(user) + std::string(36, '0');
      const nlohmann::json signUp = {
          {"email", "user" + std::to_string(user) + "@example.org"},
          {"password", "soak-password-" + std::to_string(user)},
          {"name", user == 0 ? "Traveller" : "Other " + std::to_string(user)}};
      const auto answer = httpPost(
          hub_->port(),
          "/user/profile?access_token=" + token + "&installation_uuid=soak" + std::to_string(user),
          signUp.dump());
      const auto reply = nlohmann::json::parse(answer.value_or(""), nullptr, false);
      ASSERT_TRUE(reply.is_object() && reply.value("success", false))
          << "the sign-up of user " << user << " failed: " << answer.value_or("no answer");
      if (user == 0) continue;
      ASSERT_TRUE(reply.contains("whoami") && reply["whoami"].is_number_integer()) << reply.dump();
      otherUsers_.push_back(reply["whoami"].get<std::int64_t>());
    }
  }

  void randomStep() {
    ++step_;
    ensureHub();
    if (joined_ < kDevices && step_ >= joinStep_) {
      // The last device joins the account now, on a Hub that already holds
      // the others' pins, notes and lists: its first sync, without faults.
      const int d = joined_++;
      if (!sync(d, SyncPlan{})) {
        fail("the first sync of device " + devices_[d].name + " failed:\n" +
             devices_[d].lastOutput);
      }
      return;
    }
    const int d = std::uniform_int_distribution<int>(0, joined_ - 1)(random_);
    const int what = std::uniform_int_distribution<int>(0, 99)(random_);
    if (what < 55) {
      edit(d);
    } else if (what < 96) {
      sync(d, randomPlan());
    } else {
      hub_->kill();
      ++figures_.hubKillsIdle;
      logStep("step " + std::to_string(step_) + ": the stand-in killed");
      if (std::uniform_int_distribution<int>(0, 1)(random_)) ensureHub();
    }
  }

  // Every device syncs without faults until nothing is left to push and a
  // whole round changes nothing.
  void syncToQuiet() {
    ++step_;
    ensureHub();
    SyncPlan clean;
    bool quiet = false;
    std::optional<View> hubBefore;
    for (int round = 1; round <= kMostQuietRounds && !quiet; ++round) {
      std::vector<View> before;
      for (const auto& device : devices_) before.push_back(device.view);
      bool allSucceeded = true;
      for (int d = 0; d < kDevices; ++d) {
        ++figures_.quietSyncs;
        if (!sync(d, clean)) {
          allSucceeded = false;
          fail("device " + devices_[d].name + " failed a sync without faults:\n" +
               devices_[d].lastOutput);
        }
      }
      const auto hubNow = hubState();
      bool unchanged = round > 1 && allSucceeded && hubBefore && hubNow == *hubBefore;
      for (int d = 0; d < kDevices; ++d) {
        unchanged = unchanged && devices_[d].view == before[d];
        for (const auto& [record, value] : devices_[d].view) unchanged = unchanged && !value.dirty;
      }
      hubBefore = hubNow;
      quiet = unchanged;
    }
    if (!quiet)
      fail("the devices did not come to quiet in " + std::to_string(kMostQuietRounds) +
           " rounds of syncs without faults");
  }

  std::optional<View> hubState() {
    hubJson_ = nlohmann::json();
    const auto body = httpGet(hub_->port(), "/control/state?account=traveller");
    if (!body) {
      fail("GET /control/state failed");
      return std::nullopt;
    }
    hubJson_ = nlohmann::json::parse(*body, nullptr, false);
    if (hubJson_.is_discarded()) {
      fail("GET /control/state answered no JSON");
      return std::nullopt;
    }
    std::map<std::int64_t, std::int64_t> townIdOfUniqueId;
    for (const auto& device : devices_) {
      for (const auto& place : device.store.places) {
        if (place.uniqueId && place.orvaneId) townIdOfUniqueId[*place.uniqueId] = *place.orvaneId;
      }
    }
    return hubView(hubJson_, lists_, townIdOfUniqueId, nullptr);
  }

  // The checks after a quiet end.
  void checkQuiet() {
    const auto hub = hubState();
    if (!hub) return;
    std::map<std::int64_t, std::int64_t> townIdOfUniqueId;
    for (const auto& device : devices_) {
      for (const auto& place : device.store.places) {
        if (place.uniqueId && place.orvaneId) townIdOfUniqueId[*place.uniqueId] = *place.orvaneId;
      }
    }
    Anomalies hubAnomalies;
    hubView(hubJson_, lists_, townIdOfUniqueId, &hubAnomalies);
    for (const auto& line : hubAnomalies.lines) fail("(d) the Hub: " + line);

    std::set<int> deleted;
    for (const auto& [number, list] : lists_.lists()) {
      if (list.deleted) deleted.insert(number);
    }
    const auto ofDeletedList = [&](const Record& record) {
      return record.list > 0 && deleted.count(record.list) != 0;
    };

    // (b) nothing deleted lives again.
    for (const int number : deleted) {
      const Record live{Kind::ListLive, 0, number};
      if (valueIn(*hub, live) != "0")
        fail("(b) the Hub holds deleted list " + std::to_string(number));
      for (const auto& device : devices_) {
        if (valueIn(device.view, live) != "0") {
          fail("(b) device " + device.name + " holds deleted list " + std::to_string(number));
        }
      }
    }

    // (c) the Hub holds the last accepted value of each record.
    std::set<Record> records = model_.records();
    for (const auto& [record, value] : *hub) records.insert(record);
    for (const auto& record : records) {
      // The default lists are made by each device's first sync, not by an edit.
      if (ofDeletedList(record) || (record.kind == Kind::ListLive && record.list < 0)) continue;
      const std::string holds = valueIn(*hub, record);
      const auto candidates = model_.candidates(record);
      const bool fits = std::any_of(candidates.begin(), candidates.end(),
                                    [&](const auto& c) { return c.value == holds; });
      if (fits) continue;
      std::string expected;
      for (const auto& c : candidates)
        expected += "\n    " + shown(c.value) + " (" + c.origin + ")";
      fail("(c) " + describe(record) + ": the Hub holds " + shown(holds) +
           ", the last accepted edits were:" + expected);
    }

    for (int d = 0; d < kDevices; ++d) {
      Device& device = devices_[d];
      // (f) no kept copy holds a row still to push.
      for (const std::string& kept : keptCopies(device)) {
        if (const auto unsent = unsentRowsOf(kept); unsent != 0) {
          fail("(f) device " + device.name + ": the kept copy " + kept + " holds " +
               std::to_string(unsent) + " rows still to push");
        }
      }
      refresh(d, true);
      // (e) every store is sound.
      if (device.store.integrity != "ok") {
        fail("(e) device " + device.name + ": integrity check: " + device.store.integrity);
      }
      // (d) no list or place doubled, no entry on a wrong place.
      Anomalies anomalies;
      deviceView(d, device.store, lists_, &anomalies);
      for (const auto& line : anomalies.lines) fail("(d) device " + device.name + ": " + line);
      // (a) every device equals the Hub.
      std::set<Record> shownRecords;
      for (const auto& [record, value] : device.view) shownRecords.insert(record);
      for (const auto& [record, value] : *hub) shownRecords.insert(record);
      for (const auto& record : shownRecords) {
        // A device holds its own photos and follows only, and a fresh store
        // none.
        if (ofDeletedList(record) || record.kind == Kind::Photo || record.kind == Kind::Follow)
          continue;
        const std::string mine = valueIn(device.view, record);
        const std::string theirs = valueIn(*hub, record);
        if (mine != theirs) {
          fail("(a) device " + device.name + ": " + describe(record) + ": the device holds " +
               shown(mine) + ", the Hub " + shown(theirs));
        }
      }
    }
  }

  // Rows still to push in a kept copy that was never merged (-1: unreadable).
  static std::int64_t unsentRowsOf(const std::string& path) {
    base::Database db;
    if (!db.open(path)) return -1;
    if (db.tableExists("keptMerged")) return 0;
    static const char* const kTables[][2] = {
        {"MapObject", "persistState"},       {"Annotation", "persistState"},
        {"mapObjAttribute", "persistState"}, {"lists", "persistState"},
        {"list_mapobj", "persistState"},     {"FollowingUser", "persistState"},
        {"Recommendation", "persistState"},  {"poi_image", "poi_image_persistState"}};
    std::int64_t unsent = 0;
    for (const auto& [table, state] : kTables) {
      if (!db.tableExists(table)) continue;
      unsent +=
          db.queryInt64(std::string("select count(*) from ") + table + " where " + state + ">0")
              .value_or(0);
    }
    return unsent;
  }

  void report(int round) {
    const auto proxy = proxy_->figures();
    std::string commands;
    for (const auto& [name, count] : figures_.commandsByName)
      commands += (commands.empty() ? "" : ", ") + name + " " + std::to_string(count);
    std::string without = "log-out faults that did not log out:";
    if (figures_.logoutsWithout.empty()) without += " none";
    for (const auto& [path, count] : figures_.logoutsWithout)
      without += " " + path + " " + std::to_string(count);
    std::string faults;
    for (int f = 1; f < static_cast<int>(Fault::Count); ++f) {
      faults += std::string(f > 1 ? ", " : "") + faultName(static_cast<Fault>(f)) + " " +
                std::to_string(proxy.faults[static_cast<std::size_t>(f)]);
    }
    std::printf(
        "round %d of seed %llu: %lld changes, %lld commands (%s), %lld syncs (%lld full, %lld "
        "push-only, %lld manual; %lld succeeded; %lld without faults at the quiet ends)\n"
        "  %lld Hub requests, %lld faults injected (%s), %lld held, %lld while the Hub was down\n"
        "  %lld syncs killed mid-way, the stand-in killed %lld times (%lld before its commit, %lld "
        "after, %lld idle), %lld edits while a change set was under way, %lld forced "
        "log-outs (%s)\n"
        "  lost, revived, doubled or wrong: %zu\n",
        round, static_cast<unsigned long long>(runOptions().seed),
        static_cast<long long>(model_.edits()), static_cast<long long>(figures_.commands),
        commands.c_str(), static_cast<long long>(figures_.syncs),
        static_cast<long long>(figures_.syncsByMode[0]),
        static_cast<long long>(figures_.syncsByMode[1]),
        static_cast<long long>(figures_.syncsByMode[2]),
        static_cast<long long>(figures_.syncsSucceeded),
        static_cast<long long>(figures_.quietSyncs), static_cast<long long>(proxy.requests),
        static_cast<long long>(proxy.injected()), faults.c_str(),
        static_cast<long long>(proxy.held), static_cast<long long>(proxy.hubUnreachable),
        static_cast<long long>(figures_.clientKills),
        static_cast<long long>(figures_.hubKillsBefore + figures_.hubKillsAfter +
                               figures_.hubKillsIdle),
        static_cast<long long>(figures_.hubKillsBefore),
        static_cast<long long>(figures_.hubKillsAfter),
        static_cast<long long>(figures_.hubKillsIdle),
        static_cast<long long>(figures_.editsInFlight),
        static_cast<long long>(figures_.forcedLogouts), without.c_str(), failures_.size());
    std::fflush(stdout);
  }

  std::vector<std::int64_t> places_;
  std::map<std::int64_t, std::string> placeNames_;
  // The Hub ids of the other users the devices follow.
  std::vector<std::int64_t> otherUsers_;
  std::vector<Device> devices_;
  std::unique_ptr<HubStandProcess> hub_;
  std::unique_ptr<FaultProxy> proxy_;
  ListDirectory lists_;
  SyncModel model_;
  Figures figures_;
  std::mt19937_64 random_;
  std::mt19937_64 faultRandom_;
  std::shared_ptr<Deck<Fault>> faults_;
  std::unique_ptr<Deck<Special>> specials_;
  nlohmann::json hubJson_;
  std::vector<std::string> failures_;
  std::vector<std::string> log_;
  int step_ = 0;
  // Devices 0 to joined_ - 1 have had their first sync; the next joins at joinStep_.
  int joined_ = 0;
  int joinStep_ = 0;
  int noteCounter_ = 0;
  std::string photoFile_;
};

TEST_F(MultiDeviceSyncTest, ThreeDevicesKeepEveryChangeThroughFaultsAndKills) {
  const RunOptions& options = runOptions();
  std::printf("seed %llu (run again with --seed %llu)\n",
              static_cast<unsigned long long>(options.seed),
              static_cast<unsigned long long>(options.seed));
  random_.seed(options.seed);
  faultRandom_.seed(options.seed ^ 0x9e3779b97f4a7c15ULL);
  std::vector<Fault> faults;
  for (int f = 1; f < static_cast<int>(Fault::Count); ++f) {
    // Forced log-outs come with their own kind of sync.
    if (!forcesLogout(static_cast<Fault>(f))) faults.push_back(static_cast<Fault>(f));
  }
  faults_ = std::make_shared<Deck<Fault>>(faults, faultRandom_());
  // Of 16 syncs with faults, one of each kind of kill, two with an edit while
  // the change set waits, two with a forced log-out on one of their
  // requests, eight with transport faults only.
  std::vector<Special> specials = {Special::KillClientBefore, Special::KillClientAfter,
                                   Special::EditInFlight,     Special::EditInFlight,
                                   Special::KillHubBefore,    Special::KillHubAfter,
                                   Special::ForcedLogout,     Special::ForcedLogout};
  specials.resize(16, Special::None);
  specials_ = std::make_unique<Deck<Special>>(specials, random_());
  startServers();
  if (HasFatalFailure()) return;

  // The first syncs of the first two devices, one after the other and
  // without faults: they share one pair of default lists from here on. The
  // third joins during the first round.
  joinStep_ = std::uniform_int_distribution<int>(6, 18)(random_);
  for (joined_ = 0; joined_ < kDevices - 1; ++joined_) {
    ++step_;
    if (!sync(joined_, SyncPlan{})) {
      fail("the first sync of device " + devices_[joined_].name + " failed:\n" +
           devices_[joined_].lastOutput);
    }
  }
  ASSERT_TRUE(failures_.empty()) << failures_.front() << "\nthe stand-in's last lines:\n"
                                 << hub_->recentLines();

  for (int round = 1; round <= options.rounds; ++round) {
    for (int i = 0; i < kStepsPerRound; ++i) randomStep();
    syncToQuiet();
    checkQuiet();
    report(round);
    if (!failures_.empty()) break;
  }
  std::string all;
  for (std::size_t i = 0; i < failures_.size() && i < 60; ++i) all += failures_[i] + "\n";
  if (failures_.size() > 60) all += "... and " + std::to_string(failures_.size() - 60) + " more\n";
  EXPECT_TRUE(failures_.empty()) << failures_.size() << " failures:\n" << all;
  if (!failures_.empty()) {
    std::printf("the steps:\n");
    for (const auto& line : log_) std::printf("  %s\n", line.c_str());
    std::printf("the stand-in's last lines:\n%s", hub_->recentLines().c_str());
  }
  EXPECT_EQ(hub_->stop(), 0) << "the stand-in did not end cleanly";
}

}  // namespace
}  // namespace multidevice

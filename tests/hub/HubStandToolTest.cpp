// orvane-hubstand as a program of its own (its lines, a kill and a restart on
// the same database and port, a busy port, wrong command lines) and the
// stand-in under the real client: a pin, a note and a list made with
// orvane-hub on one store reach a second store of the same account.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orvane-hubstand/HubStandIn.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Json.h"
#include "platform/base/Zlib.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// orvane-hubstand as a child process; what it writes (both streams) is read
// through a pipe.
class StandInProcess {
 public:
  explicit StandInProcess(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {std::string(ORV_PROGRAM_DIR) + "/orvane-hubstand"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd_ = fds[0];
  }
  ~StandInProcess() {
    if (pid_ > 0) stop(SIGKILL);
    if (fd_ >= 0) close(fd_);
  }
  StandInProcess(const StandInProcess&) = delete;
  StandInProcess& operator=(const StandInProcess&) = delete;

  // Reads until a line that holds `text` has come, the program ended or 30 s
  // passed; returns that line.
  std::optional<std::string> lineWith(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      std::size_t start = 0;
      for (std::size_t end; (end = output_.find('\n', start)) != std::string::npos;
           start = end + 1) {
        const std::string line = output_.substr(start, end - start);
        if (line.find(text) != std::string::npos) return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || !readSome(static_cast<int>(left))) return std::nullopt;
    }
  }
  // Sends `signal` and waits for the end; the exit status, or -1 after a signal.
  int stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return wait();
  }
  // Waits for the program to end by itself.
  int wait() {
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    while (readSome(1000)) {
    }
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  // Reads what is there within `milliseconds`; false at the end of the output.
  bool readSome(int milliseconds) {
    pollfd polled{fd_, POLLIN, 0};
    if (poll(&polled, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

int portOf(const std::string& line) {
  const auto colon = line.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

json hubCall(int port, const std::string& method, const std::string& path, const json& body = {}) {
  httplib::Client client("127.0.0.1", port);
  const std::string target =
      "/" + path + "?access_token=5A5A5A5A1700000000&installation_uuid=deviceCCCCCCCCC1700000000";
  httplib::Result result =
      method == "GET"
          ? client.Get(target.c_str())
          : client.Post(target.c_str(), {{"Content-Encoding", "gzip"}},
                        base::zlib::gzipCompress(body.dump()).value_or(""), "application/json");
  if (!result) return json();
  return base::parseJson(result->body).value_or(json());
}

TEST(HubStandProgramTest, ARestartAfterAKillKeepsWhatWasCommitted) {
  orvtest::TempDir temp;
  const std::string db = temp.file("hub.db");
  int port = 0;
  std::int64_t before = 0;
  {
    StandInProcess hub({"--db", db});
    const auto address = hub.lineWith("hub: ");
    ASSERT_TRUE(address) << hub.output();
    EXPECT_EQ(address->rfind("hub: http://127.0.0.1:", 0), 0u) << *address;
    port = portOf(*address);
    const json pushed =
        hubCall(port, "POST", "user/push",
                {{"lists", {{{"listClientID", 4}, {"name", "Dinner"}, {"index", 2}}}}});
    ASSERT_EQ(pushed["success"], true) << pushed.dump();
    before = pushed["return"]["timestamp"];
    ASSERT_TRUE(hub.lineWith("POST /user/push -> 200 success")) << hub.output();

    // The port is taken while it runs.
    StandInProcess second({"--db", temp.file("other.db"), "--port", std::to_string(port)});
    EXPECT_EQ(second.wait(), 1) << second.output();
    EXPECT_NE(second.output().find("orvane-hubstand: cannot listen"), std::string::npos)
        << second.output();

    hub.stop(SIGKILL);
    EXPECT_EQ(hub.output().find("access_token"), std::string::npos) << hub.output();
  }
  StandInProcess hub({"--db", db, "--port", std::to_string(port)});
  ASSERT_TRUE(hub.lineWith("hub: http://127.0.0.1:" + std::to_string(port) + "/")) << hub.output();
  const json pulled = hubCall(port, "GET", "user/pull");
  ASSERT_EQ(pulled["return"]["lists"].size(), 1u) << pulled.dump();
  EXPECT_EQ(pulled["return"]["lists"][0]["name"], "Dinner");
  // The re-sent list is the same list, and the time stamp goes on.
  const json again =
      hubCall(port, "POST", "user/push",
              {{"lists", {{{"listClientID", 4}, {"name", "Dinner"}, {"index", 2}}}}});
  EXPECT_EQ(again["return"]["lists"][0]["listID"], pulled["return"]["lists"][0]["listID"]);
  EXPECT_GT(again["return"]["timestamp"], before);
  EXPECT_EQ(hub.stop(SIGTERM), 0) << hub.output();
}

TEST(HubStandProgramTest, RefusesWrongCommandLines) {
  orvtest::TempDir temp;
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"--port", "0"},
      {"--db", temp.file("hub.db"), "--port", "x"},
      {"--db", temp.file("hub.db"), "--port", "70000"},
      {"--db", temp.file("hub.db"), "extra"},
      {"--db", temp.file("hub.db"), "--hotels", "porto.orvdbAddon"},
      {"--db", temp.file("hub.db"), "--hotels", "x=porto.orvdbAddon"},
      {"--db", temp.file("hub.db"), "--hotels", "9001="},
      {"--db", temp.file("hub.db"), "--hotels", "9001=a", "--hotels", "9001=b"}};
  for (const auto& arguments : wrong) {
    StandInProcess hub(arguments);
    EXPECT_EQ(hub.wait(), 2) << hub.output();
    EXPECT_NE(hub.output().find("usage: orvane-hubstand"), std::string::npos) << hub.output();
  }
  StandInProcess unopened({"--db", temp.file("no/such/dir/hub.db")});
  EXPECT_EQ(unopened.wait(), 1) << unopened.output();
}

// make run's flags take no value: with both, a sign-up is verified at once
// (and "--verify-all" is not the value of "--account-per-device").
TEST(HubStandProgramTest, MakeRunsFlagsVerifyASignUpAtOnce) {
  orvtest::TempDir temp;
  StandInProcess hub({"--db", temp.file("hub.db"), "--account-per-device", "--verify-all"});
  const auto address = hub.lineWith("hub: ");
  ASSERT_TRUE(address) << hub.output();
  const json signedUp =
      hubCall(portOf(*address), "POST", "user/profile",
              {{"name", "Marta"}, {"email", "marta@example.org"}, {"password", "ribeira2026"}});
  ASSERT_EQ(signedUp["success"], true) << signedUp.dump();
  EXPECT_TRUE(hub.lineWith("signed up, verified at once")) << hub.output();
  EXPECT_EQ(hub.stop(SIGTERM), 0) << hub.output();
}

// Two stores of one account with the test town installed, under the real
// client.
class HubStandRoundTripTest : public placestest::TownTest {
 protected:
  orvtest::ToolRun hub(const std::string& storage, const std::vector<std::string>& words,
                       bool withMap = false) {
    return runHub(words, withMap, storage);
  }
};

TEST_F(HubStandRoundTripTest, APinANoteAndAListOfOneStoreReachTheOther) {
  installTown();
  // The second store: the same installed town, a Hub store of its own.
  const std::string storageB = temp_.file("storage-b");
  std::error_code error;
  std::filesystem::copy(storageDirectory(), storageB, std::filesystem::copy_options::recursive,
                        error);
  ASSERT_FALSE(error) << error.message();

  hubstand::HubStandInOptions options;
  options.databasePath = temp_.file("hub.db");
  hubstand::HubStandIn stand(options);
  ASSERT_TRUE(stand.start().ok());

  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const std::string note = "Montags zu – café 🍰\nzweite Zeile";
  const std::string storageA = storageDirectory();
  ASSERT_EQ(hub(storageA, {"pin", museum}, true).exitStatus, 0);
  ASSERT_EQ(hub(storageA, {"note", museum, note}, true).exitStatus, 0);
  ASSERT_EQ(hub(storageA, {"list", "add", "Dinner"}).exitStatus, 0);
  ASSERT_EQ(hub(storageA, {"list", "put", "1", museum}, true).exitStatus, 0);
  const auto syncedA = hub(storageA, {"--hub-url", stand.url(), "sync"});
  EXPECT_EQ(syncedA.exitStatus, 0) << syncedA.output;

  const auto syncedB = hub(storageB, {"--hub-url", stand.url(), "sync"});
  EXPECT_EQ(syncedB.exitStatus, 0) << syncedB.output;
  const auto cached = hub(storageB, {"cache"});
  EXPECT_NE(cached.output.find("(Stadtmuseum): pinned 1, bookmarked 0, note \"" + note + "\""),
            std::string::npos)
      << cached.output;
  EXPECT_NE(cached.output.find("(Dinner): 1 places"), std::string::npos) << cached.output;
}

// A device that has not logged in is a user of its own: it saves a place
// (pin, colour, note), syncs, signs up; a second store then logs in as the
// same user, and its sync brings back the pin with the note and colour.
TEST_F(HubStandRoundTripTest, APinSavedBeforeSignUpComesBackAfterALogIn) {
  installTown();
  const std::string storageB = temp_.file("storage-b");
  std::error_code error;
  std::filesystem::copy(storageDirectory(), storageB, std::filesystem::copy_options::recursive,
                        error);
  ASSERT_FALSE(error) << error.message();

  hubstand::HubStandInOptions options;
  options.databasePath = temp_.file("hub.db");
  options.accountPerToken = true;
  options.verifyNewAccounts = true;
  hubstand::HubStandIn stand(options);
  ASSERT_TRUE(stand.start().ok());

  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const std::string storageA = storageDirectory();
  const std::vector<std::string> atHub = {"--hub-url", stand.url()};
  const auto withHub = [&](std::vector<std::string> words) {
    words.insert(words.begin(), atHub.begin(), atHub.end());
    return words;
  };
  ASSERT_EQ(hub(storageA, withHub({"sync"})).exitStatus, 0);
  ASSERT_EQ(hub(storageA, {"pin", museum}, true).exitStatus, 0);
  ASSERT_EQ(hub(storageA, {"color", museum, "FF8000FF"}, true).exitStatus, 0);
  ASSERT_EQ(hub(storageA, {"note", museum, "closed on Mondays"}, true).exitStatus, 0);
  const auto syncedA = hub(storageA, withHub({"sync"}));
  EXPECT_EQ(syncedA.exitStatus, 0) << syncedA.output;
  const json signUp = {{"email", "anna@example.org"},
                       {"password", "digest"},
                       {"name", "Anna"},
                       {"language", "en"},
                       {"orvaneMsgNr", 1},
                       {"switchuser", false}};
  const auto signedUp = hub(storageA, withHub({"call", "user/profile", "--post", signUp.dump()}));
  ASSERT_EQ(signedUp.exitStatus, 0) << signedUp.output;
  const auto syncedA2 = hub(storageA, withHub({"sync"}));
  EXPECT_EQ(syncedA2.exitStatus, 0) << syncedA2.output;

  // A log-in forgets the stored time stamp: the next sync is a full pull.
  const json logIn = {{"email", "anna@example.org"}, {"password", "digest"}};
  const auto loggedIn =
      hub(storageB, withHub({"call", "user/profile/login", "--post", logIn.dump()}));
  ASSERT_EQ(loggedIn.exitStatus, 0) << loggedIn.output;
  const auto syncedB = hub(storageB, withHub({"sync"}));
  EXPECT_EQ(syncedB.exitStatus, 0) << syncedB.output;
  const auto cached = hub(storageB, {"cache"});
  EXPECT_NE(cached.output.find("(Stadtmuseum): pinned 1, bookmarked 0, note \"closed on Mondays\""),
            std::string::npos)
      << cached.output << "\nA:\n"
      << syncedA.output << syncedA2.output << "\nB:\n"
      << syncedB.output;
}

}  // namespace

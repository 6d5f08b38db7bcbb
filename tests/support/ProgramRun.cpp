/*
 * Starts the build's programs for tests, waits for them and gathers their output through files. A
 * run first prepares the storage if it starts orvane, then spawns the program with an adjusted
 * environment, and finally symbolizes the output if it holds a sanitizer report. City imports go
 * through a cache on disk, shared between test processes by means of a file lock for each entry.
 * Installing a city chains the two: a cached citygen import, then a run of orvane on the same
 * storage.
 */
#include "support/ProgramRun.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "support/BuildPaths.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace orvtest {

std::chrono::steady_clock::time_point deadlineIn(double seconds) {
  using Steady = std::chrono::steady_clock;
  // A duration counted in doubles does not convert to the clock's integer ticks by itself, hence
  // the cast, which cuts off any fraction of a tick.
  return Steady::now() +
         std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

namespace {
// Atomic, so that one thread may switch it while another starts a program.
std::atomic<bool> tutorialRunBeforeStarts{true};
}  // namespace

void setTutorialRunBeforeOrvaneStarts(bool on) {
  tutorialRunBeforeStarts = on;
}

void prepareOrvaneStart(const std::string& name, const std::vector<std::string>& arguments) {
  if (name != "orvane" || !tutorialRunBeforeStarts) return;
  // The bound leaves out a "--storage" that comes last and has no value. Only the first one with a
  // value counts.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--storage") {
      storeUserDefaults(arguments[i + 1], {{"generalTutorialDidRunKey", true}});
      return;
    }
  }
}

namespace {

// This process's environment with symbolize=0 added to the AddressSanitizer
// options, where there are any (the programs of a sanitizer build).
std::vector<std::string> programEnvironment() {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    variables.push_back(programEnvironmentEntry(*variable));
  }
  return variables;
}

bool hasSanitizerReport(const std::string& output) {
  // The first search finds reports that name their tool, such as AddressSanitizer or
  // LeakSanitizer; the second finds the lines of UndefinedBehaviorSanitizer, which read "runtime
  // error:" without the word.
  return output.find("Sanitizer") != std::string::npos ||
         output.find("runtime error:") != std::string::npos;
}

}  // namespace

std::string programEnvironmentEntry(std::string entry) {
  // Added at the end, because a later option overrides an earlier one: "ASAN_OPTIONS=symbolize=1"
  // becomes "ASAN_OPTIONS=symbolize=1:symbolize=0". Without this variable in the environment
  // nothing is added.
  if (entry.rfind("ASAN_OPTIONS=", 0) == 0) entry += ":symbolize=0";
  return entry;
}

std::string symbolizedIfReported(const std::string& output, const std::string& scratchPath) {
  return hasSanitizerReport(output) ? symbolizeSanitizerReport(output, scratchPath) : output;
}

// The tool reads the report from "<scratchPath>.report" as its standard input and writes its
// result to `scratchPath`. Both files are left behind for the caller's directory to clean up.
std::string symbolizeSanitizerReport(const std::string& report, const std::string& scratchPath) {
  const std::string input = scratchPath + ".report";
  if (!base::files::writeFileAtomically(input, report)) return report;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, scratchPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::string tool = "asan_symbolize";
  std::string demangle = "-d";
  char* argv[] = {tool.data(), demangle.data(), nullptr};
  pid_t pid = 0;
  // Stays -1 when the tool cannot be started, so that case ends in the fallback below like a
  // failed run.
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) == 0) {
    if (waitpid(pid, &status, 0) != pid) status = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto symbolized = base::files::readFile(scratchPath);
  // The raw wait status is 0 only for a normal exit with code 0, so an end by a signal also counts
  // as failure.
  if (status != 0 || !symbolized || symbolized->empty()) {
    return report + "\n(the stacks above are not symbolized: asan_symbolize failed)\n";
  }
  return *symbolized;
}

ToolRun runProgram(const std::string& name, const std::vector<std::string>& arguments,
                   const std::string& outputPath, Captured captured) {
  prepareOrvaneStart(name, arguments);
  std::vector<std::string> argv = {std::string(ORV_PROGRAM_DIR) + "/" + name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  // These pointers refer into the strings of `argv`, which must not be changed or resized until
  // the program has been spawned.
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captured == Captured::OutputAndErrors) {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in the order added. Standard error becomes a duplicate of the already
    // redirected standard output, so both share one file position and neither overwrites the
    // other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  std::vector<std::string> environment = programEnvironment();
  std::vector<char*> rawEnvironment;
  for (auto& e : environment) rawEnvironment.push_back(e.data());
  rawEnvironment.push_back(nullptr);
  ToolRun run;
  pid_t pid = 0;
  // The name is a full path, so PATH is not searched. If the start fails, `run` keeps its exit
  // status of -1.
  if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), rawEnvironment.data()) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) {
      // At most one of the two applies: a program ended by a signal sets `signal` and leaves
      // `exitStatus` at -1.
      if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = symbolizedIfReported(base::files::readFile(outputPath).value_or(""),
                                    outputPath + ".symbolized");
  return run;
}

namespace {

// A file's size and change time, so that a rebuilt citygen or an edited
// input makes a new cache entry.
std::string fileStamp(const std::string& path) {
  struct stat info {};
  // Empty for whatever is not a regular file, so plain arguments such as "osm" enter the key by
  // their text alone, and a missing input does not stop the key from being made.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return std::to_string(info.st_size) + "@" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

// The cache entry's name: the arguments but the output directory, with the
// stamps of citygen and of every file they name.
std::string importKey(const std::vector<std::string>& arguments) {
  std::string key = fileStamp(std::string(ORV_PROGRAM_DIR) + "/citygen");
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Skips the flag and its value, so tests that import the same city into different directories
    // share one entry.
    if (arguments[i] == "--out") {
      ++i;
      continue;
    }
    key += '\n' + arguments[i] + '\t' + fileStamp(arguments[i]);
  }
  // Sixteen hexadecimal digits of a 64-bit hash and the closing zero.
  char name[17];
  std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(key));
  return name;
}

// Copies the files and folders of `from` into `to`, which may exist.
bool copyTree(const std::string& from, const std::string& to) {
  std::error_code failed;
  std::filesystem::create_directories(to, failed);
  if (failed) return false;
  // Files of the same name are overwritten, while others already in `to` stay.
  std::filesystem::copy(
      from, to,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      failed);
  return !failed;
}

// Holds an exclusive lock on a file while it lives.
class FileLock {
 public:
  // Waits until any other holder lets go. The lock belongs to this open file, so closing it, or
  // the end of the process, releases it. On failure `fd_` is -1 and held() tells the caller.
  explicit FileLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

// Without an output directory, a cache folder or the lock, citygen simply runs uncached. The lock
// is held until the function returns, so no other run can remove the entry while it is being
// copied.
ToolRun runCitygenImport(const std::vector<std::string>& arguments, const std::string& outputPath) {
  std::string out;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--out") out = arguments[i + 1];
  }
  const std::string cache = std::string(ORV_BUILD_DIR) + "/test-cache/citygen";
  const std::string entry = cache + "/" + importKey(arguments);
  if (out.empty() || !base::files::createDirectories(cache)) {
    return runProgram("citygen", arguments, outputPath, Captured::OutputAndErrors);
  }
  // The lock file lies beside the entry and not inside it, because the entry's folder is removed
  // and made anew below.
  FileLock lock(entry + ".lock");
  if (!lock.held()) return runProgram("citygen", arguments, outputPath, Captured::OutputAndErrors);
  ToolRun run;
  // The marker is written last, so its presence means a complete import; it also holds citygen's
  // output for later runs. A folder without it is left from an interrupted import and is cleared
  // first.
  if (!base::files::exists(entry + "/.imported")) {
    // Imported into the cache's own folder; kept only when citygen succeeds.
    std::error_code ignored;
    std::filesystem::remove_all(entry, ignored);
    std::vector<std::string> into = arguments;
    for (std::size_t i = 0; i + 1 < into.size(); ++i) {
      if (into[i] == "--out") into[i + 1] = entry;
    }
    run = runProgram("citygen", into, outputPath, Captured::OutputAndErrors);
    if (run.exitStatus != 0 ||
        !base::files::writeFileAtomically(entry + "/.imported", run.output)) {
      std::filesystem::remove_all(entry, ignored);
      // Here citygen succeeded but the marker could not be written. The entry is gone, so the
      // caller must not see success.
      if (run.exitStatus == 0) run.exitStatus = -1;
      return run;
    }
  } else {
    run.exitStatus = 0;
    run.output = base::files::readFile(entry + "/.imported").value_or("");
    // A cached run starts no program, so the output file that a real run would have filled is
    // written here.
    base::files::writeFileAtomically(outputPath, run.output);
  }
  if (!copyTree(entry, out)) {
    run.exitStatus = -1;
    run.output += "\n(the cached import could not be copied into " + out + ")\n";
  }
  std::error_code ignored;
  // The marker came along with the copy; it belongs to the cache and not to the imported files.
  std::filesystem::remove(out + "/.imported", ignored);
  return run;
}

std::string importAndInstallExtract(const std::string& storage, const std::string& logDir,
                                    const ExtractCity& city) {
  const std::string source = ORV_SOURCE_DIR;
  std::vector<std::string> import{"osm",
                                  "--in",
                                  source + "/../shared/data/osm/" + city.extract,
                                  "--out",
                                  storage + "/Documents",
                                  "--name",
                                  city.name,
                                  "--base",
                                  city.base,
                                  "--map-id",
                                  city.mapId,
                                  "--country",
                                  city.country};
  // Each word serves as both flag and file name: "hotels" adds "--hotels" and
  // ".../data/osm/hotels.json". Since the paths are arguments, importKey stamps these files, and
  // editing one leads to a new import.
  for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
    import.push_back(std::string("--") + input);
    import.push_back(source + "/data/osm/" + input + ".json");
  }
  const ToolRun imported = runCitygenImport(import, logDir + "/citygen-" + city.base);
  // orvane is started only after a successful import, since it installs the file that citygen
  // wrote.
  if (imported.exitStatus != 0) return "citygen: " + imported.output;
  return installExtractCity(storage, logDir, city);
}

std::string installExtractCity(const std::string& storage, const std::string& logDir,
                               const ExtractCity& city) {
  // The arguments name the storage, so runProgram also stores the tutorial key there before orvane
  // starts, unless that is switched off.
  const ToolRun installed = runProgram(
      "orvane",
      {"--storage", storage, "--resources", std::string(ORV_BUILD_DIR) + "/share/orvane",
       "--network", "none", "--headless", "--install", city.base + ".orvdb", "--map-id", city.mapId,
       "--map-name", city.name, "--country", city.country, "--map-version", city.version},
      logDir + "/install-" + city.base, Captured::OutputAndErrors);
  if (installed.exitStatus != 0) return "install: " + installed.output;
  return {};
}

}  // namespace orvtest

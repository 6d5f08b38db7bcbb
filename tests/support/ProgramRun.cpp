#include "support/ProgramRun.h"

#include <atomic>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/base/Files.h"

extern char** environ;

namespace orvtest {

std::chrono::steady_clock::time_point deadlineIn(double seconds) {
  using Steady = std::chrono::steady_clock;
  return Steady::now() +
         std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

namespace {
std::atomic<bool> tutorialRunBeforeStarts{true};
}  // namespace

void setTutorialRunBeforeOrvaneStarts(bool on) {
  tutorialRunBeforeStarts = on;
}

void prepareOrvaneStart(const std::string& name, const std::vector<std::string>& arguments) {
  if (name != "orvane" || !tutorialRunBeforeStarts) return;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--storage") {
      storeUserDefaults(arguments[i + 1], {{"generalTutorialDidRunKey", true}});
      return;
    }
  }
}

ToolRun runProgram(const std::string& name, const std::vector<std::string>& arguments,
                   const std::string& outputPath, Captured captured) {
  prepareOrvaneStart(name, arguments);
  std::vector<std::string> argv = {std::string(ORV_PROGRAM_DIR) + "/" + name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captured == Captured::OutputAndErrors) {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) {
      if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = base::files::readFile(outputPath).value_or("");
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
  for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
    import.push_back(std::string("--") + input);
    import.push_back(source + "/data/osm/" + input + ".json");
  }
  const ToolRun imported =
      runProgram("citygen", import, logDir + "/citygen-" + city.base, Captured::OutputAndErrors);
  if (imported.exitStatus != 0) return "citygen: " + imported.output;
  return installExtractCity(storage, logDir, city);
}

std::string installExtractCity(const std::string& storage, const std::string& logDir,
                               const ExtractCity& city) {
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

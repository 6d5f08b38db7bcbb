/*
 * Prepares the directory a desktop test runs orvane on, largely by running the build's own tools,
 * and reads results back from it. The Porto helpers form a chain: citygen writes the map files
 * into the storage, orvane installs them, and orvane-article adds the articles. That order
 * matters, and the first step that fails ends the chain with its message, while an empty string
 * means success. The remaining functions build the argument list, fake the desktop opener and read
 * a text file or the Hub store.
 */
#include "support/DesktopStorage.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"

namespace orvtest {

std::optional<RecordingOpener> makeRecordingOpener(const std::string& directory) {
  const std::string bin = directory + "/bin";
  if (!base::files::createDirectories(bin)) return std::nullopt;
  RecordingOpener opener;
  opener.record = directory + "/opened.txt";
  // The single quotes keep spaces and dollar signs in the record path literal for the shell.
  // printf with a fixed format writes the argument unchanged even when it holds percent signs or
  // backslashes.
  const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opener.record + "'\n";
  if (!base::files::writeFileAtomically(bin + "/xdg-open", script)) return std::nullopt;
  std::error_code failed;
  // The script is found through PATH and executed, so it needs the execute bit. This replaces the
  // whole mode with 0700.
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all, failed);
  if (failed) return std::nullopt;
  const char* path = std::getenv("PATH");
  opener.path = bin + ":" + (path ? path : "/usr/bin:/bin");
  return opener;
}

std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> lines;
  const auto text = base::files::readFile(path);
  if (!text) return lines;
  std::size_t from = 0;
  // A line counts once its newline is there: "a\nb" gives just "a". A reader polling the file
  // while a program appends to it so gets no half-written line.
  for (auto end = text->find('\n'); end != std::string::npos; end = text->find('\n', from)) {
    lines.push_back(text->substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

std::string packageResources() {
  return std::string(ORV_BUILD_DIR) + "/share/orvane";
}

std::string answerUsageQuestionBeforehand(const std::string& storage) {
  return storeUserDefaults(storage, {{"usagetrmsgnew", true}});
}

std::string portoExtract() {
  return std::string(ORV_SOURCE_DIR) + "/../shared/data/osm/porto.osm.pbf";
}

std::string importPorto(const std::string& directory, const std::string& logDir) {
  const std::string source = ORV_SOURCE_DIR;
  std::vector<std::string> importArguments{
      "osm",    "--in",  portoExtract(), "--out", directory,   "--name", "Porto",
      "--base", "porto", "--map-id",     "9001",  "--country", "PT"};
  // Each name gives an option and its file, for example --style and <source>/data/osm/style.json.
  for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
    importArguments.push_back(std::string("--") + input);
    importArguments.push_back(source + "/data/osm/" + input + ".json");
  }
  const ToolRun imported = runCitygenImport(importArguments, logDir + "/citygen.log");
  if (imported.exitStatus != 0) return "citygen: " + imported.output;
  return {};
}

std::string importAndInstallPorto(const std::string& storage, const std::string& logDir) {
  if (std::string problem = importPorto(storage + "/Documents", logDir); !problem.empty()) {
    return problem;
  }
  // The file name and the id must agree with the --base and --map-id that importPorto gives
  // citygen.
  return installMap(storage, "porto.orvdb", "9001", "Porto", "PT", logDir + "/install.log");
}

std::string importAndInstallPortoWithArticles(const std::string& storage,
                                              const std::string& logDir) {
  if (std::string problem = importAndInstallPorto(storage, logDir); !problem.empty()) {
    return problem;
  }
  const ToolRun articles =
      runProgram("orvane-article",
                 {"--storage", storage, "--resources", packageResources(), "--map", "9001",
                  "--lang", "en", "--install", storage + "/Documents/wikipedia_9001_en.zip"},
                 logDir + "/articles.log", Captured::OutputAndErrors);
  if (articles.exitStatus != 0) return "articles: " + articles.output;
  return {};
}

std::vector<std::string> orvaneArguments(const std::string& storage) {
  return {"--storage", storage, "--resources", packageResources(), "--network", "none"};
}

std::string installMap(const std::string& storage, const std::string& database,
                       const std::string& mapId, const std::string& name,
                       const std::string& country, const std::string& logPath) {
  std::vector<std::string> arguments = orvaneArguments(storage);
  arguments.insert(arguments.end(), {"--headless", "--install", database, "--map-id", mapId,
                                     "--map-name", name, "--country", country});
  const ToolRun installed = runProgram("orvane", arguments, logPath, Captured::OutputAndErrors);
  if (installed.exitStatus != 0) return "install: " + installed.output;
  return {};
}

std::optional<std::int64_t> hubValue(const std::string& storage, const std::string& sql) {
  base::Database db;
  if (!db.open(storage + "/Documents/hub.sqlite", base::OpenMode::ReadOnly)) return std::nullopt;
  auto rows = db.query(sql);
  // No row and a null value both give nothing, so a returned 0 was really stored.
  if (!rows.next() || rows.isNull(0)) return std::nullopt;
  return rows.getInt64(0);
}

}  // namespace orvtest

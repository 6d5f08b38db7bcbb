#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The storage a window test starts orvane on: maps imported and installed,
// user defaults written beforehand, the Hub store read back, and the
// program's arguments and desktop opener.
namespace orvtest {

// The application package of this build (its share/orvane).
std::string packageResources();

// Stores in the user defaults of `storage` (the multi-city edition's) that
// the usage question was asked already, as in an earlier run of the user
// (the consent stays as it is): from the second start on (the headless run
// that installs a map is the first) it comes after the first sync, at a
// moment a test about other things does not choose. What went wrong, or
// empty.
std::string answerUsageQuestionBeforehand(const std::string& storage);
// The OpenStreetMap extract of Porto beside the project.
std::string portoExtract();
// Porto imported by citygen into `directory` (map 9001, base name "porto",
// with its add-ons, index, style sheet and article sets); citygen's output in
// "citygen.log" of `logDir`. What went wrong, with the output, or empty.
std::string importPorto(const std::string& directory, const std::string& logDir);
// What `make run` does on a fresh storage: Porto imported by citygen into the
// storage's maps directory and installed by orvane as the active map, with no
// network; the tools' output in "citygen.log" and "install.log" of `logDir`.
// What went wrong, with the tool's output, or empty.
std::string importAndInstallPorto(const std::string& storage, const std::string& logDir);
// importAndInstallPorto, then Porto's English article set installed by
// orvane-article ("articles.log" of `logDir`). What went wrong, or empty.
std::string importAndInstallPortoWithArticles(const std::string& storage,
                                              const std::string& logDir);
// What every test run of orvane starts with: `storage`, this build's package
// and no network (no Hub answers in the tests, so it does not try to sync).
std::vector<std::string> orvaneArguments(const std::string& storage);
// `orvane --headless --install` of the map database `database`, written into
// the storage's maps directory, as map `mapId` named `name` in `country`.
// What went wrong, with orvane's output, or empty.
std::string installMap(const std::string& storage, const std::string& database,
                       const std::string& mapId, const std::string& name,
                       const std::string& country, const std::string& logPath);
// The first value `sql` answers from the Hub store of `storage`; nothing when
// the store cannot be read or the value is null.
std::optional<std::int64_t> hubValue(const std::string& storage, const std::string& sql);

// A desktop opener for the program: "<directory>/bin/xdg-open" appends its one
// argument as a line to `record`. `path` is the PATH to start the program
// with (that folder first). Nothing when the script cannot be written.
struct RecordingOpener {
  std::string record;
  std::string path;
};
std::optional<RecordingOpener> makeRecordingOpener(const std::string& directory);

// The lines of a text file (none when it is missing).
std::vector<std::string> fileLines(const std::string& path);

}  // namespace orvtest

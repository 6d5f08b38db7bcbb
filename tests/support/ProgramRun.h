#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "support/UserDefaults.h"

namespace orvtest {

struct ToolRun {
  int exitStatus = -1;  // -1 when it could not start or did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string output;
};

// Which of a program's streams ToolRun::output holds.
enum class Captured {
  OutputAndErrors,  // standard output and standard error, interleaved
  ErrorsOnly,       // standard error; standard output is thrown away
};

// Runs the program `name` of this build (its bin/ directory) with
// `arguments`, waits for it to end and returns its exit status and what it
// wrote. The captured stream goes through the file `outputPath`.
// In a sanitizer build the program does not symbolize its stacks itself:
// matching the libraries' known leaks against the suppressions at each exit
// would start llvm-symbolizer on the program, about a second of processor
// time, more than most runs take. A sanitizer report in the output is
// symbolized afterwards (symbolizeSanitizerReport).
ToolRun runProgram(const std::string& name, const std::vector<std::string>& arguments,
                   const std::string& outputPath, Captured captured);

// An environment entry ("NAME=value") as a program of the tests gets it:
// the AddressSanitizer options with symbolize=0 added (see runProgram).
std::string programEnvironmentEntry(std::string entry);

// `output` of a program started with programEnvironmentEntry, with its
// sanitizer report symbolized where it holds one (symbolizeSanitizerReport).
std::string symbolizedIfReported(const std::string& output, const std::string& scratchPath);

// `report` with the stack frames a sanitizer printed unsymbolized
// ("#0 0x... (module+0x...)") given their functions and lines, through
// asan_symbolize; unchanged, with a line that says why, when that fails.
// `scratchPath` is a file it may write.
std::string symbolizeSanitizerReport(const std::string& report, const std::string& scratchPath);

// citygen run with `arguments`, which name its output directory after
// "--out", as runProgram would run it (output into `outputPath`), but an
// import already made by this build with the same arguments and the same
// citygen and input files is copied from the build's test cache instead of
// made again: an import of Porto under the sanitizer takes most of a minute
// and many tests start from one. The imported files do not depend on where
// they are written. The first test to need an import makes it, under a
// lock the others wait on.
ToolRun runCitygenImport(const std::vector<std::string>& arguments, const std::string& outputPath);

// A city of an OpenStreetMap extract beside the project, as the tool tests
// install it: imported by citygen into the storage's maps directory under
// `base`, then installed by orvane (no network) as map `mapId` of `version`,
// which makes it the active map. The tools' output in "citygen-BASE" and
// "install-BASE" of `logDir`. What went wrong, with the tool's output, or
// empty.
struct ExtractCity {
  std::string extract;  // file name in the extracts' directory
  std::string name, base, mapId, country, version;
};
std::string importAndInstallExtract(const std::string& storage, const std::string& logDir,
                                    const ExtractCity& city);
// orvane's install of the city, imported already, again: it becomes the
// active map once more.
std::string installExtractCity(const std::string& storage, const std::string& logDir,
                               const ExtractCity& city);

// Every start of orvane on a storage (runProgram, or a program started in
// the background) first stores "generalTutorialDidRunKey" = true in the
// storage's user defaults, as after an earlier start of the user: a test
// about another screen meets that screen, not the first-run tutorial. The
// tutorial's own tests turn this off. Process-wide; on by default.
void setTutorialRunBeforeOrvaneStarts(bool on);
// What runProgram and the background programs do before they start `name`.
void prepareOrvaneStart(const std::string& name, const std::vector<std::string>& arguments);

// The moment `seconds` from now on the steady clock: the end of a bounded
// wait on a program of the build.
std::chrono::steady_clock::time_point deadlineIn(double seconds);

}  // namespace orvtest

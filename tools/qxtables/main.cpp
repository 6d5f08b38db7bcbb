// qxtables: generates the search engine's character tables from the Unicode
// Character Database. Run by the build; prints its counts.
//
//   qxtables --ucd /usr/share/unicode --unicode-version 6.0 --output Tables.cpp

#include <charconv>
#include <cstdio>
#include <iostream>

#include "NormalizationTableBuilder.h"
#include "UnicodeCharacterData.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramMain.h"

namespace {

// The minor number must run to the end of the text, so "6.0" gives {6, 0} while "6.0.1" is
// refused.
bool parseVersion(const std::string& text, std::pair<int, int>& version) {
  size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  const char* end = text.data() + text.size();
  return std::from_chars(text.data(), text.data() + dot, version.first).ec == std::errc() &&
         std::from_chars(text.data() + dot + 1, end, version.second).ptr == end;
}

// Returns 2 for a bad command line, 1 when loading, building or writing fails, and 0 on success.
int run(int argc, char** argv) {
  base::CommandLine args(argc, argv);
  auto output = args.value("output");
  std::pair<int, int> version;
  if (!args.error().empty() || !output ||
      !parseVersion(args.value("unicode-version", "6.0"), version)) {
    std::cerr << "usage: qxtables [--ucd DIR] [--unicode-version X.Y] --output FILE\n";
    return 2;
  }
  qxtables::UnicodeCharacterData data;
  std::string error;
  if (!data.load(args.value("ucd", "/usr/share/unicode"), error)) {
    base::logError("qxtables") << error;
    return 1;
  }
  // The builder holds a reference to data, so data has to be declared first and outlive it.
  qxtables::NormalizationTableBuilder builder(data, version);
  if (!builder.build(error)) {
    base::logError("qxtables") << error;
    return 1;
  }
  // Reached only after loading and building have succeeded, so an earlier failure leaves an
  // existing output file as it was.
  if (!base::files::writeFileAtomically(*output, builder.cppSource())) {
    base::logError("qxtables") << "cannot write " << *output;
    return 1;
  }
  // Printed last, so the counts on standard output describe tables that have been written.
  std::cout << builder.report();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("qxtables", [&] { return run(argc, argv); });
}

// orvane-legacydb TABLE OUT
//
// Writes the legacy database of older versions ("LocalDBAttachTavo.sqlite")
// from the readable table TABLE (a JSON file; see
// tests/userdata/LegacyDatabaseWriter.h) to the file OUT, for trying the
// legacy import by hand. Exit codes: 0 written, 1 the table could not be
// read or the file not written, 2 a wrong command line.
#include <cstdio>
#include <string>

#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "userdata/LegacyDatabaseWriter.h"

namespace {

int run(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvane-legacydb TABLE OUT\n");
    return 2;
  }
  const auto text = base::files::readFile(argv[1]);
  if (!text) {
    std::fprintf(stderr, "orvane-legacydb: cannot read %s\n", argv[1]);
    return 1;
  }
  const auto written = legacydb::writeLegacyDatabaseFromText(*text, argv[2]);
  if (!written) {
    std::fprintf(stderr, "orvane-legacydb: %s\n", written.error().c_str());
    return 1;
  }
  std::printf("written: %s\n", argv[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-legacydb", [&] { return run(argc, argv); });
}

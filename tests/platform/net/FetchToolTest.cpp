// orvane-fetch, run as the program it is, against the scripted server.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using orvtest::TestHttpServer;
using orvtest::ToolRun;

// Keeps the error output only, which is where the tool writes the progress and messages that the
// tests search for.
ToolRun runFetch(const std::vector<std::string>& arguments, const std::string& outputPath) {
  return orvtest::runProgram("orvane-fetch", arguments, outputPath, orvtest::Captured::ErrorsOnly);
}

TEST(FetchTool, DownloadsWithAProgressLineAndContinuesAfterAnInterruption) {
  TestHttpServer server;
  orvtest::TempDir dir;
  const std::string body = TestHttpServer::patternBody(500000);
  // The connection breaks after 200000 of 500000 bytes. The ETag gives the second run something to
  // prove that it continues the same file.
  server.serveFile("/maps/vienna.v42.zip",
                   TestHttpServer::File(body).withETag("\"v42\"").droppingAt(200000));
  const std::string destination = dir.file("vienna.v42.zip");
  const std::string url = server.url("/maps/vienna.v42.zip");

  ToolRun first = runFetch({url, destination}, dir.file("first.log"));
  // Status 1 is a transfer that failed; the tests below expect 2 for arguments the tool cannot
  // use.
  EXPECT_EQ(first.exitStatus, 1) << first.output;
  EXPECT_FALSE(base::files::exists(destination));
  EXPECT_EQ(base::files::fileSize(destination + ".part"), 200000u);
  // 500000 bytes show as 0.5 MB, so a megabyte here is a million bytes.
  EXPECT_NE(first.output.find(" of 0.5 MB"), std::string::npos) << first.output;

  // A new process with the same arguments: what it knows of the first run it can only have read
  // from disk.
  ToolRun second = runFetch({url, destination}, dir.file("second.log"));
  EXPECT_EQ(second.exitStatus, 0) << second.output;
  EXPECT_EQ(base::files::readFile(destination), body);
  EXPECT_FALSE(base::files::exists(destination + ".part"));
  EXPECT_NE(second.output.find("continuing after 0.2 MB"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("0.5 of 0.5 MB (100%)"), std::string::npos) << second.output;
  auto requests = server.requestsFor("/maps/vienna.v42.zip");
  ASSERT_EQ(requests.size(), 2u);
  // Bytes 0 to 199999 are kept, so the next one wanted is number 200000.
  EXPECT_EQ(requests[1].header("range"), "bytes=200000-");
}

TEST(FetchTool, StopsAFileThatPassesMaxBytes) {
  TestHttpServer server;
  orvtest::TempDir dir;
  server.serveEndless("/endless");
  server.serveFile("/large", TestHttpServer::File(TestHttpServer::patternBody(300000)));
  server.serveFile("/fits", TestHttpServer::File(TestHttpServer::patternBody(1000)));
  struct Case {
    const char* path;
    int exitStatus;
  } cases[] = {{"/endless", 1}, {"/large", 1}, {"/fits", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Skips the leading slash, so "/large" is saved as "filelarge" and the cases do not share a
    // file.
    const std::string destination = dir.file(std::string("file") + (c.path + 1));
    const ToolRun run =
        runFetch({"--max-bytes", "100000", server.url(c.path), destination}, dir.file("log"));
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    if (c.exitStatus != 0) {
      EXPECT_NE(run.output.find("larger than 100000 bytes"), std::string::npos) << run.output;
      EXPECT_FALSE(base::files::exists(destination));
      // A missing .part counts as 0 bytes, since a file may be refused before a byte of it is
      // written.
      EXPECT_LE(base::files::fileSize(destination + ".part").value_or(0), 100000u)
          << "nothing past the bound is kept";
    }
  }
  // A bound that is not a number is an argument error, status 2, although the address itself could
  // be fetched.
  EXPECT_EQ(runFetch({"--max-bytes", "lots", server.url("/fits"), dir.file("x")}, dir.file("log"))
                .exitStatus,
            2);
}

TEST(FetchTool, RefusesAMissingArgument) {
  orvtest::TempDir dir;
  // The address is there but the destination is not. Status 2 tells this apart from a failed
  // connection.
  EXPECT_EQ(runFetch({"http://127.0.0.1:1/x"}, dir.file("log")).exitStatus, 2);
}

}  // namespace

/*
 * Checks the file helpers: atomic writes, whole reads, listing and removal, path containment, file
 * URLs, joining and the backup mark. Tests that touch the disk work in a temporary directory of
 * their own, apart from one read under /proc; the path functions are tested on plain strings in
 * tables of input and result. Several calls are checked through their counterpart, such as a write
 * through readFile or a URL by turning it back into a path.
 */
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "support/TempDir.h"

namespace {

TEST(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFiles) {
  orvtest::TempDir dir;
  std::string p = dir.file("a.txt");
  ASSERT_TRUE(base::files::writeFileAtomically(p, "first"));
  ASSERT_TRUE(base::files::writeFileAtomically(p, "second"));
  EXPECT_EQ(base::files::readFile(p), "second");
  // The listing would also show a temporary file left behind by either write.
  EXPECT_EQ(base::files::listDirectory(dir.path()), std::vector<std::string>{"a.txt"});
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Makes just the next write fail, which must leave the earlier contents untouched rather than
  // cut short.
  base::files::failNextWritesForTesting(1);
  EXPECT_FALSE(base::files::writeFileAtomically(p, "third"));
  EXPECT_EQ(base::files::readFile(p), "second");
  // The missing parent directories are not created by a write; the call fails.
  EXPECT_FALSE(base::files::writeFileAtomically(dir.file("no/such/dir/x"), "y"));
}

// A file is read whole at its stated size: empty, smaller and larger than a
// read piece, with NUL bytes; one that states no size (/proc) is read on to
// its end; a missing one gives nothing.
TEST(FilesTest, ReadFileGivesTheWholeFile) {
  orvtest::TempDir dir;
  std::string large;
  // 7919 is odd, so a run of 256 bytes holds each byte value once, NUL included.
  for (unsigned i = 0; i < 300000; ++i) large.push_back(static_cast<char>((i * 7919u) % 256u));
  const std::vector<std::string> texts{"", "x", std::string("a\0b", 3), large};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string path = dir.file("f" + std::to_string(i));
    ASSERT_TRUE(base::files::writeFileAtomically(path, texts[i]));
    const auto read = base::files::readFile(path);
    ASSERT_TRUE(read.has_value()) << i;
    EXPECT_EQ(read->size(), texts[i].size()) << i;
    // A plain comparison keeps a failure from printing 300,000 bytes.
    EXPECT_TRUE(*read == texts[i]) << i;
  }
  const auto status = base::files::readFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  // rfind from position 0 can match only at the very start; the VmHWM line further down shows that
  // reading went on.
  EXPECT_EQ(status->rfind("Name:", 0), 0u);
  EXPECT_NE(status->find("VmHWM:"), std::string::npos);
  EXPECT_FALSE(base::files::readFile(dir.file("missing")).has_value());
}

TEST(FilesTest, DirectoriesListingAndRemoval) {
  orvtest::TempDir dir;
  ASSERT_TRUE(base::files::createDirectories(dir.file("x/y/z")));
  ASSERT_TRUE(base::files::writeFileAtomically(dir.file("x/b"), "1"));
  ASSERT_TRUE(base::files::writeFileAtomically(dir.file("x/a"), "1"));
  // The result is sorted by name and not by creation, as b was written before a, and it includes
  // the subdirectory.
  EXPECT_EQ(base::files::listDirectory(dir.file("x")), (std::vector<std::string>{"a", "b", "y"}));
  EXPECT_TRUE(base::files::listDirectory(dir.file("missing")).empty());
  EXPECT_TRUE(base::files::removeAll(dir.file("x")));
  EXPECT_FALSE(base::files::exists(dir.file("x")));
  EXPECT_TRUE(base::files::removeAll(dir.file("x")));  // nothing left to remove is fine
  EXPECT_TRUE(base::files::freeDiskSpace(dir.path()).value_or(0) > 0);
}

// Dot segments are resolved before comparing, so /a/maps/../x.orvdb counts as /a/x.orvdb, outside.
// The match is by whole path components: /a/mapsx only shares the letters of /a/maps. A directory
// is inside itself.
TEST(FilesTest, IsInsideTable) {
  struct Case {
    const char* path;
    const char* dir;
    bool inside;
  } cases[] = {
      {"/a/maps/x.orvdb", "/a/maps", true},     {"/a/maps", "/a/maps", true},
      {"/a/maps/../x.orvdb", "/a/maps", false}, {"/a/mapsx/y", "/a/maps", false},
      {"/a/maps/./sub/../y", "/a/maps/", true}, {"/etc/passwd", "/a/maps", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::files::isInside(c.path, c.dir), c.inside) << c.path << " in " << c.dir;
  }
}

// An empty host and localhost are accepted, another host or scheme gives an empty path. The query
// and fragment are cut off, and a percent sign without two hex digits after it, as in 100%.html,
// stays as it is.
TEST(FilesTest, PathsOfFileURLs) {
  const std::pair<std::string, std::string> cases[] = {
      {"file:///a/Cl%C3%A9rigos.html", "/a/Clérigos.html"},
      {"file://localhost/a/b.html#x", "/a/b.html"},
      {"FILE:/a/b%5Fc.html?q=1", "/a/b_c.html"},
      {"file:///a/100%.html", "/a/100%.html"},
      {"file://other/a/b.html", ""},
      {"https://example.org/a.html", ""},
      {"/a/b.html", ""},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(base::files::pathOfFileURL(url), path) << url;
}

TEST(FilesTest, FileURLsOfPathsGiveThePathBack) {
  // The # and ? must be encoded, or pathOfFileURL would cut the path there; é becomes its two
  // UTF-8 bytes, C3 and A9.
  EXPECT_EQ(base::files::fileURLOfPath("/a/Cl\u00e9rigos 2#?%.html"),
            "file:///a/Cl%C3%A9rigos%202%23%3F%25.html");
  for (const std::string path : {"/a/Cl\u00e9rigos 2#?%.html", "/p/a_b-c.d~e", "/"}) {
    EXPECT_EQ(base::files::pathOfFileURL(base::files::fileURLOfPath(path)), path) << path;
  }
}

TEST(FilesTest, JoinPutsExactlyOneSlash) {
  EXPECT_EQ(base::files::join("a/", "/b"), "a/b");
  EXPECT_EQ(base::files::join("a", "b"), "a/b");
  EXPECT_EQ(base::files::join("", "b"), "b");
}

TEST(FilesTest, BackupMarkIsSetOrReportedAsUnsupported) {
  orvtest::TempDir dir;
  std::string p = dir.file("catalogue.sqlite");
  ASSERT_TRUE(base::files::writeFileAtomically(p, "x"));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Either result passes, as the mark may not be supported where the test runs; reading it back
  // must agree with what setting it reported.
  bool set = base::files::setExcludedFromBackup(p, "com.apple.MobileBackup");
  EXPECT_EQ(base::files::isExcludedFromBackup(p, "com.apple.MobileBackup"), set);
}

}  // namespace
